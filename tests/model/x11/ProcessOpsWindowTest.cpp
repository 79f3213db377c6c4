#include <utility>

#include "model/ProcessOps.h"
#include "support/TempXdgData.h"
#include "support/X11TestDisplay.h"
#include "support/WindowListAge.h"

using ProcessWindows = X11Test;

// A window its client never maps (the client leader Qt and GTK make beside the window shown) is
// not one the user sees: it never stands for its process, though its owner is known.
TEST_F(ProcessWindows, FindsTheShownWindowOfAProcessAndNeverAnUnmappedOne)
{
    ClientWindow shown;
    ClientWindow hidden({"--hidden"});
    ASSERT_TRUE(shown.window && hidden.window);
    EXPECT_EQ(ProcessOps().FindProcessWindow(shown.Pid()), shown.window);
    EXPECT_EQ(GetWindowThreadProcessId(shown.window, nullptr), shown.Pid());
    EXPECT_FALSE(ProcessOps().FindProcessWindow(hidden.Pid()));
    EXPECT_EQ(GetWindowThreadProcessId(hidden.window, nullptr), hidden.Pid());
}

TEST_F(ProcessWindows, ProcessWithoutWindowFindsNoneAmongOthers)
{
    ClientWindow client;
    ChildProcess windowless("child");
    ASSERT_EQ(windowless.ReadLine(), "ready");
    int windows = 0;
    EXPECT_TRUE(EnumWindows(
        [](HWND, LPARAM count) {
            ++*reinterpret_cast<int*>(count);
            return TRUE;
        },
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

// A window manager that publishes no list of its clients still marks them with WM_STATE.
// A client's windows share its connection and event loop: its top window asks for all of them,
// and a second connection of the same process is asked on its own.
TEST_F(ProcessWindows, EachClientOfAProcessIsAskedThroughItsTopWindow)
{
    const auto self = static_cast<std::uint32_t>(getpid());
    const xcb_window_t lower = m_display.MakeWindow(m_display.Root(), self, false);
    const xcb_window_t upper = m_display.MakeWindow(m_display.Root(), self, false);
    TestDisplay second;
    ASSERT_TRUE(second.Open());
    const xcb_window_t other = second.MakeWindow(second.Root(), self, false);
    WaitOutWindowList();
    EXPECT_EQ(GetProcessWindows(self), (std::vector<HWND>{HWND(other), HWND(upper), HWND(lower)}));
    EXPECT_EQ(ProcessOps().FindWindowsToAsk(self), (std::vector<HWND>{HWND(other), HWND(upper)}));
}

TEST_F(ProcessWindows, FramesAreDescendedToTheClientWithWindowState)
{
    const auto self = static_cast<std::uint32_t>(getpid());
    const xcb_window_t frame = m_display.MakeWindow(m_display.Root(), std::nullopt, false);
    const xcb_window_t decoration = m_display.MakeWindow(frame, std::nullopt, false);
    const xcb_window_t client = m_display.MakeWindow(decoration, self, true);
    WaitOutWindowList();
    EXPECT_EQ(GetProcessWindows(self), std::vector<HWND>{HWND(client)}) << "the frame stands for its client";
    std::pair<xcb_window_t, bool> seen{frame, false};
    EnumWindows(
        [](HWND window, LPARAM data) {
            auto* s = reinterpret_cast<std::pair<xcb_window_t, bool>*>(data);
            s->second = s->second || window.id == s->first;
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&seen));
    EXPECT_FALSE(seen.second) << "the frame is not listed";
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
