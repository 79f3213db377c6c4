#pragma once
// A child process of the test: started with pipes to its stdin and stdout, ended by its id and
// reaped when the object goes, so no test leaves a process behind.

#include <csignal>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

class SpawnedChild {
public:
    explicit SpawnedChild(const std::vector<std::string>& argv)
    {
        int in[2];
        int out[2];
        if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0)
            return;
        // Built before the fork: the child may only make async-signal-safe calls until exec.
        std::vector<char*> args;
        for (const std::string& a : argv)
            args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        pid_ = fork();
        if (pid_ == 0) {
            dup2(in[0], STDIN_FILENO);
            dup2(out[1], STDOUT_FILENO);
            execv(args[0], args.data());
            _exit(127);
        }
        close(in[0]);
        close(out[1]);
        toChild_ = in[1];
        fromChild_ = out[0];
    }
    ~SpawnedChild()
    {
        Kill();
        if (toChild_ >= 0)
            close(toChild_);
        if (fromChild_ >= 0)
            close(fromChild_);
    }
    SpawnedChild(const SpawnedChild&) = delete;
    SpawnedChild& operator=(const SpawnedChild&) = delete;

    pid_t Pid() const { return pid_; }

    // The next line the child writes, waiting at most timeoutMs; empty on time-out or end.
    std::string ReadLine(int timeoutMs = 10000)
    {
        std::string line;
        char c;
        while (true) {
            pollfd p{fromChild_, POLLIN, 0};
            if (poll(&p, 1, timeoutMs) != 1 || read(fromChild_, &c, 1) != 1 || c == '\n')
                return line;
            line += c;
        }
    }

    bool Send(char byte) { return write(toChild_, &byte, 1) == 1; }

    void Kill()
    {
        if (pid_ <= 0)
            return;
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }

private:
    pid_t pid_ = -1;
    int toChild_ = -1;
    int fromChild_ = -1;
};

inline std::string HelperPath(const std::string& stem)
{
    return std::string(VANTREL_HELPER_DIR) + "/vt_helper_" + stem;
}
