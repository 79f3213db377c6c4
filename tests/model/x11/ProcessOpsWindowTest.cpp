/*
 * Checks ProcessOps' search for the window of a process against a live X display. Some windows
 * belong to helper processes, others are made directly on the test's own connection. The search
 * goes by process id, and the tests fix its answer for hidden windows, for a process with no
 * window, for two windows of one process and for a client nested in frames. Where a test makes or
 * restacks windows itself, it calls WaitOutWindowList() before the next search.
 */
#include <utility>

#include "model/ProcessOps.h"
#include "support/TempXdgData.h"
#include "support/X11TestDisplay.h"
#include "support/WindowListAge.h"

using ProcessWindows = X11Test;

TEST_F(ProcessWindows, FindsTheClientWindowOfAProcessShownOrHidden)
{
    // A failure message prints options.size(), which tells the two runs apart: 0 for the plain
    // window, 1 for the hidden one.
    for (const std::vector<std::string>& options : {std::vector<std::string>{}, {"--hidden"}}) {
        ClientWindow client(options);
        ASSERT_TRUE(client.window);
        EXPECT_EQ(ProcessOps().FindProcessWindow(client.Pid()), client.window) << options.size();
        EXPECT_EQ(GetWindowThreadProcessId(client.window, nullptr), client.Pid());
    }
}

TEST_F(ProcessWindows, ProcessWithoutWindowFindsNoneAmongOthers)
{
    ClientWindow client;
    ChildProcess windowless("child");
    ASSERT_EQ(windowless.ReadLine(), "ready");
    // The lambda captures nothing, so the counter travels through the LPARAM. A count above zero
    // shows that the search below had other windows to reject.
    int windows = 0;
    EXPECT_TRUE(EnumWindows([](HWND, LPARAM count) { ++*reinterpret_cast<int*>(count); return TRUE; },
                            reinterpret_cast<LPARAM>(&windows)));
    EXPECT_GT(windows, 0);
    EXPECT_FALSE(ProcessOps().FindProcessWindow(static_cast<DWORD>(windowless.Pid())));
}

TEST_F(ProcessWindows, FirstWindowInStackingOrderWins)
{
    // Both windows carry this process's own id, so stacking alone decides between them. X places a
    // new window above its siblings, which makes the second one the upper.
    const auto self = static_cast<std::uint32_t>(getpid());
    const xcb_window_t lower = m_display.MakeWindow(m_display.Root(), self, false);
    const xcb_window_t upper = m_display.MakeWindow(m_display.Root(), self, false);
    WaitOutWindowList();
    EXPECT_EQ(ProcessOps().FindProcessWindow(self).id, upper);
    const std::uint32_t above = XCB_STACK_MODE_ABOVE;
    xcb_configure_window(m_display.get(), lower, XCB_CONFIG_WINDOW_STACK_MODE, &above);
    m_display.Sync();
    WaitOutWindowList();
    EXPECT_EQ(ProcessOps().FindProcessWindow(self).id, lower);
}

TEST_F(ProcessWindows, FramesAreDescendedToTheClientWithWindowState)
{
    ChildProcess owner("child");
    ASSERT_EQ(owner.ReadLine(), "ready");
    const auto pid = static_cast<std::uint32_t>(owner.Pid());
    // Only the innermost window gets a process id, so the search has to go down two levels from
    // the top-level frame to reach it.
    const xcb_window_t frame = m_display.MakeWindow(m_display.Root(), std::nullopt, false);
    const xcb_window_t decoration = m_display.MakeWindow(frame, std::nullopt, false);
    const xcb_window_t client = m_display.MakeWindow(decoration, pid, true);
    WaitOutWindowList();
    EXPECT_EQ(ProcessOps().FindProcessWindow(pid).id, client);
    // The pair carries the id to look for in and the answer out. The flag is or-ed, so a later
    // window cannot clear a match.
    std::pair<xcb_window_t, bool> seen{frame, false};
    EnumWindows([](HWND window, LPARAM data) {
        auto* s = reinterpret_cast<std::pair<xcb_window_t, bool>*>(data);
        s->second = s->second || window.id == s->first;
        return TRUE;
    }, reinterpret_cast<LPARAM>(&seen));
    EXPECT_FALSE(seen.second) << "the frame stands for its client";
}

TEST_F(ProcessWindows, ProcessIconFallsBackToItsWindowIcon)
{
    TempXdgData noEntries;
    ClientWindow client;
    VARIANT mask;
    VARIANT colour;
    ASSERT_TRUE(ProcessOps().GetIconArrays(client.Pid(), &mask, &colour));
    // The picture arrives as separate mask and colour arrays and is joined again here, so the
    // pixel checks cover both. The resulting handle is this test's to destroy.
    HICON icon = CTaskIcon().IconFromArrays(&mask, &colour);
    ASSERT_NE(icon, nullptr);
    const QImage picture = IconImage(icon);
    EXPECT_EQ(qRed(picture.pixel(16, 16)), 48);
    EXPECT_EQ(qAlpha(picture.pixel(16, 16)), 255);
    DestroyIcon(icon);
}
