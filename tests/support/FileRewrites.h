#pragma once
// Counts how often a folder's settings file is written: each sync of the store writes a new file
// beside it and renames it over the old one, which inotify reports as one move into the folder.

#include <sys/inotify.h>
#include <unistd.h>

#include <cstring>
#include <string>

class FileRewrites {
public:
    explicit FileRewrites(const std::string& folder) : m_fd(inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
    {
        m_watching = m_fd >= 0 && inotify_add_watch(m_fd, folder.c_str(), IN_MOVED_TO) >= 0;
    }
    ~FileRewrites()
    {
        if (m_fd >= 0)
            close(m_fd);
    }
    bool Watching() const { return m_watching; }

    // The rewrites since the last call.
    int Take()
    {
        int count = 0;
        alignas(inotify_event) char buffer[64 * 1024];
        for (ssize_t got; (got = read(m_fd, buffer, sizeof buffer)) > 0;)
            for (char* at = buffer; at < buffer + got;) {
                const auto* event = reinterpret_cast<const inotify_event*>(at);
                count += event->len > 0 && std::strcmp(event->name, "Vantrel.conf") == 0 ? 1 : 0;
                at += sizeof(inotify_event) + event->len;
            }
        return count;
    }

private:
    int m_fd;
    bool m_watching = false;
};

