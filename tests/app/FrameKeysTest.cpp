// The program's own window takes the list's keys and the menus' mnemonics: the page keys, which
// the window's shortcuts for commands no one handles must not swallow, reach the list, and Alt
// with a menu's letter opens that menu.

#include <QApplication>
#include <QMenu>
#include <gtest/gtest.h>

#include "app/ProgramTesting.h"
#include "display/QuillonView.h"

namespace {

using FrameKeys = ProgramTest;

TEST_F(FrameKeys, PageKeysReachTheListAndAltWithALetterOpensItsMenu)
{
    ASSERT_TRUE(Start());
    CMainFrame* frame = Frame();
    CQuillonView* view = frame->GetView();
    frame->showNormal();
    // Room for one row, so that this machine's processes need scrolling.
    frame->resize(800, frame->height() - view->height() + 40 + 22 * 2);
    QCoreApplication::processEvents();
    view->SetUpdateSpeed(kSpeedPaused);  // the rows stay as they are
    ASSERT_EQ(view->GetVisibleRows(), 1);
    const int count = view->GetProcessList().GetCount();
    ASSERT_GE(count, 2) << "this test's own process and its parent at least";
    view->setFocus();
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame));

    QTest::keyClick(view, Qt::Key_PageDown);
    EXPECT_EQ(view->GetTopRow(), 1);
    QTest::keyClick(view, Qt::Key_End);
    EXPECT_EQ(view->GetTopRow(), view->GetProcessList().GetCount() - 1);
    QTest::keyClick(view, Qt::Key_PageUp);
    EXPECT_EQ(view->GetTopRow(), view->GetProcessList().GetCount() - 2);
    QTest::keyClick(view, Qt::Key_Home);
    EXPECT_EQ(view->GetTopRow(), 0);

    // Options had no mnemonic of its own.
    QTest::keyClick(view, Qt::Key_O, Qt::AltModifier);
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->title().toStdString(), "&Options");
    menu->close();
}

}  // namespace
