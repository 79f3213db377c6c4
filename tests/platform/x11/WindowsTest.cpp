#include <chrono>
#include <poll.h>
#include <thread>

// The XKB header names a field "explicit", which C++ reserves.
#define explicit explicit_
#include <xcb/xkb.h>
#undef explicit

#include "platform/Beep.h"
#include "platform/Icons.h"
#include "support/X11TestDisplay.h"

namespace {

LRESULT Ping(HWND window, UINT timeoutMs)
{
    DWORD_PTR result = 99;
    const LRESULT answered = SendMessageTimeoutA(window, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, timeoutMs, &result);
    EXPECT_EQ(result, 0u);
    return answered;
}

using X11Windows = X11Test;

}  // namespace

TEST_F(X11Windows, ClientsAnswerPingsWhicheverMaskTheyAnswerWith)
{
    for (const char* style : {"--substructure", "--structure-mask"}) {
        ClientWindow client({style});
        ASSERT_TRUE(client.window);
        EXPECT_NE(Ping(client.window, 5000), 0) << style;
        EXPECT_NE(Ping(client.window, 5000), 0) << style << ", again";
    }
}

TEST_F(X11Windows, StoppedClientFailsAndAnswersAgainAfterContinuing)
{
    ClientWindow client;
    ASSERT_NE(Ping(client.window, 5000), 0);
    client.process.Signal(SIGSTOP);
    EXPECT_EQ(Ping(client.window, 300), 0);
    EXPECT_EQ(Ping(client.window, 300), 0) << "still hung";
    client.process.Signal(SIGCONT);
    bool answered = false;
    for (int attempt = 0; attempt < 50 && !answered; ++attempt) {
        answered = Ping(client.window, 1000) != 0;
        if (!answered)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    EXPECT_TRUE(answered);
}

TEST_F(X11Windows, WindowWithoutPingProtocolCountsAsAnswering)
{
    ClientWindow client({"--no-ping"});
    client.process.Signal(SIGSTOP);
    EXPECT_NE(Ping(client.window, 300), 0);
    client.process.Signal(SIGCONT);
}

// A window of the asking process cannot answer while its thread waits for the answer; it is
// handled in place, like a message to one's own window, instead of timing out as hung.
TEST_F(X11Windows, OwnWindowAnswersWithoutBeingAsked)
{
    const xcb_window_t own = display_.MakeWindow(display_.Root(), static_cast<std::uint32_t>(getpid()), false);
    const xcb_atom_t ping = display_.Atom("_NET_WM_PING");
    xcb_change_property(display_.get(), XCB_PROP_MODE_REPLACE, own, display_.Atom("WM_PROTOCOLS"), XCB_ATOM_ATOM,
                        32, 1, &ping);
    display_.Sync();
    EXPECT_NE(Ping(HWND(own), 2000), 0);
    EXPECT_NE(Ping(HWND(own), 2000), 0) << "never marked hung";
}

TEST_F(X11Windows, GoneWindowAndOtherMessagesFail)
{
    ClientWindow client;
    const HWND window = client.window;
    DWORD_PTR result = 0;
    EXPECT_EQ(SendMessageTimeoutA(window, 0x0010, 0, 0, SMTO_ABORTIFHUNG, 1000, &result), 0) << "only WM_NULL";
    client.process.Stop();
    display_.Sync();
    ExpireWindowListForTesting();
    EXPECT_EQ(Ping(window, 1000), 0);
    EXPECT_EQ(GetWindowThreadProcessId(window, nullptr), 0u);
    EXPECT_EQ(Ping(HWND(), 1000), 0);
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
    xcb_connection_t* c = display_.get();
    const xcb_query_extension_reply_t* xkb = xcb_get_extension_data(c, &xcb_xkb_id);
    ASSERT_TRUE(xkb && xkb->present);
    std::free(xcb_xkb_use_extension_reply(c, xcb_xkb_use_extension(c, 1, 0), nullptr));
    xcb_xkb_select_events(c, XCB_XKB_ID_USE_CORE_KBD, XCB_XKB_EVENT_TYPE_BELL_NOTIFY, 0,
                          XCB_XKB_EVENT_TYPE_BELL_NOTIFY, 0, 0, nullptr);
    xcb_get_keyboard_control_reply_t* before = xcb_get_keyboard_control_reply(c, xcb_get_keyboard_control(c), nullptr);
    display_.Sync();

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
