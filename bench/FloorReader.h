#pragma once
// The floor of a refresh: what reading /proc itself costs, with nothing of the program around it.
// For every process one round reads stat and statm with openat into a stack buffer and parses the
// numbers a refresh needs; with threads it also reads every task's stat; with keepOpen it keeps
// the descriptors between rounds and reads them again at offset 0 (closing those of processes
// that have gone). Shared by the floor program and the side-by-side comparison.

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <unordered_map>
#include <vector>

namespace floor_bench {

struct FloorOptions {
    bool threads = false;
    bool keepOpen = false;
};

// Processor time of the calling thread, in milliseconds.
inline double ThreadCpuMs()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

inline double Median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Decimal entries of a directory, through getdents64 into a stack buffer.
template <class F>
void ForEachNumber(int dirFd, F&& f)
{
    alignas(8) char buffer[32768];
    lseek(dirFd, 0, SEEK_SET);
    for (;;) {
        const long n = syscall(SYS_getdents64, dirFd, buffer, sizeof buffer);
        if (n <= 0)
            return;
        for (long at = 0; at < n;) {
            const auto* entry = reinterpret_cast<const dirent64*>(buffer + at);
            at += entry->d_reclen;
            if (entry->d_name[0] >= '0' && entry->d_name[0] <= '9')
                f(entry->d_name);
        }
    }
}

// Fields 14 and 15 (utime, stime) after the last ')'.
inline unsigned long long ParseStatTime(const char* text)
{
    const char* p = std::strrchr(text, ')');
    if (!p)
        return 0;
    for (int field = 2; field < 13 && *p; ++p)
        field += *p == ' ' ? 1 : 0;
    char* end = nullptr;
    const unsigned long long utime = std::strtoull(p, &end, 10);
    return utime + std::strtoull(end, nullptr, 10);
}

inline unsigned long long ParseResident(const char* text)
{
    char* end = nullptr;
    std::strtoull(text, &end, 10);
    return std::strtoull(end, nullptr, 10);
}

class FloorReader {
public:
    explicit FloorReader(const FloorOptions& o) : o_(o), proc_(open("/proc", O_RDONLY | O_DIRECTORY)) {}
    ~FloorReader()
    {
        for (const auto& [key, fd] : open_)
            if (fd >= 0)
                close(fd);
        close(proc_);
    }
    FloorReader(const FloorReader&) = delete;
    FloorReader& operator=(const FloorReader&) = delete;

    // One round over the machine; tasks gets the processes and threads read. The result is a
    // checksum that keeps the compiler from dropping the parsing.
    unsigned long long Round(size_t& tasks)
    {
        unsigned long long sum = 0;
        tasks = 0;
        ForEachNumber(proc_, [&](const char* pidText) {
            const unsigned pid = static_cast<unsigned>(std::atoi(pidText));
            char path[64];
            char text[1024];
            std::snprintf(path, sizeof path, "%u/stat", pid);
            sum += ParseStatTime(Read(Key(pid, 0, 0), path, text, sizeof text));
            std::snprintf(path, sizeof path, "%u/statm", pid);
            sum += ParseResident(Read(Key(pid, 0, 1), path, text, sizeof text));
            ++tasks;
            if (o_.threads)
                sum += Threads(pid, tasks);
        });
        return sum;
    }

private:
    static unsigned long long Key(unsigned pid, unsigned tid, unsigned kind)
    {
        return (static_cast<unsigned long long>(pid) << 32) | (static_cast<unsigned long long>(tid) << 2) | kind;
    }

    unsigned long long Threads(unsigned pid, size_t& tasks)
    {
        char path[64];
        std::snprintf(path, sizeof path, "%u/task", pid);
        const int task = openat(proc_, path, O_RDONLY | O_DIRECTORY);
        if (task < 0)
            return 0;
        unsigned long long sum = 0;
        ForEachNumber(task, [&](const char* tidText) {
            const unsigned tid = static_cast<unsigned>(std::atoi(tidText));
            char statPath[64];
            char text[1024];
            std::snprintf(statPath, sizeof statPath, "%u/task/%u/stat", pid, tid);
            sum += ParseStatTime(Read(Key(pid, tid, 2), statPath, text, sizeof text));
            ++tasks;
        });
        close(task);
        return sum;
    }

    // The contents of a file under /proc into text; kept descriptors are read again at offset 0,
    // and one whose process has gone is closed and opened again by its path.
    const char* Read(unsigned long long key, const char* path, char* text, size_t size)
    {
        ssize_t n = -1;
        if (o_.keepOpen) {
            auto it = open_.find(key);
            if (it != open_.end()) {
                n = pread(it->second, text, size - 1, 0);
                if (n < 0) {
                    close(it->second);
                    open_.erase(it);
                }
            }
            if (n < 0) {
                const int fd = openat(proc_, path, O_RDONLY);
                n = fd < 0 ? -1 : pread(fd, text, size - 1, 0);
                if (fd >= 0)
                    open_.emplace(key, fd);
            }
        } else {
            const int fd = openat(proc_, path, O_RDONLY);
            n = fd < 0 ? -1 : read(fd, text, size - 1);
            if (fd >= 0)
                close(fd);
        }
        text[n > 0 ? n : 0] = '\0';
        return text;
    }

    FloorOptions o_;
    int proc_;
    std::unordered_map<unsigned long long, int> open_;  // kept descriptors by process, task and file
};

}  // namespace floor_bench
