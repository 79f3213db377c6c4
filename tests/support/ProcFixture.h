#pragma once
// A small tree laid out like /proc, in a temporary directory removed with the fixture, for the
// cases a live machine cannot show on demand: odd names, huge times, tasks that vanish.

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/WinTypes.h"

struct FixtureThread {
    DWORD tid;
    std::string comm;
    ULONGLONG utime = 0;
    ULONGLONG stime = 0;
};

struct FixtureProcess {
    DWORD pid;
    std::string comm;
    ULONGLONG utime = 0;
    ULONGLONG stime = 0;
    ULONGLONG start = 0;
    std::string cmdline = {};                 // arguments separated by '\0'
    std::vector<FixtureThread> threads = {};  // none: one thread, the process itself
};

class ProcFixture {
public:
    ProcFixture()
    {
        std::string pattern = std::filesystem::temp_directory_path() / "vantrel-proc-XXXXXX";
        m_root = mkdtemp(pattern.data());
        Write("uptime", "0.00 0.00\n");
        Write("stat", "cpu  0 0 0 0 0 0 0 0 0 0\n");
        std::filesystem::create_directories(m_root / "sys");
        Write("self", "not a process");
    }
    ~ProcFixture() { std::filesystem::remove_all(m_root); }
    ProcFixture(const ProcFixture&) = delete;
    ProcFixture& operator=(const ProcFixture&) = delete;

    std::string Root() const { return m_root; }
    std::filesystem::path Path(const std::string& relative) const { return m_root / relative; }

    void Write(const std::string& relative, const std::string& contents) const
    {
        std::filesystem::create_directories((m_root / relative).parent_path());
        std::ofstream(m_root / relative, std::ios::binary) << contents;
    }

    // One "cpuN" line per processor with the given idle and iowait ticks, after the summary line,
    // and the lines that follow them on a real system.
    void SetProcessors(const std::vector<std::pair<ULONGLONG, ULONGLONG>>& idleIowait) const
    {
        std::string text = "cpu  1 2 3 4 5 6 7 8 0 0\n";
        for (size_t i = 0; i < idleIowait.size(); ++i)
            text += "cpu" + std::to_string(i) + " 11 12 13 " + std::to_string(idleIowait[i].first) + ' ' +
                    std::to_string(idleIowait[i].second) + " 16 17 18 0 0\n";
        text += "intr 12345 1 2 3\nctxt 999\nbtime 1700000000\n";
        Write("stat", text);
    }

    void AddProcess(const FixtureProcess& process) const
    {
        const std::string dir = std::to_string(process.pid);
        Write(dir + "/stat", StatLine(process.pid, process.comm, process.utime, process.stime, process.start));
        Write(dir + "/cmdline", process.cmdline);
        std::vector<FixtureThread> threads = process.threads;
        if (threads.empty())
            threads.push_back({process.pid, process.comm, process.utime, process.stime});
        for (const FixtureThread& thread : threads)
            Write(dir + "/task/" + std::to_string(thread.tid) + "/stat",
                  StatLine(thread.tid, thread.comm, thread.utime, thread.stime, process.start));
    }

    // Ticks as the kernel counts them, in the 100-nanosecond units of the performance data.
    static ULONGLONG Units(ULONGLONG ticks) { return ticks * (10'000'000 / sysconf(_SC_CLK_TCK)); }

private:
    // The fields around the ones read hold distinct non-zero values, so reading a neighbour shows.
    static std::string StatLine(DWORD id, const std::string& comm, ULONGLONG utime, ULONGLONG stime,
                                ULONGLONG start)
    {
        return std::to_string(id) + " (" + comm + ") S 1 1 1 0 -1 4194560 101 102 103 104 " +
               std::to_string(utime) + ' ' + std::to_string(stime) + " 777 778 20 -5 1 0 " +
               std::to_string(start) + " 123456789 321 18446744073709551615 1 1 0 0 0 0 0 0 0\n";
    }

    std::filesystem::path m_root;
};
