// The "Not Responding" marks on programs no one here wrote, under real window managers: a Qt
// widget program and a GTK 3 program whose main loops block (both make an unmapped client-leader
// window beside the one shown), xterm and xeyes (which sets no _NET_WM_PID) stopped by a signal,
// and a window that claims another process's identifier. The process list is watched by a helper
// on the window manager's display (vt_helper_x11hung_watch), refreshing at the High speed with the
// one-second time-out. Limits are counted in refreshes, so a slow machine, whose refreshes come
// later, still holds them.

#include <csignal>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <QTemporaryDir>

#include "support/ChildProcess.h"
#include "support/WindowManagerHost.h"

namespace {

// A ping goes out at the first refresh after the program stops answering and is judged at the
// first one past the second it was given: at most three refreshes of 500 ms, one more for the
// refresh that was under way when asked.
constexpr int kRefreshesToMark = 4;
// The answer the program owes is late, so it counts once as not answering; the next ping,
// answered at once, is judged at the refresh after; one more for the refresh under way.
constexpr int kRefreshesToClear = 3;
constexpr int kBlockMs = 12000;

class ToolkitHangs : public testing::TestWithParam<const char*> {
public:
    void SetUp() override
    {
        const std::string missing = WindowManagerHost::Missing(GetParam());
        if (!missing.empty())
            GTEST_SKIP() << missing;
        m_host.emplace("800x600x24", GetParam());
        ASSERT_TRUE(m_host->Started()) << m_host->Failure();
    }

    // A program on the window manager's display, with a home folder of the test's own.
    std::unique_ptr<ChildProcess> Start(const std::string& program, std::vector<std::string> args = {})
    {
        std::vector<std::string> command{"DISPLAY=" + m_host->Display(), "HOME=" + m_home.path().toStdString(),
                                         "NO_AT_BRIDGE=1", program};
        command.insert(command.end(), args.begin(), args.end());
        return std::make_unique<ChildProcess>("/usr/bin/env", command, std::nullopt, std::nullopt, 0);
    }

    void Watch(std::vector<DWORD> pids)
    {
        std::vector<std::string> args;
        for (DWORD pid : pids)
            args.push_back(std::to_string(pid));
        m_watcher = Start(ChildProcess::HelperPath("x11hung_watch"), args);
    }

    // The refresh at which the watcher says this of the process, and the last refresh before it
    // was asked ("now"); nullopt when it does not say it within the wait.
    struct Said {
        int refresh = 0;
        int asked = 0;
    };
    std::optional<Said> WaitFor(DWORD pid, const std::string& what, int waitMs = 30000)
    {
        std::optional<int> asked;
        m_watcher->Send("now");
        const std::string wanted = " " + std::to_string(pid) + " " + what;
        for (;;) {
            const std::optional<std::string> line = m_watcher->ReadLine(waitMs);
            if (!line)
                return std::nullopt;
            m_heard.push_back(*line);
            if (line->rfind("now ", 0) == 0 && !asked)
                asked = std::stoi(line->substr(4));
            const std::size_t space = line->find(' ');
            if (space != std::string::npos && line->substr(space) == wanted) {
                const int refresh = std::stoi(line->substr(0, space));
                return Said{refresh, asked.value_or(refresh)};
            }
        }
    }

    // Found, judged answering, marked once it hangs and cleared once it answers again.
    void ExpectMarkedWhileHung(DWORD pid, const std::function<void()>& hang, const std::function<void()>& answer)
    {
        ASSERT_TRUE(WaitFor(pid, "window")) << "the program's window was never found";
        ASSERT_TRUE(WaitFor(pid, "ok")) << "judged answering first";
        hang();
        const std::optional<Said> marked = WaitFor(pid, "hung");
        ASSERT_TRUE(marked) << "never marked";
        EXPECT_LE(marked->refresh - marked->asked, kRefreshesToMark);
        answer();
        const std::optional<Said> cleared = WaitFor(pid, "ok");
        ASSERT_TRUE(cleared) << "never cleared";
        EXPECT_LE(cleared->refresh - cleared->asked, kRefreshesToClear);
    }

protected:
    std::optional<WindowManagerHost> m_host;
    QTemporaryDir m_home;
    std::unique_ptr<ChildProcess> m_watcher;
    std::vector<std::string> m_heard;  // the watcher's lines so far
};

// A toolkit program says "shown", then "blocking" and "free" around a block of its main loop.
void ExpectMarkedWhileItsLoopBlocks(ToolkitHangs& test, std::unique_ptr<ChildProcess> program)
{
    ASSERT_EQ(program->ReadLine(), "shown");
    const auto pid = static_cast<DWORD>(program->Pid());
    test.Watch({pid});
    test.ExpectMarkedWhileHung(
        pid,
        [&] {
            ASSERT_TRUE(program->Send("block " + std::to_string(kBlockMs)));
            ASSERT_EQ(program->ReadLine(), "blocking");
        },
        [&] { ASSERT_EQ(program->ReadLine(kBlockMs + 20000), "free"); });
}

TEST_P(ToolkitHangs, AQtProgramWhoseEventLoopBlocks)
{
    ExpectMarkedWhileItsLoopBlocks(*this, Start(ChildProcess::HelperPath("x11qtwindow")));
}

TEST_P(ToolkitHangs, AGtkProgramWhoseMainLoopBlocks)
{
    ExpectMarkedWhileItsLoopBlocks(
        *this, Start("/usr/bin/python3", {std::string(VANTREL_SOURCE_DIR) + "/tests/helpers/gtkwindow.py"}));
}

// xterm offers no ping; xeyes names no process in its window: both are known by the server's
// record of their clients, and stopped they cannot answer.
TEST_P(ToolkitHangs, XtermAndXeyesStoppedBySignal)
{
    for (const char* program : {"/usr/bin/xterm", "/usr/bin/xeyes"}) {
        SCOPED_TRACE(program);
        std::unique_ptr<ChildProcess> client = Start(program);
        const auto pid = static_cast<DWORD>(client->Pid());
        Watch({pid});
        ExpectMarkedWhileHung(
            pid, [&] { ASSERT_TRUE(client->Freeze()); }, [&] { client->Signal(SIGCONT); });
    }
}

// Any client may write any process into _NET_WM_PID: a window that never answers, claiming a
// process of ours that has no window, marks its own maker and nobody else.
TEST_P(ToolkitHangs, AForgedProcessIdentifierMarksNobody)
{
    ChildProcess victim("child");
    ASSERT_EQ(victim.ReadLine(), "ready");
    const auto victimPid = static_cast<DWORD>(victim.Pid());
    std::unique_ptr<ChildProcess> forger =
        Start(ChildProcess::HelperPath("x11client"), {"--claim", std::to_string(victimPid)});
    ASSERT_EQ(forger->ReadLine().value_or("").rfind("window ", 0), 0u);
    const auto forgerPid = static_cast<DWORD>(forger->Pid());
    Watch({victimPid, forgerPid});
    ASSERT_TRUE(WaitFor(forgerPid, "ok"));
    ASSERT_TRUE(forger->Freeze());
    const std::optional<Said> marked = WaitFor(forgerPid, "hung");
    ASSERT_TRUE(marked) << "the forger's own window does not answer";
    EXPECT_FALSE(WaitFor(victimPid, "window", 2500)) << "four refreshes more, for a window that would come later";
    for (const std::string& line : m_heard)
        EXPECT_EQ(line.find(" " + std::to_string(victimPid) + " "), std::string::npos) << line;
    forger->Signal(SIGCONT);
}

INSTANTIATE_TEST_SUITE_P(Managers, ToolkitHangs, testing::Values("openbox", "fluxbox"),
                         [](const testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

}  // namespace
