#include <chrono>
#include <functional>
#include <poll.h>
#include <thread>

#include <QTest>

// The XKB header names a field "explicit", which C++ reserves.
#define explicit m_explicit
#include <xcb/xkb.h>
#undef explicit

#include "platform/Beep.h"
#include "platform/Icons.h"
#include "support/X11TestDisplay.h"
#include "support/WindowListAge.h"

namespace {

using std::chrono::milliseconds;

// Probes every 20 ms until the answer is one wanted (or 20 s have passed); the answer last given.
WindowAnswer ProbeUntil(HWND window, UINT timeoutMs, const std::function<bool(WindowAnswer)>& wanted)
{
    WindowAnswer answer = WindowAnswer::Pending;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!wanted(answer = ProbeWindows({window}, timeoutMs).front()) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(milliseconds(20));
    return answer;
}

WindowAnswer ProbeUntil(HWND window, UINT timeoutMs, WindowAnswer wanted)
{
    return ProbeUntil(window, timeoutMs, [wanted](WindowAnswer answer) { return answer == wanted; });
}

// The first answer other than Pending.
WindowAnswer Verdict(HWND window, UINT timeoutMs)
{
    return ProbeUntil(window, timeoutMs, [](WindowAnswer answer) { return answer != WindowAnswer::Pending; });
}

using X11Windows = X11Test;

}  // namespace

TEST_F(X11Windows, ClientsAnswerPingsWhicheverMaskTheyAnswerWith)
{
    for (const char* style : {"--substructure", "--structure-mask"}) {
        ClientWindow client({style});
        ASSERT_TRUE(client.window);
        EXPECT_EQ(Verdict(client.window, 5000), WindowAnswer::Answering) << style;
        EXPECT_EQ(Verdict(client.window, 5000), WindowAnswer::Answering) << style << ", again";
    }
}

TEST_F(X11Windows, StoppedClientFailsAndAnswersAgainAfterContinuing)
{
    ClientWindow client;
    ASSERT_EQ(Verdict(client.window, 5000), WindowAnswer::Answering);
    client.process.Signal(SIGSTOP);
    EXPECT_EQ(ProbeUntil(client.window, 300, WindowAnswer::NotAnswering), WindowAnswer::NotAnswering);
    EXPECT_EQ(ProbeWindows({client.window}, 300).front(), WindowAnswer::NotAnswering) << "still hung";
    client.process.Signal(SIGCONT);
    EXPECT_EQ(ProbeUntil(client.window, 1000, WindowAnswer::Answering), WindowAnswer::Answering);
}

// The first round only sends the pings: had it waited for the time-out, the stopped clients
// would be known not to answer already.
TEST_F(X11Windows, ARoundSendsPingsWithoutWaitingForThem)
{
    std::vector<ClientWindow> clients(10);
    std::vector<HWND> windows;
    for (ClientWindow& client : clients) {
        ASSERT_TRUE(client.window);
        client.process.Signal(SIGSTOP);
        windows.push_back(client.window);
    }
    EXPECT_EQ(ProbeWindows(windows, 1000), std::vector<WindowAnswer>(10, WindowAnswer::Pending));
    std::this_thread::sleep_for(milliseconds(1000));
    EXPECT_EQ(ProbeWindows(windows, 1000), std::vector<WindowAnswer>(10, WindowAnswer::NotAnswering))
        << "judged at the first round after the time-out";
    for (ClientWindow& client : clients)
        client.process.Signal(SIGCONT);
}

// Answers are timed when they reach the connection: one that comes after the time-out is a
// window that did not answer in time, read at the round that finds it.
TEST_F(X11Windows, LateAnswerCountsOnceAsNotAnswering)
{
    ClientWindow client;
    ASSERT_EQ(Verdict(client.window, 5000), WindowAnswer::Answering);
    client.process.Signal(SIGSTOP);
    ProbeWindows({client.window}, 300);  // the ping that will be late, unless one was out already
    std::this_thread::sleep_for(milliseconds(600));
    client.process.Signal(SIGCONT);
    EXPECT_EQ(ProbeUntil(client.window, 300, WindowAnswer::NotAnswering), WindowAnswer::NotAnswering);
    EXPECT_EQ(ProbeUntil(client.window, 300, WindowAnswer::Answering), WindowAnswer::Answering)
        << "the next ping is answered";
}

// While the event loop runs, an answer is read the moment it comes: a prompt answer stays prompt
// however long the next round is in coming.
TEST_F(X11Windows, AnswersAreTimedWhenTheyArriveWhileTheEventLoopRuns)
{
    ClientWindow client;
    ASSERT_EQ(Verdict(client.window, 5000), WindowAnswer::Answering);  // and the next ping is out
    QTest::qWait(600);
    EXPECT_EQ(ProbeWindows({client.window}, 300).front(), WindowAnswer::Answering)
        << "answered at once, though read after the time-out";
}

TEST_F(X11Windows, WindowWithoutPingProtocolCannotBeAsked)
{
    ClientWindow client({"--no-ping"});
    EXPECT_EQ(ProbeWindows({client.window}, 300).front(), WindowAnswer::NoPingProtocol);
}

// Asking one's own windows would only measure how soon this thread comes back to its events.
TEST_F(X11Windows, OwnWindowAnswersWithoutBeingAsked)
{
    const xcb_window_t own = m_display.MakeWindow(m_display.Root(), static_cast<std::uint32_t>(getpid()), false);
    const xcb_atom_t ping = m_display.Atom("_NET_WM_PING");
    xcb_change_property(m_display.get(), XCB_PROP_MODE_REPLACE, own, m_display.Atom("WM_PROTOCOLS"), XCB_ATOM_ATOM,
                        32, 1, &ping);
    m_display.Sync();
    EXPECT_EQ(ProbeWindows({HWND(own)}, 300).front(), WindowAnswer::Answering);
    std::this_thread::sleep_for(milliseconds(400));
    EXPECT_EQ(ProbeWindows({HWND(own)}, 300).front(), WindowAnswer::Answering) << "never marked hung";
}

// The display is shared with other tests: a client that starts after this one ended may be given
// its identifiers, and with them the same window id. A round whose id went to another client's
// window is tried again with a new client.
TEST_F(X11Windows, GoneWindowsAreSaidToBeGone)
{
    for (int round = 0; round < 5; ++round) {
        ClientWindow client;
        const HWND window = client.window;
        const DWORD pid = client.Pid();
        ASSERT_EQ(GetProcessWindows(pid), std::vector<HWND>{window}) << "listed while it was there";
        client.process.Stop();
        m_display.Sync();
        // The server lets a dead client's windows go once it has seen the connection close, which
        // on a loaded machine comes a little after the client was reaped.
        for (int wait = 0; wait < 250 && GetWindowThreadProcessId(window, nullptr) == pid; ++wait)
            usleep(20'000);
        WaitOutWindowList();
        const std::vector<WindowAnswer> answers = ProbeWindows({window, HWND()}, 1000);
        const DWORD owner = GetWindowThreadProcessId(window, nullptr);
        if (owner != 0 && owner != pid)
            continue;
        EXPECT_EQ(answers, (std::vector<WindowAnswer>{WindowAnswer::Gone, WindowAnswer::Gone}));
        EXPECT_EQ(owner, 0u);
        return;
    }
    FAIL() << "every round's window id went to another client";
}

// Many clients (xeyes, older toolkits) never set _NET_WM_PID.
TEST_F(X11Windows, ClientWithoutPidIsOwnedByTheProcessTheServerKnows)
{
    ClientWindow client({"--no-pid"});
    ASSERT_TRUE(client.window);
    EXPECT_EQ(GetWindowThreadProcessId(client.window, nullptr), client.Pid()) << "asked alone";
    bool listed = false;
    EnumWindows([](HWND, LPARAM seen) { return *reinterpret_cast<bool*>(seen) = true, TRUE; },
                reinterpret_cast<LPARAM>(&listed));
    ASSERT_TRUE(listed);
    EXPECT_EQ(GetWindowThreadProcessId(client.window, nullptr), client.Pid()) << "from the window list";
}

TEST_F(X11Windows, WindowIconsAsTheClientPublishesThem)
{
    ClientWindow client;
    const std::vector<WindowIconImage> images = GetWindowIcons(client.window);
    ASSERT_EQ(images.size(), 2u);
    EXPECT_EQ(images[0].width, 16u);
    EXPECT_EQ(images[1].height, 48u);
    EXPECT_EQ(images[1].argb[5 * 48 + 7], 0xFF300507u);

    HICON icon = WindowIcon(client.window);
    ASSERT_NE(icon, nullptr);
    const QImage picture = IconImage(icon);
    EXPECT_EQ(picture.size(), QSize(32, 32));
    EXPECT_EQ(qRed(picture.pixel(16, 16)), 48) << "taken from the 48 x 48 image";
    DestroyIcon(icon);
}

TEST_F(X11Windows, BeepRingsTheBellAtItsPitchAndDuration)
{
    xcb_connection_t* c = m_display.get();
    const xcb_query_extension_reply_t* xkb = xcb_get_extension_data(c, &xcb_xkb_id);
    ASSERT_TRUE(xkb && xkb->present);
    std::free(xcb_xkb_use_extension_reply(c, xcb_xkb_use_extension(c, 1, 0), nullptr));
    xcb_xkb_select_events(c, XCB_XKB_ID_USE_CORE_KBD, XCB_XKB_EVENT_TYPE_BELL_NOTIFY, 0,
                          XCB_XKB_EVENT_TYPE_BELL_NOTIFY, 0, 0, nullptr);
    xcb_get_keyboard_control_reply_t* before = xcb_get_keyboard_control_reply(c, xcb_get_keyboard_control(c), nullptr);
    m_display.Sync();

    ASSERT_TRUE(Beep(800, 50));
    std::optional<xcb_xkb_bell_notify_event_t> bell;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!bell && std::chrono::steady_clock::now() < deadline) {
        pollfd fd{xcb_get_file_descriptor(c), POLLIN, 0};
        poll(&fd, 1, 100);
        while (xcb_generic_event_t* event = xcb_poll_for_event(c)) {
            const auto* notify = reinterpret_cast<const xcb_xkb_bell_notify_event_t*>(event);
            if (event->response_type == xkb->first_event && notify->xkbType == XCB_XKB_BELL_NOTIFY)
                bell = *notify;
            std::free(event);
        }
    }
    ASSERT_TRUE(bell.has_value()) << "the server saw no bell";
    EXPECT_EQ(bell->pitch, 800);
    EXPECT_EQ(bell->duration, 50);

    xcb_get_keyboard_control_reply_t* after = xcb_get_keyboard_control_reply(c, xcb_get_keyboard_control(c), nullptr);
    ASSERT_TRUE(before && after);
    EXPECT_EQ(after->bell_pitch, before->bell_pitch) << "the keyboard's own settings are put back";
    EXPECT_EQ(after->bell_duration, before->bell_duration);
    std::free(before);
    std::free(after);
}
