#pragma once
// One of the test helper programs (tests/helpers), started for one test: the constructor returns
// once the helper has written its first line, the destructor closes its standard input, which
// tells it to end, and waits for it.

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

extern char** environ;

class HelperProcess {
public:
    HelperProcess(const std::string& stem, std::vector<std::string> arguments)
    {
        const std::string path = std::string(VANTREL_HELPER_DIR) + "/vt_helper_" + stem;
        int input[2], output[2];
        if (pipe2(input, O_CLOEXEC) != 0)
            return;
        if (pipe2(output, O_CLOEXEC) != 0) {
            close(input[0]), close(input[1]);
            return;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, input[0], 0);
        posix_spawn_file_actions_adddup2(&actions, output[1], 1);
        std::vector<char*> argv{const_cast<char*>(path.c_str())};
        for (std::string& argument : arguments)
            argv.push_back(argument.data());
        argv.push_back(nullptr);
        if (posix_spawn(&pid_, path.c_str(), &actions, nullptr, argv.data(), environ) != 0)
            pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        close(input[0]);
        close(output[1]);
        input_ = input[1];
        for (char c; pid_ > 0 && read(output[0], &c, 1) == 1 && c != '\n';)
            firstLine_ += c;
        close(output[0]);
    }
    ~HelperProcess()
    {
        if (input_ >= 0)
            close(input_);
        if (pid_ > 0)
            waitpid(pid_, nullptr, 0);
    }
    HelperProcess(const HelperProcess&) = delete;
    HelperProcess& operator=(const HelperProcess&) = delete;

    pid_t Pid() const { return pid_; }
    const std::string& FirstLine() const { return firstLine_; }

private:
    pid_t pid_ = -1;
    int input_ = -1;  // the helper's standard input
    std::string firstLine_;
};
