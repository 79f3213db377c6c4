// Fills the properties page about one process identifier as the user this program runs as, and
// prints what it shows: "active=" the page's answer, one "<control>=" line per text and one
// "module=" line per row, for tests that need the view of another user.

#include <cstdlib>
#include <iostream>

#include <QApplication>
#include <QLabel>
#include <QTreeWidget>

#include "dialogs/PropertiesDlg.h"
#include "model/ListEntry.h"
#include "model/ProcessOps.h"

int main(int argc, char** argv)
{
    if (argc != 2)
        return 2;
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    const DWORD processId = static_cast<DWORD>(std::strtoul(argv[1], nullptr, 10));
    ProcessOps ops;
    SetProcessOps(&ops);
    CListEntry entry(nullptr, "target", processId, "");
    CPropertiesDlg page(&entry);
    std::cout << "active=" << page.OnSetActive() << "\n";
    for (int id : {1013, 1017, 1018, 1019, 1020, 1021})
        std::cout << id << "=" << page.Control(id)->text().toStdString() << "\n";
    for (int row = 0; row < page.ModuleList()->topLevelItemCount(); ++row)
        std::cout << "module=" << page.ModuleList()->topLevelItem(row)->text(0).toStdString() << "\n";
    std::cout.flush();
    SetProcessOps(nullptr);
    return 0;
}
