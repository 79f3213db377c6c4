#pragma once
// An X server of the test's own with a notification area on it: Xvfb on a display number it
// picks itself, and trayer (an XEmbed tray panel) on that display. Both are ended by their ids
// when the fixture goes. The server is private, so the panel changes no other test's work area.

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

extern char** environ;

class TrayHost {
public:
    TrayHost()
    {
        int pipeFds[2];
        if (pipe(pipeFds) != 0)
            return;
        const std::string fd = std::to_string(pipeFds[1]);
        server_ = Spawn({"Xvfb", "-displayfd", fd, "-screen", "0", "640x480x24", "-nolisten", "tcp"}, environ);
        close(pipeFds[1]);
        display_ = ":" + ReadLine(pipeFds[0]);
        close(pipeFds[0]);
        if (server_ <= 0 || display_ == ":")
            return;
        std::vector<std::string> env = {"DISPLAY=" + display_, "PATH=/usr/bin:/bin"};
        std::vector<char*> envp;
        for (std::string& entry : env)
            envp.push_back(entry.data());
        envp.push_back(nullptr);
        panel_ = Spawn({"trayer", "--edge", "top", "--align", "right", "--widthtype", "pixel", "--width", "200",
                        "--height", "24"},
                       envp.data());
    }

    ~TrayHost()
    {
        Stop(panel_);
        Stop(server_);
    }

    TrayHost(const TrayHost&) = delete;
    TrayHost& operator=(const TrayHost&) = delete;

    bool Started() const { return server_ > 0 && panel_ > 0 && display_ != ":"; }
    const std::string& Display() const { return display_; }

private:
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

    // The display number Xvfb writes once it accepts connections; empty if it never does.
    static std::string ReadLine(int fd)
    {
        std::string line;
        char c = 0;
        while (read(fd, &c, 1) == 1 && c != '\n')
            line += c;
        return line;
    }

    static void Stop(pid_t pid)
    {
        if (pid <= 0)
            return;
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
    }

    pid_t server_ = 0;      // Xvfb, 0 when it could not be started
    pid_t panel_ = 0;       // trayer, 0 when it could not be started
    std::string display_;   // ":N" of the private server
};
