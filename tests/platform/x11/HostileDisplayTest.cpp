// What other clients put on the display is not to be trusted, and the display itself may go:
// malformed window properties are ignored, and a server that goes away ends a ping that is out.
#include <csignal>
#include <cstdint>
#include <string>
#include <sys/wait.h>
#include <vector>

#include <QProcess>

#include "model/ProcessOps.h"
#include "platform/Icons.h"
#include "support/HelperQProcess.h"
#include "support/PrivateXServer.h"
#include "support/X11TestDisplay.h"
#include "support/WindowListAge.h"

namespace {

// One property as a hostile client might set it.
struct RawProperty {
    const char* what;
    xcb_atom_t type;  // 0: the type atom named by typeName
    const char* typeName;
    std::uint8_t format;
    std::vector<std::uint32_t> values;  // for format 8 and 16 taken as that many bytes or halves
};

class HostileClient : public X11Test {
protected:
    xcb_window_t WindowWith(const char* property, const RawProperty& raw)
    {
        const xcb_window_t window = m_display.MakeWindow(m_display.Root(), std::nullopt, true);
        const xcb_atom_t type = raw.type ? raw.type : m_display.Atom(raw.typeName);
        const std::uint32_t units = raw.format == 32  ? static_cast<std::uint32_t>(raw.values.size())
                                    : raw.format == 16 ? static_cast<std::uint32_t>(raw.values.size() * 2)
                                                       : static_cast<std::uint32_t>(raw.values.size() * 4);
        xcb_change_property(m_display.get(), XCB_PROP_MODE_REPLACE, window, m_display.Atom(property), type, raw.format,
                            units, raw.values.data());
        m_display.Sync();
        WaitOutWindowList();
        return window;
    }
};

TEST_F(HostileClient, WindowIconsThatDoNotHoldWhatTheyClaimAreIgnored)
{
    std::vector<std::uint32_t> tooWide(2 + 5000, 0xFFFFFFFF);
    tooWide[0] = 5000;
    tooWide[1] = 1;
    const RawProperty icons[] = {
        {"a 16 x 16 image with three pixels", XCB_ATOM_CARDINAL, "", 32, {16, 16, 1, 2, 3}},
        {"a good image, then one larger than its data", XCB_ATOM_CARDINAL, "", 32, {1, 1, 0xFF00FF00, 16, 16, 5}},
        {"a size without its height", XCB_ATOM_CARDINAL, "", 32, {2, 2, 1, 2, 3, 4, 7}},
        {"a zero size", XCB_ATOM_CARDINAL, "", 32, {0, 0}},
        {"a side past the largest taken", XCB_ATOM_CARDINAL, "", 32, tooWide},
        {"a side that wraps the pixel count", XCB_ATOM_CARDINAL, "", 32, {0x80000000u, 2, 1, 2}},
        {"pixels as 16-bit values", XCB_ATOM_CARDINAL, "", 16, {1, 1, 0xFFFFFFFF}},
        {"pixels as text", XCB_ATOM_STRING, "", 8, {0x01000000u | 1, 0xFFFFFFFF}},
        {"pixels of another type", 0, "INTEGER", 32, {1, 1, 0xFFFFFFFF}},
    };
    for (const RawProperty& icon : icons) {
        const HWND window(WindowWith("_NET_WM_ICON", icon));
        EXPECT_TRUE(GetWindowIcons(window).empty()) << icon.what;
        HICON picture = WindowIcon(window);
        EXPECT_EQ(picture, nullptr) << icon.what;
        DestroyIcon(picture);
    }
}

TEST_F(HostileClient, ProcessIdentifiersOfTheWrongTypeOrLengthAreIgnored)
{
    // Every hostile window claims the parent's identifier; only a sound property may say so.
    // Without one, the owner is the client the server knows made the window: this process.
    const std::uint32_t claimed = static_cast<std::uint32_t>(getppid());
    const std::uint32_t own = static_cast<std::uint32_t>(getpid());
    const RawProperty pids[] = {
        {"two values", XCB_ATOM_CARDINAL, "", 32, {claimed, claimed}},
        {"no value", XCB_ATOM_CARDINAL, "", 32, {}},
        {"16-bit values", XCB_ATOM_CARDINAL, "", 16, {claimed}},
        {"bytes", XCB_ATOM_CARDINAL, "", 8, {claimed}},
        {"text", XCB_ATOM_STRING, "", 8, {claimed}},
        {"an INTEGER", 0, "INTEGER", 32, {claimed}},
        {"a window", XCB_ATOM_WINDOW, "", 32, {claimed}},
    };
    ProcessOps ops;
    for (const RawProperty& pid : pids) {
        const HWND window(WindowWith("_NET_WM_PID", pid));
        EXPECT_EQ(GetWindowThreadProcessId(window, nullptr), own) << pid.what << ", asked alone";
        bool listed = false;
        EnumWindows([](HWND, LPARAM seen) { return *reinterpret_cast<bool*>(seen) = true, TRUE; },
                    reinterpret_cast<LPARAM>(&listed));
        ASSERT_TRUE(listed);
        EXPECT_EQ(GetWindowThreadProcessId(window, nullptr), own) << pid.what << ", from the window list";
        EXPECT_NE(ops.FindProcessWindow(claimed), window) << pid.what;
        xcb_destroy_window(m_display.get(), window.id);
    }
    // Any client may write any process there: the server's own record of who made the window wins.
    const HWND sound(WindowWith("_NET_WM_PID", {"one CARDINAL", XCB_ATOM_CARDINAL, "", 32, {claimed}}));
    EXPECT_EQ(GetWindowThreadProcessId(sound, nullptr), own) << "a sound claim of another process";
    EXPECT_TRUE(ops.FindWindowsToAsk(claimed).empty()) << "the claimed process owns no window";
    EXPECT_NE(ops.FindProcessWindow(own), HWND()) << "the window is this process's";
}

TEST(DisplayGoingAway, PingOutToAStoppedClientEndsWhenTheServerGoes)
{
    PrivateXServer server;
    ASSERT_TRUE(server.Started()) << server.Failure();
    pid_t client = PrivateXServer::Spawn({ChildProcess::HelperPath("x11client")}, server.Environment());
    ASSERT_GT(client, 0);

    QProcess helper;
    helper.setProcessEnvironment(HelperEnvironment(server.Environment()));
    // A minute of patience: only the server's end can finish the ping before the test gives up.
    helper.start(QString::fromStdString(ChildProcess::HelperPath("x11ping")), {QString::number(client), "60000"});
    ASSERT_EQ(ReadHelperLine(helper, 20000), "found");
    kill(client, SIGSTOP);
    helper.write("ping\n");
    ASSERT_EQ(ReadHelperLine(helper, 20000), "asking");
    helper.waitForReadyRead(300);  // let the ping go out; an answer cannot come
    server.Stop();

    EXPECT_EQ(ReadHelperLine(helper, 30000), "answered 0") << "the wait ends with the server";
    EXPECT_EQ(ReadHelperLine(helper, 30000), "windows 0") << "no display, no walk";
    EXPECT_EQ(ReadHelperLine(helper, 30000), "again 0");
    EXPECT_TRUE(helper.waitForFinished(30000));
    EXPECT_EQ(helper.exitCode(), 0) << helper.readAllStandardError().toStdString();
    EndHelper(helper);
    kill(client, SIGKILL);
    waitpid(client, nullptr, 0);
}

}  // namespace
