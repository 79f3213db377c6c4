/*
 * Drives the main window through full-screen mode and back, and checks that its bars, menu,
 * command tick and placement return as they were. The parameterised test enters by the command and
 * leaves once by each route in LeaveCase. The remaining tests call the frame or its command router
 * directly, where the same command or OnFullScreen call both enters and leaves, so calls come in
 * pairs. They also cover a restart from full screen, Escape outside it, the bar commands and
 * minimising.
 */
#include <functional>
#include <string>

#include <QAction>
#include <QGuiApplication>
#include <QMenuBar>
#include <QScreen>
#include <QStatusBar>
#include <QToolBar>
#include <gtest/gtest.h>

#include "app/DialogBar.h"
#include "app/ProgramTesting.h"
#include "display/QuillonView.h"
#include "res/Resource.h"

namespace {

// isHidden reports whether the bar itself was hidden, whatever the state of the window around it.
bool BarsShown(CMainFrame* frame)
{
    return !frame->statusBar()->isHidden() && !frame->GetToolBar()->isHidden() && !frame->GetDialogBar()->isHidden();
}

// Not the opposite of BarsShown: with only one of the three bars hidden, both return false.
bool BarsHidden(CMainFrame* frame)
{
    return frame->statusBar()->isHidden() && frame->GetToolBar()->isHidden() && frame->GetDialogBar()->isHidden();
}

QAction* FullScreenAction(CMainFrame* frame)
{
    return frame->GetCommandRouter().Action(ID_VIEW_FULLSCREEN);
}

// The three ways back: the command, the floating window's button, Escape in the view.
struct LeaveCase {
    // Becomes the end of the test's name, where googletest accepts only letters, digits and
    // underscores.
    const char* name;
    std::function<void(CMainFrame*)> leave;
};

// ProgramTest is already a test fixture, so only the parameter interface is added; TestWithParam
// would bring in a second Test base.
class FullScreen : public ProgramTest, public testing::WithParamInterface<LeaveCase> {};

TEST_P(FullScreen, FillsTheScreenWithTheViewAndComesBack)
{
    ASSERT_TRUE(Start());
    CMainFrame* frame = Frame();
    ASSERT_TRUE(frame->isMaximized());
    ASSERT_TRUE(BarsShown(frame));
    ASSERT_TRUE(frame->GetCommandRouter().Execute(ID_VIEW_FULLSCREEN));

    // The first is the frame's own record of the mode, the second is Qt's window state; both must
    // agree on the way in and on the way out.
    EXPECT_TRUE(frame->IsFullScreen());
    EXPECT_TRUE(frame->isFullScreen());
    EXPECT_TRUE(BarsHidden(frame));
    EXPECT_TRUE(frame->menuBar()->isHidden());
    EXPECT_TRUE(FullScreenAction(frame)->isChecked());
    QWidget* bar = frame->GetFullScreenBar();
    ASSERT_NE(bar, nullptr);
    EXPECT_TRUE(bar->isVisible());
    EXPECT_TRUE(bar->isWindow());
    EXPECT_EQ(bar->windowTitle().toStdString(), "Full Screen");
    EXPECT_FALSE(bar->windowFlags() & Qt::WindowCloseButtonHint);
    const QList<QToolBar*> toolbars = bar->findChildren<QToolBar*>();
    ASSERT_EQ(toolbars.size(), 1);
    ASSERT_EQ(toolbars[0]->actions().size(), 1);
    EXPECT_EQ(CCommandRouter::CommandOf(toolbars[0]->actions()[0]), ID_VIEW_FULLSCREEN);
    // Near the screen's bottom-right corner, its whole frame on the screen and clear of the
    // view's scroll bar along the right edge.
    const QRect screen = frame->screen()->geometry();
    // frameGeometry includes the title bar and borders, which geometry would leave out.
    const QRect outline = bar->frameGeometry();
    EXPECT_TRUE(screen.contains(outline));
    // QRect's right() is the last column inside, so + 1 gives the screen's edge. On a screen 1920
    // wide with a scroll bar of 16, the outline must end before 1904, at column 1903 or less.
    EXPECT_LT(outline.right(), screen.right() + 1 - CQuillonView::kScrollBarWidth);
    EXPECT_LE(screen.right() - outline.right(), 100);
    EXPECT_LE(screen.bottom() - outline.bottom(), 100);

    GetParam().leave(frame);
    QTest::qWait(0);
    // Delivers pending deleteLater requests, which processing events outside a running event loop
    // can leave queued. The floating window must be gone before the checks below.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    EXPECT_FALSE(frame->IsFullScreen());
    EXPECT_FALSE(frame->isFullScreen());
    EXPECT_TRUE(frame->isMaximized());
    EXPECT_TRUE(BarsShown(frame));
    EXPECT_FALSE(frame->menuBar()->isHidden());
    EXPECT_EQ(frame->GetFullScreenBar(), nullptr);
    EXPECT_FALSE(FullScreenAction(frame)->isChecked());
}

INSTANTIATE_TEST_SUITE_P(
    FrameFullScreen, FullScreen,
    testing::Values(LeaveCase{"TheCommand", [](CMainFrame* frame) { frame->GetCommandRouter().Execute(ID_VIEW_FULLSCREEN); }},
                    LeaveCase{"TheFloatingButton",
                              [](CMainFrame* frame) {
                                  // Looked up when the case runs, because the floating window
                                  // exists only during full-screen mode.
                                  QToolBar* bar = frame->GetFullScreenBar()->findChild<QToolBar*>();
                                  bar->actions()[0]->trigger();
                              }},
                    LeaveCase{"EscapeInTheView",
                              [](CMainFrame* frame) { QTest::keyClick(frame->GetView(), Qt::Key_Escape); }}),
    [](const testing::TestParamInfo<LeaveCase>& info) { return std::string(info.param.name); });

using FrameModes = ProgramTest;

TEST_F(FrameModes, ANormalWindowComesBackToItsPlaceAfterFullScreen)
{
    ASSERT_TRUE(Start());
    CMainFrame* frame = Frame();
    frame->showNormal();
    // Offset from the work area's corner and given a size of its own, so it cannot be mistaken for
    // the maximised rectangle.
    const QRect placed(frame->screen()->availableGeometry().topLeft() + QPoint(20, 30), QSize(700, 450));
    frame->setGeometry(placed);
    frame->OnFullScreen();
    ASSERT_TRUE(frame->isFullScreen());
    // The window system may deliver the new size after the call returns, so the test waits for it.
    // With the menu and bars hidden, the view alone has the size of the whole screen.
    EXPECT_TRUE(QTest::qWaitFor([&] { return frame->GetView()->size() == frame->screen()->geometry().size(); }))
        << frame->GetView()->width() << " x " << frame->GetView()->height();
    frame->OnFullScreen();
    EXPECT_FALSE(frame->isMaximized());
    EXPECT_EQ(frame->geometry(), placed);
}

// A maximised window keeps its normal rectangle through full-screen mode.
TEST_F(FrameModes, AMaximisedWindowKeepsItsNormalRectangleThroughFullScreen)
{
    ASSERT_TRUE(Start());
    CMainFrame* frame = Frame();
    ASSERT_TRUE(frame->isMaximized());
    const RECT before = frame->GetWindowPlacement().rcNormalPosition;
    // The first call enters full-screen mode and the second leaves it.
    frame->OnFullScreen();
    frame->OnFullScreen();
    ASSERT_TRUE(frame->isMaximized());
    const RECT after = frame->GetWindowPlacement().rcNormalPosition;
    // QRect counts the second corner as inside, unlike RECT, but both sides are built the same
    // way, so equality still means equal corners.
    EXPECT_EQ(QRect(QPoint(after.left, after.top), QPoint(after.right, after.bottom)),
              QRect(QPoint(before.left, before.top), QPoint(before.right, before.bottom)));
}

TEST_F(FrameModes, ClosingInFullScreenStoresThePlacementBeforeIt)
{
    ASSERT_TRUE(Start());
    Frame()->OnFullScreen();
    // The program closes while still in full-screen mode. Frame() is asked again afterwards, as a
    // pointer taken before the restart would belong to the old window.
    Restart();
    EXPECT_TRUE(Frame()->isMaximized());
    EXPECT_FALSE(Frame()->IsFullScreen());
    EXPECT_TRUE(BarsShown(Frame()));
}

TEST_F(FrameModes, EscapeOutsideFullScreenDoesNothing)
{
    ASSERT_TRUE(Start());
    // The full-screen command is a toggle, so an Escape passed on without looking at the mode
    // would enter it here.
    QTest::keyClick(Frame()->GetView(), Qt::Key_Escape);
    QTest::qWait(0);
    EXPECT_FALSE(Frame()->IsFullScreen());
    EXPECT_TRUE(Frame()->isMaximized());
}

TEST_F(FrameModes, BarCommandsShowAndHideTheirBarsWithTicks)
{
    ASSERT_TRUE(Start());
    CMainFrame* frame = Frame();
    CCommandRouter& router = frame->GetCommandRouter();
    for (UINT id : {ID_VIEW_TOOLBAR, ID_VIEW_STATUS_BAR}) {
        // The two bars are different classes, and the conditional needs one of them cast to
        // QWidget* to have a common type.
        QWidget* bar = id == ID_VIEW_TOOLBAR ? static_cast<QWidget*>(frame->GetToolBar()) : frame->statusBar();
        // Brings the ticks up to date before the first look. After each Execute they are read
        // without this call, so running a command has to refresh them itself.
        router.UpdateAll();
        EXPECT_TRUE(router.Action(id)->isChecked()) << id;
        ASSERT_TRUE(router.Execute(id));
        EXPECT_TRUE(bar->isHidden()) << id;
        EXPECT_FALSE(router.Action(id)->isChecked()) << id;
        ASSERT_TRUE(router.Execute(id));
        EXPECT_FALSE(bar->isHidden()) << id;
    }
    // Neither command may touch the third bar.
    EXPECT_FALSE(frame->GetDialogBar()->isHidden());
}

// Without a notification area, minimising never hides the window: it could not come back.
TEST_F(FrameModes, HideWhenMinimisedKeepsTheWindowWithoutANotificationArea)
{
    ASSERT_TRUE(Start());
    CMainFrame* frame = Frame();
    // A precondition of the test: with an icon in the tray, hiding the window would be allowed.
    ASSERT_FALSE(frame->GetTrayIcon().IsInTray());
    CCommandRouter& router = frame->GetCommandRouter();
    ASSERT_TRUE(router.Execute(ID_VIEW_HIDE_WHEN_MINIMIZED));
    EXPECT_TRUE(frame->GetHideWhenMinimized());
    EXPECT_TRUE(router.Action(ID_VIEW_HIDE_WHEN_MINIMIZED)->isChecked());
    frame->showMinimized();
    // Gives the change of window state time to arrive, so that a wrong hide would have happened
    // before the checks.
    QTest::qWait(50);
    EXPECT_TRUE(frame->isMinimized());
    EXPECT_FALSE(frame->isHidden());
}

}  // namespace
