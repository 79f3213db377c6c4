#pragma once
// The page about one process: its icon, name, identifier, path, priority class, working set,
// duration and loaded modules. Name, identifier, icon and duration come from the row; the rest is
// asked of the process operations (GetProcessOps, which must be set) when the page is shown.
// Every query that fails shows its placeholder. The page never changes the process or the row,
// and it reads the row only while it fills itself: the texts are those of that moment.

#include <string>

#include <QString>

#include "dialogs/PropertyPage.h"
#include "platform/ImageList.h"
#include "platform/Ole.h"
#include "platform/WinTypes.h"

class CListEntry;
class QLabel;
class QTreeWidget;

class CPropertiesDlg : public CPropertyPage {
    Q_OBJECT

public:
    // The entry is not owned; it must be whole until the page has been shown.
    explicit CPropertiesDlg(CListEntry* entry, QWidget* parent = nullptr);
    ~CPropertiesDlg() override;

    // Fills the page. FALSE, with none of the texts shown, when an element of the module list
    // cannot be read.
    BOOL OnSetActive() override;

    // The controls by identifier: the texts 1013 and 1017 to 1021, the icon 1022; null for others.
    QLabel* Control(int controlId) const;
    QTreeWidget* ModuleList() const { return m_moduleList; }

private:
    void BuildLayout();
    void PrepareModuleList();
    BOOL FillModules();
    void UpdateData();

    CImageList m_moduleImages;            // the one module chip every row shows
    QLabel* m_icon = nullptr;             // 1022: the row's icon at its own size
    QTreeWidget* m_moduleList = nullptr;  // 1016: one row per loaded module
    CListEntry* m_entry;                  // the row shown; not owned
    std::string m_path;                   // 1018: the executable, empty when unreadable
    std::string m_pid;                    // 1017: the identifier in decimal
    std::string m_name;                   // 1019: the row's label
    std::string m_priority;               // 1020: the class in words, "Unknown" for any other
    std::string m_memory;                 // 1021: the working set in whole kilobytes
    std::string m_duration;               // 1013: days.hh:mm:ss
    QLabel* m_pathText = nullptr;         // the text controls, owned by the page's widget tree
    QLabel* m_pidText = nullptr;
    QLabel* m_nameText = nullptr;
    QLabel* m_priorityText = nullptr;
    QLabel* m_memoryText = nullptr;
    QLabel* m_durationText = nullptr;
};

// The words for a priority class as the page shows them: "Normal", "Idle", "High", "Realtime",
// "Unknown" for every other value (failures, below and above normal).
std::string PriorityClassText(long priorityClass);
// A working set in whole kilobytes, rounded down: "1023Kb".
std::string WorkingSetText(ULONGLONG bytes);
// Adds one row per string element of the module array at the element's index (appended when
// that is past the end); other elements are skipped. FALSE as soon as an element cannot be read;
// the rows added so far stay. The array stays the caller's.
BOOL InsertModuleRows(QTreeWidget& list, SAFEARRAY* modules);

// The "&Properties..." command: the "General" sheet with the page about the entry, modal over
// the parent. Returns how the sheet was left (IDOK or IDCANCEL), which changes nothing.
int RunProperties(CListEntry& entry, QWidget* parent);
