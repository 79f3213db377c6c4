#pragma once
// Counts how often a folder's settings file is written: each sync of the store writes a new file
// beside it and renames it over the old one, which inotify reports as one move into the folder.

#include <sys/inotify.h>
#include <unistd.h>

#include <cstring>
#include <string>

class FileRewrites {
public:
    explicit FileRewrites(const std::string& folder) : fd_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
    {
        watching_ = fd_ >= 0 && inotify_add_watch(fd_, folder.c_str(), IN_MOVED_TO) >= 0;
    }
    ~FileRewrites()
    {
        if (fd_ >= 0)
            close(fd_);
    }
    bool Watching() const { return watching_; }

    // The rewrites since the last call.
    int Take()
    {
        int count = 0;
        alignas(inotify_event) char buffer[64 * 1024];
        for (ssize_t got; (got = read(fd_, buffer, sizeof buffer)) > 0;)
            for (char* at = buffer; at < buffer + got;) {
                const auto* event = reinterpret_cast<const inotify_event*>(at);
                count += event->len > 0 && std::strcmp(event->name, "Vantrel.conf") == 0 ? 1 : 0;
                at += sizeof(inotify_event) + event->len;
            }
        return count;
    }

private:
    int fd_;
    bool watching_ = false;
};

