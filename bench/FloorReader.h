#pragma once
// The floor of a refresh: what reading /proc itself costs, with nothing of the program around it.
// For every process one round reads stat and statm with openat into a stack buffer and parses the
// numbers a refresh needs; with threads it also reads every task's stat; with keepOpen it keeps
// the descriptors between rounds and reads them again at offset 0 (closing those of processes
// that have gone). ThreadFloor is the same for the thread list of one process. Shared by the
// floor program, the benchmarks and the side-by-side comparison.

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <string>
#include <sys/syscall.h>
#include <thread>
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

// Processor time of the whole benchmark process, in milliseconds: the process list's scan runs on
// a thread of the performance source's own, so a refresh costs that thread's time and the
// calling thread's.
inline double ProcessCpuMs()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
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
    explicit FloorReader(const FloorOptions& o) : m_o(o), m_proc(open("/proc", O_RDONLY | O_DIRECTORY)) {}
    ~FloorReader()
    {
        for (const auto& [key, fd] : m_open)
            if (fd >= 0)
                close(fd);
        close(m_proc);
    }
    FloorReader(const FloorReader&) = delete;
    FloorReader& operator=(const FloorReader&) = delete;

    // One round over the machine; tasks gets the processes and threads read. The result is a
    // checksum that keeps the compiler from dropping the parsing.
    unsigned long long Round(size_t& tasks)
    {
        unsigned long long sum = 0;
        tasks = 0;
        ForEachNumber(m_proc, [&](const char* pidText) {
            const unsigned pid = static_cast<unsigned>(std::atoi(pidText));
            char path[64];
            char text[1024];
            std::snprintf(path, sizeof path, "%u/stat", pid);
            sum += ParseStatTime(Read(Key(pid, 0, 0), path, text, sizeof text));
            std::snprintf(path, sizeof path, "%u/statm", pid);
            sum += ParseResident(Read(Key(pid, 0, 1), path, text, sizeof text));
            ++tasks;
            if (m_o.threads)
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
        const int task = openat(m_proc, path, O_RDONLY | O_DIRECTORY);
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
        if (m_o.keepOpen) {
            auto it = m_open.find(key);
            if (it != m_open.end()) {
                n = pread(it->second, text, size - 1, 0);
                if (n < 0) {
                    close(it->second);
                    m_open.erase(it);
                }
            }
            if (n < 0) {
                const int fd = openat(m_proc, path, O_RDONLY);
                n = fd < 0 ? -1 : pread(fd, text, size - 1, 0);
                if (fd >= 0)
                    m_open.emplace(key, fd);
            }
        } else {
            const int fd = openat(m_proc, path, O_RDONLY);
            n = fd < 0 ? -1 : read(fd, text, size - 1);
            if (fd >= 0)
                close(fd);
        }
        text[n > 0 ? n : 0] = '\0';
        return text;
    }

    FloorOptions m_o;
    int m_proc;
    std::unordered_map<unsigned long long, int> m_open;  // kept descriptors by process, task and file
};

// Nine more threads of this process, waiting until the object goes: ten in all.
class TenThreads {
public:
    TenThreads()
    {
        for (int i = 0; i < 9; ++i)
            m_threads.emplace_back([this] {
                std::unique_lock<std::mutex> hold(m_lock);
                m_done.wait(hold, [this] { return m_finished; });
            });
    }
    ~TenThreads()
    {
        {
            std::lock_guard<std::mutex> hold(m_lock);
            m_finished = true;
        }
        m_done.notify_all();
        for (std::thread& t : m_threads)
            t.join();
    }

private:
    std::mutex m_lock;
    std::condition_variable m_done;
    bool m_finished = false;
    std::vector<std::thread> m_threads;
};

// The least a thread list of one process can read: the folder of its threads, each one's stat
// (kept open and read again from the start), the process's own stat and the machine's /proc/stat.
class ThreadFloor {
public:
    ThreadFloor() : m_self(Open("/proc/self/stat")), m_machine(Open("/proc/stat")) {}
    ~ThreadFloor()
    {
        for (const auto& [tid, fd] : m_kept)
            close(fd);
        close(m_self);
        close(m_machine);
    }

    unsigned long long Round()
    {
        unsigned long long sum = Parse(m_self) + Parse(m_machine);
        DIR* task = opendir("/proc/self/task");
        while (dirent* entry = task ? readdir(task) : nullptr) {
            if (entry->d_name[0] < '0' || entry->d_name[0] > '9')
                continue;
            int& fd = m_kept[std::atoi(entry->d_name)];
            if (fd == 0)
                fd = Open(("/proc/self/task/" + std::string(entry->d_name) + "/stat").c_str());
            sum += Parse(fd);
        }
        if (task)
            closedir(task);
        return sum;
    }

private:
    static int Open(const char* path) { return open(path, O_RDONLY | O_CLOEXEC); }
    // The processor times of a stat line (fields 14 and 15), or the first figure of /proc/stat.
    static unsigned long long Parse(int fd)
    {
        char text[4096];
        const ssize_t n = pread(fd, text, sizeof text - 1, 0);
        if (n <= 0)
            return 0;
        text[n] = '\0';
        const char* at = std::strrchr(text, ')');
        if (!at)
            return std::strtoull(text + 4, nullptr, 10);
        for (int field = 2; field < 14 && at; ++field)
            at = std::strchr(at + 1, ' ');
        char* end = nullptr;
        const unsigned long long user = at ? std::strtoull(at, &end, 10) : 0;
        return user + (end ? std::strtoull(end, nullptr, 10) : 0);
    }

    int m_self;
    int m_machine;
    std::map<int, int> m_kept;
};

}  // namespace floor_bench
