// libpcp asks for a missing user name or password on the terminal the program was started from,
// and its fetching thread then waits there. The remote source never lets it: started with a
// terminal of its own, the helper settles without a word on that terminal.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include <gtest/gtest.h>

#include "support/PcpDaemon.h"

namespace {

struct Outcome {
    std::string said;      // the helper's line
    std::string terminal;  // what it wrote on its terminal
};

std::string ReadAvailable(int fd, std::chrono::milliseconds wait)
{
    std::string text;
    pollfd ready{fd, POLLIN, 0};
    char buffer[256];
    while (poll(&ready, 1, static_cast<int>(wait.count())) > 0 && (ready.revents & POLLIN)) {
        const ssize_t got = read(fd, buffer, sizeof buffer);
        if (got <= 0)
            break;
        text.append(buffer, static_cast<size_t>(got));
        if (text.find('\n') != std::string::npos && wait.count() > 100)
            break;
    }
    return text;
}

// Runs the pcp_status helper in a session of its own whose controlling terminal (/dev/tty, where
// libpcp prompts) is a new pseudo-terminal; its standard input and output are pipes, and what
// libpcp logs on standard error goes nowhere.
Outcome RunWithTerminal(const std::string& target)
{
    Outcome outcome;
    const int terminal = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (terminal < 0 || grantpt(terminal) != 0 || unlockpt(terminal) != 0)
        return outcome;
    const std::string side = ptsname(terminal);
    int input[2], output[2];
    if (pipe2(input, O_CLOEXEC) != 0 || pipe2(output, O_CLOEXEC) != 0)
        return outcome;
    const std::string path = std::string(VANTREL_HELPER_DIR) + "/vt_helper_pcp_status";
    const pid_t pid = fork();
    if (pid == 0) {
        setsid();
        const int own = open(side.c_str(), O_RDWR);  // the session's controlling terminal now
        const int nowhere = open("/dev/null", O_WRONLY);
        if (own < 0 || nowhere < 0 || dup2(input[0], 0) < 0 || dup2(output[1], 1) < 0 || dup2(nowhere, 2) < 0)
            _exit(126);
        execl(path.c_str(), path.c_str(), target.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    close(input[0]);
    close(output[1]);
    outcome.said = ReadAvailable(output[0], std::chrono::seconds(40));
    if (!outcome.said.empty() && outcome.said.back() == '\n')
        outcome.said.pop_back();
    outcome.terminal = ReadAvailable(terminal, std::chrono::milliseconds(100));
    close(input[1]);
    close(output[0]);
    if (outcome.said.empty())
        kill(pid, SIGKILL);  // it hung on the terminal after all
    waitpid(pid, nullptr, 0);
    close(terminal);
    return outcome;
}

TEST(PcpPromptTest, NothingIsAskedOnTheTerminalForAMissingNameOrPassword)
{
    PcpDaemon daemon(PcpDaemon::Threads::kProcessesOnly, PcpDaemon::Access::kAuthenticated);
    ASSERT_TRUE(daemon.Ready()) << daemon.Failure();
    const struct {
        std::string target;
        bool logsIn;
        std::string said;  // its beginning
    } cases[] = {
        {daemon.Address() + "?username=" + PcpDaemon::User() + "&method=plain", false, "password needed"},
        {daemon.Address(), false, ""},  // PCP's own words for a login that failed
        {daemon.LoginSpec(), true, "answering"},
    };
    for (const auto& c : cases) {
        const Outcome outcome = RunWithTerminal(c.target);
        EXPECT_FALSE(outcome.said.empty()) << "no answer: it waits on its terminal, " << c.target;
        EXPECT_EQ(outcome.said.rfind(c.said, 0), 0u) << outcome.said;
        EXPECT_EQ(outcome.said == "answering", c.logsIn) << c.target;
        EXPECT_EQ(outcome.terminal, "") << c.target;
    }
}

}  // namespace
