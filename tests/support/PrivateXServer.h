#pragma once
// An X server of the test's own: Xvfb on a display number it picks itself, ended by its id when
// the object goes (or earlier, with Stop, for tests of a server that goes away). Programs the
// test starts on it get its display through Environment().

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

extern char** environ;

class PrivateXServer {
public:
    PrivateXServer()
    {
        int pipeFds[2];
        if (pipe(pipeFds) != 0)
            return;
        const std::string fd = std::to_string(pipeFds[1]);
        server_ = Spawn({"Xvfb", "-displayfd", fd, "-screen", "0", "640x480x24", "-nolisten", "tcp"}, environ);
        close(pipeFds[1]);
        display_ = ":" + ReadLine(pipeFds[0]);
        close(pipeFds[0]);
    }

    ~PrivateXServer() { Stop(); }

    PrivateXServer(const PrivateXServer&) = delete;
    PrivateXServer& operator=(const PrivateXServer&) = delete;

    bool Started() const { return server_ > 0 && display_ != ":"; }
    const std::string& Display() const { return display_; }

    // Ends the server now.
    void Stop() { End(server_); }

    // DISPLAY set to this server, PATH to the system's programs, plus the entries given.
    std::vector<std::string> Environment(std::vector<std::string> more = {}) const
    {
        more.push_back("DISPLAY=" + display_);
        more.push_back("PATH=/usr/bin:/bin");
        return more;
    }

    // Starts a program with the environment given, its output thrown away; 0 when it cannot.
    static pid_t Spawn(std::vector<std::string> args, char** envp)
    {
        std::vector<char*> argv;
        for (std::string& arg : args)
            argv.push_back(arg.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
        pid_t pid = 0;
        const int failed = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp);
        posix_spawn_file_actions_destroy(&actions);
        return failed ? 0 : pid;
    }
    static pid_t Spawn(std::vector<std::string> args, std::vector<std::string> env)
    {
        std::vector<char*> envp;
        for (std::string& entry : env)
            envp.push_back(entry.data());
        envp.push_back(nullptr);
        return Spawn(std::move(args), envp.data());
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
    // The display number Xvfb writes once it accepts connections; empty if it never does.
    static std::string ReadLine(int fd)
    {
        std::string line;
        char c = 0;
        while (read(fd, &c, 1) == 1 && c != '\n')
            line += c;
        return line;
    }

    pid_t server_ = 0;      // Xvfb, 0 when it could not be started or has been stopped
    std::string display_;   // ":N" of the server
};
