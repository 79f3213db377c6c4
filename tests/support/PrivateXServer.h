#pragma once
// An X server of the test's own: Xvfb on a display number it picks itself, ended by its id when
// the object goes (or earlier, with Stop, for tests of a server that goes away). Programs the
// test starts on it get its display through Environment(). A server that has not taken
// connections within kStartSeconds counts as not started, and Failure() holds its last words.
// The screen is 640 x 480 unless another size is given (the benchmarks use a full-HD one).

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include "support/DaemonLog.h"

extern char** environ;

class PrivateXServer {
public:
    explicit PrivateXServer(const std::string& screen = "640x480x24")
    {
        int pipeFds[2];
        if (pipe(pipeFds) != 0)
            return;
        const std::string fd = std::to_string(pipeFds[1]);
        m_server = Spawn({"Xvfb", "-displayfd", fd, "-screen", "0", screen, "-nolisten", "tcp"}, environ,
                        m_log.Path());
        close(pipeFds[1]);
        m_display = ReadLine(pipeFds[0], kStartSeconds * 1000);
        m_display.insert(m_display.begin(), ':');
        close(pipeFds[0]);
    }

    static constexpr int kStartSeconds = 10;

    ~PrivateXServer() { Stop(); }

    PrivateXServer(const PrivateXServer&) = delete;
    PrivateXServer& operator=(const PrivateXServer&) = delete;

    bool Started() const { return m_server > 0 && m_display != ":"; }
    const std::string& Display() const { return m_display; }
    std::string Failure() const
    {
        return "Xvfb did not take connections within " + std::to_string(kStartSeconds) + " s; its log ends:\n" +
               DaemonLog::LastLines(m_log.Path());
    }

    // Ends the server now.
    void Stop() { End(m_server); }

    // DISPLAY set to this server, PATH to the system's programs, plus the entries given.
    std::vector<std::string> Environment(std::vector<std::string> more = {}) const
    {
        more.push_back("DISPLAY=" + m_display);
        more.push_back("PATH=/usr/bin:/bin");
        return more;
    }

    // Starts a program with the environment given, its output thrown away or written to the log
    // file given; 0 when it cannot.
    static pid_t Spawn(std::vector<std::string> args, char** envp, const std::string& log = {})
    {
        std::vector<char*> argv;
        for (std::string& arg : args)
            argv.push_back(arg.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        const char* output = log.empty() ? "/dev/null" : log.c_str();
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output, O_WRONLY | O_APPEND, 0);
        posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
        pid_t pid = 0;
        const int failed = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp);
        posix_spawn_file_actions_destroy(&actions);
        return failed ? 0 : pid;
    }
    static pid_t Spawn(std::vector<std::string> args, std::vector<std::string> env, const std::string& log = {})
    {
        std::vector<char*> envp;
        for (std::string& entry : env)
            envp.push_back(entry.data());
        envp.push_back(nullptr);
        return Spawn(std::move(args), envp.data(), log);
    }

    // Ends a program started with Spawn and waits for it; pid becomes 0.
    static void End(pid_t& pid)
    {
        if (pid <= 0)
            return;
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
        pid = 0;
    }

private:
    // The display number Xvfb writes once it accepts connections; empty if it does not in time.
    static std::string ReadLine(int fd, int limitMs)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
        std::string line;
        for (;;) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
            pollfd ready{fd, POLLIN, 0};
            char c = 0;
            if (left.count() <= 0 || poll(&ready, 1, static_cast<int>(left.count())) <= 0 || read(fd, &c, 1) != 1)
                return {};
            if (c == '\n')
                return line;
            line += c;
        }
    }

    DaemonLog m_log;         // Xvfb's output
    pid_t m_server = 0;      // Xvfb, 0 when it could not be started or has been stopped
    std::string m_display;   // ":N" of the server
};
