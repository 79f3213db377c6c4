#pragma once
// Refreshes counted from outside, by the reads a program makes: every 2 ms the read calls so far
// (syscr of /proc/<pid>/io, all threads together) of each watched process. A burst is a run of
// samples with reads in them that no pause of kQuietMs interrupts; a refresh is a burst of at
// least as many read calls as the machine has processes over two, since any refresh reads at
// least one file of every process (and a kept descriptor read again is a read call too). When a
// burst closes, the process's processor time is read with it, so the time between the closes of
// two refreshes holds exactly the refreshes between them, with their paints.

#include <sys/types.h>

#include <map>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "compare/Children.h"

namespace compare {

struct Burst {
    Clock::time_point start;
    Clock::time_point end;    // its last sample with reads
    Clock::time_point closed;  // kQuietMs later, when the process's processor time was read
    unsigned long long reads = 0;
    double cpuMsAtClose = 0;
};

// What a program did between the closes of two of its refreshes.
struct Stretch {
    int refreshes = 0;
    double cpuMs = 0;
    Clock::time_point from;  // the closes of the first and the last refresh
    Clock::time_point to;
    double MsPerRefresh() const { return refreshes > 0 ? cpuMs / refreshes : 0; }
    double MsPerSecond() const;
};

class ReadBursts {
public:
    static constexpr int kSampleMs = 2;
    static constexpr int kQuietMs = 50;

    ReadBursts();
    ~ReadBursts();
    ReadBursts(const ReadBursts&) = delete;
    ReadBursts& operator=(const ReadBursts&) = delete;

    void Watch(pid_t pid);
    void Forget(pid_t pid);
    // Refreshes (bursts of at least minReads) that closed so far, in order.
    std::vector<Burst> Refreshes(pid_t pid, unsigned long long minReads) const;
    // From the close of the first refresh after from to that of the last one before to.
    std::optional<Stretch> Between(pid_t pid, unsigned long long minReads, Clock::time_point from,
                                   Clock::time_point to) const;

private:
    struct Watched {
        unsigned long long lastReads = 0;
        bool primed = false;
        std::optional<Burst> open;
        Clock::time_point lastActive;
        std::vector<Burst> closed;
    };
    void Run();
    void Sample(pid_t pid, Watched& w, Clock::time_point now);

    mutable std::mutex m_lock;
    std::map<pid_t, Watched> m_watched;
    bool m_stop = false;
    std::thread m_thread;
};

// The read calls a process has made so far; nullopt once it has gone.
std::optional<unsigned long long> ReadCalls(pid_t pid);

}  // namespace compare
