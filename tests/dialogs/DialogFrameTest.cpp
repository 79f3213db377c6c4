#include <functional>
#include <memory>

#include <QDialog>
#include <gtest/gtest.h>

#include "dialogs/AlarmDlg.h"
#include "dialogs/PropertySheet.h"

namespace {

// Every modal dialog of the program asks for a title, a system menu and a close box, and for
// neither a maximise nor a minimise box.
TEST(ModalDialogs, OfferNoMaximiseOrMinimiseBox)
{
    struct Case {
        const char* name;
        std::function<std::unique_ptr<QDialog>()> make;
    };
    const Case cases[] = {
        {"alarm", [] { return std::make_unique<CAlarmDlg>(); }},
        {"properties sheet", [] { return std::make_unique<CPropertySheet>("Properties"); }},
    };
    for (const Case& c : cases) {
        const Qt::WindowFlags flags = c.make()->windowFlags();
        EXPECT_TRUE(flags & Qt::CustomizeWindowHint) << c.name << ": only the buttons asked for";
        EXPECT_FALSE(flags & (Qt::WindowMaximizeButtonHint | Qt::WindowMinimizeButtonHint)) << c.name;
        EXPECT_TRUE(flags & Qt::WindowCloseButtonHint) << c.name;
    }
}

}  // namespace
