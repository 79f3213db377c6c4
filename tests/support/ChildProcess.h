#pragma once
// A helper program the test starts itself: its stdin and stdout are pipes to the test, and it is
// killed and waited for when the fixture goes, so no test leaves a process behind.
//
// A helper started as another user runs from a copy in a folder of its own under /tmp, which
// every user may enter: the build tree may lie where only its owner can (under /root, say).
// StartError() says why a helper did not start (the errno of the failed step), 0 once it runs.

#include <csignal>
#include <cstdlib>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <optional>
#include <poll.h>
#include <string>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "platform/ProcFiles.h"
#include "platform/ProcParsers.h"

class ChildProcess {
public:
    // Starts VANTREL_HELPER_DIR/vt_helper_<stem> with the arguments; with runAs set, under that
    // user and group (the test must be root).
    explicit ChildProcess(const std::string& stem, std::vector<std::string> args = {},
                          std::optional<uid_t> runAs = std::nullopt, std::optional<gid_t> groupAs = std::nullopt)
        : ChildProcess(HelperPath(stem), std::move(args), runAs, groupAs, 0)
    {
    }

    // Starts a program by path.
    ChildProcess(const std::string& program, std::vector<std::string> args, std::optional<uid_t> runAs,
                 std::optional<gid_t> groupAs, int)
    {
        const std::string path = runAs ? ReachableCopy(program) : program;
        int toChild[2];
        int fromChild[2];
        int failure[2];
        if (path.empty() || pipe2(toChild, O_CLOEXEC) != 0 || pipe2(fromChild, O_CLOEXEC) != 0 ||
            pipe2(failure, O_CLOEXEC) != 0) {
            m_startError = errno ? errno : ENOENT;
            return;
        }
        std::vector<char*> argv{const_cast<char*>(path.c_str())};
        for (std::string& arg : args)
            argv.push_back(arg.data());
        argv.push_back(nullptr);
        m_pid = fork();
        if (m_pid == 0) {
            dup2(toChild[0], 0);
            dup2(fromChild[1], 1);
            if ((!groupAs || setgid(*groupAs) == 0) && (!runAs || setuid(*runAs) == 0))
                execv(path.c_str(), argv.data());
            const int error = errno;
            [[maybe_unused]] const ssize_t told = write(failure[1], &error, sizeof error);
            _exit(127);
        }
        close(toChild[0]);
        close(fromChild[1]);
        close(failure[1]);
        m_in = toChild[1];
        m_out = fromChild[0];
        // The pipe closes without a word once execv succeeds.
        if (read(failure[0], &m_startError, sizeof m_startError) != sizeof m_startError)
            m_startError = 0;
        close(failure[0]);
    }

    ~ChildProcess()
    {
        Stop();
        if (m_in >= 0)
            close(m_in);
        if (m_out >= 0)
            close(m_out);
        if (!m_copyDir.empty()) {
            std::error_code ignored;
            std::filesystem::remove_all(m_copyDir, ignored);
        }
    }

    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    static std::string HelperPath(const std::string& stem)
    {
        return std::string(VANTREL_HELPER_DIR) + "/vt_helper_" + stem;
    }

    // A copy of a helper as dir/name, for a path of the test's own (other tests running at the
    // same time start the same helpers) or a name longer than the kernel keeps. Its path, or
    // empty when it cannot be made.
    static std::string CopyOfHelper(const std::string& stem, const std::string& dir, const std::string& name)
    {
        const std::string path = dir + "/" + name;
        std::error_code error;
        std::filesystem::copy_file(HelperPath(stem), path, std::filesystem::copy_options::overwrite_existing, error);
        return error ? std::string() : path;
    }

    pid_t Pid() const { return m_pid > 0 ? m_pid : 0; }
    int StartError() const { return m_startError; }

    bool Send(const std::string& line) const
    {
        const std::string text = line + "\n";
        return write(m_in, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    }

    // The next line the child writes, without its newline; nullopt when it ends first or writes
    // nothing for waitMs (a hung helper must not hang the test run).
    std::optional<std::string> ReadLine(int waitMs = 20000)
    {
        for (;;) {
            const std::size_t newline = m_buffered.find('\n');
            if (newline != std::string::npos) {
                std::string line = m_buffered.substr(0, newline);
                m_buffered.erase(0, newline + 1);
                return line;
            }
            pollfd fd{m_out, POLLIN, 0};
            if (poll(&fd, 1, waitMs) <= 0)
                return std::nullopt;
            char chunk[512];
            const ssize_t got = read(m_out, chunk, sizeof chunk);
            if (got <= 0)
                return std::nullopt;
            m_buffered.append(chunk, static_cast<std::size_t>(got));
        }
    }

    // Kills the child and reaps it; afterwards its identifier names no process of ours.
    void Stop()
    {
        if (m_pid <= 0)
            return;
        kill(m_pid, SIGKILL);
        Reap();
    }

    // Waits for a child that ends by itself (or was killed through other means).
    int Reap()
    {
        int status = 0;
        if (m_pid > 0)
            waitpid(m_pid, &status, 0);
        m_pid = -1;
        return status;
    }

    void Signal(int signal) const
    {
        if (m_pid > 0)
            kill(m_pid, signal);
    }

    // SIGSTOP, then waits (up to 5 s) until the kernel shows the child stopped: a signal is
    // delivered some time after kill returns, later still on a loaded machine.
    bool Freeze() const
    {
        Signal(SIGSTOP);
        for (int attempt = 0; attempt < 500; ++attempt) {
            if (State() == 'T')
                return true;
            usleep(10'000);
        }
        return false;
    }

    // The state letter of /proc/<pid>/stat, or '?'.
    char State() const
    {
        const std::optional<TaskLife> life = Life(m_pid);
        return life ? life->state : '?';
    }

    // The child's start as the Process object counts it, which a row's identity holds.
    LONGLONG StartTime() const { return StartTimeOf(Pid()); }

    // A process's start in 100 ns units since boot; 0 when its stat cannot be read.
    static LONGLONG StartTimeOf(pid_t pid)
    {
        const std::optional<TaskLife> life = Life(pid);
        return life ? static_cast<LONGLONG>(TicksToUnits(life->startTicks, sysconf(_SC_CLK_TCK))) : 0;
    }

    static std::optional<TaskLife> Life(pid_t pid)
    {
        const std::string path = "/proc/" + std::to_string(pid) + "/stat";
        const std::optional<std::string> stat = ReadProcFile(path.c_str(), 4096);
        return stat ? ParseTaskLife(*stat) : std::nullopt;
    }

private:
    // A copy of the program that any user may enter, read and run; empty when it cannot be made.
    std::string ReachableCopy(const std::string& program)
    {
        char dir[] = "/tmp/vt-helper-XXXXXX";
        if (!mkdtemp(dir))
            return {};
        m_copyDir = dir;
        const std::string path = m_copyDir + "/" + std::filesystem::path(program).filename().string();
        std::error_code error;
        std::filesystem::copy_file(program, path, error);
        if (error || chmod(dir, 0755) != 0 || chmod(path.c_str(), 0755) != 0)
            return {};
        return path;
    }

    pid_t m_pid = -1;
    int m_startError = 0;
    std::string m_copyDir;
    int m_in = -1;
    int m_out = -1;
    std::string m_buffered;
};
