#pragma once
// Where a daemon a test starts (Xvfb, trayer, pmcd) writes what it says, so a test whose daemon
// did not come up fails with the daemon's own last words instead of waiting or guessing.

#include <unistd.h>

#include <cstdlib>
#include <deque>
#include <fstream>
#include <string>

class DaemonLog {
public:
    // A new empty file under /tmp, removed when the object goes; Path() is empty if none could be made.
    DaemonLog()
    {
        char path[] = "/tmp/vt-daemon-XXXXXX";
        const int fd = mkstemp(path);
        if (fd >= 0) {
            close(fd);
            m_path = path;
        }
    }
    ~DaemonLog()
    {
        if (!m_path.empty())
            unlink(m_path.c_str());
    }
    DaemonLog(const DaemonLog&) = delete;
    DaemonLog& operator=(const DaemonLog&) = delete;

    const std::string& Path() const { return m_path; }

    // The last lines of a log file, each indented, or a note that it holds nothing.
    static std::string LastLines(const std::string& path, std::size_t count = 15)
    {
        std::ifstream in(path);
        std::deque<std::string> lines;
        for (std::string line; std::getline(in, line);) {
            lines.push_back(line);
            if (lines.size() > count)
                lines.pop_front();
        }
        if (lines.empty())
            return "  (" + path + " is empty or missing)\n";
        std::string text;
        for (const std::string& line : lines)
            text += "  " + line + "\n";
        return text;
    }

private:
    std::string m_path;
};
