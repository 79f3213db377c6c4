#pragma once
// Turns the proc agent's raw task values into the processes and threads of a sample, keeping
// what one fetch cannot tell across fetches.
//
// - Names: a process name the kernel cut to 15 characters is completed from its first
//   argument's base name (the first blank-separated word of proc.psinfo.psargs), as the local
//   source completes it. Arguments are asked for once per process lifetime, for all new cut
//   names of a fetch at once; a process the answer says nothing of (no arguments, as a process
//   just starting or ending may show) is asked about again at the next fetches, kArgumentTries
//   times in all. The agent keeps the arguments it first read for a process: one it first saw
//   between fork and exec keeps its parent's, and so its cut name.
// - Thread mode: the agent then reports each thread as an instance, and the process's own
//   instance carries its main thread's times alone. A process's time becomes the sum of its
//   threads' times plus the last times of its threads that have ended since the ledger first saw
//   it, so it never runs backwards when a thread ends.
// Used by one thread at a time (the fetching thread of one connection).

#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/PcpSample.h"

class CPcpTaskLedger {
public:
    // The first arguments (proc.psinfo.psargs) of these processes, by pid; a process missing
    // from the answer keeps its cut name.
    static constexpr unsigned kArgumentTries = 3;

    using ArgumentSource = std::function<std::unordered_map<DWORD, std::string>(const std::vector<DWORD>& pids)>;

    // Fills sample.processes (and, with threadMode, sample.threads) from the fetch's tasks.
    void Shape(std::vector<PcpTask> tasks, bool threadMode, const ArgumentSource& arguments, PcpSample& sample);

    // Forgets everything, as for a new connection.
    void Reset();

private:
    struct CompletedName {
        ULONGLONG startMs;  // with the pid, identifies the process's lifetime
        std::string comm;   // the cut name it was completed from
        std::string name;
        unsigned fetch;       // last fetch that saw it
        unsigned unanswered;  // fetches whose answer gave no arguments for it
    };
    struct ProcessTimes {
        ULONGLONG startMs = 0;
        ULONGLONG endedMs = 0;                          // last times of its threads that ended
        std::unordered_map<DWORD, ULONGLONG> threadMs;  // its live threads' times at the last fetch
        unsigned fetch = 0;
    };

    void CompleteNames(std::vector<PcpTask>& processes, const ArgumentSource& arguments);
    ULONGLONG ProcessTime(const PcpTask& process, const PcpTask* firstThread, const PcpTask* endThread);
    template <class Map> void ForgetUnseen(Map& map);

    unsigned fetch_ = 0;  // counts Shape calls, to age the caches
    std::unordered_map<DWORD, CompletedName> names_;  // by pid, processes with cut names
    std::unordered_map<DWORD, ProcessTimes> times_;   // by pid, thread mode only
};
