#pragma once
// Turns the proc agent's raw task values into the processes and threads of a sample, keeping
// what one fetch cannot tell across fetches.
//
// - Details: every process new to the ledger (a new pid, another start under a known pid, or a
//   new name after an exec) is asked about once: its first arguments (proc.psinfo.psargs),
//   owner (proc.id.uid_nm) and start, for all new processes of a fetch at once. An answer
//   whose start is not the process's own is of a later process under the same pid and counts
//   as none. A process the answer gives no arguments for (as a process just starting or ending
//   may show) is asked about again at the next fetches, kArgumentTries times in all. What was
//   learnt goes into the sample's details; the agent's "(name)" for a process without a command
//   line is no command line.
// - Names: a process name the kernel cut to 15 characters is completed from its first
//   argument's base name (the first blank-separated word of the arguments), as the local
//   source completes it. The agent keeps the arguments it first read for a process: one it
//   first saw between fork and exec keeps its parent's, and so its cut name.
// - Thread mode: the agent then reports each thread as an instance, and the process's own
//   instance carries its main thread's times alone. A process's time becomes the sum of its
//   threads' times plus the last times of its threads that have ended since the ledger first saw
//   it, so it never runs backwards when a thread ends.
// Used by one thread at a time (the fetching thread of one connection).

#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/PcpSample.h"

class CPcpTaskLedger {
public:
    static constexpr unsigned kArgumentTries = 3;

    // What the agent answered of one process; each part missing where it gave none.
    struct Answer {
        std::optional<ULONGLONG> startMs;     // proc.psinfo.start_time
        std::optional<std::string> arguments;  // proc.psinfo.psargs
        std::optional<std::string> owner;      // proc.id.uid_nm
    };
    // The answers about these processes, by pid; a process missing from them is not answered.
    using DetailsSource = std::function<std::unordered_map<DWORD, Answer>(const std::vector<DWORD>& pids)>;

    // Fills sample.processes (and, with threadMode, sample.threads) from the fetch's tasks, and
    // sample.details with what it learnt.
    void Shape(std::vector<PcpTask> tasks, bool threadMode, const DetailsSource& details, PcpSample& sample);

    // Forgets everything, as for a new connection.
    void Reset();

private:
    struct KnownProcess {
        ULONGLONG startMs;  // with the pid and comm, identifies the process's lifetime
        std::string comm;   // the name the kernel gives it
        std::string name;   // comm, completed where it was cut
        unsigned fetch;       // last fetch that saw it
        unsigned unanswered;  // fetches whose answer gave no arguments for it
    };
    struct ProcessTimes {
        ULONGLONG startMs = 0;
        ULONGLONG endedMs = 0;                          // last times of its threads that ended
        std::unordered_map<DWORD, ULONGLONG> threadMs;  // its live threads' times at the last fetch
        unsigned fetch = 0;
    };

    void LearnProcesses(PcpSample& sample, const DetailsSource& details);
    bool Learn(DWORD pid, KnownProcess& known, const std::unordered_map<DWORD, Answer>& answers, PcpSample& sample);
    ULONGLONG ProcessTime(const PcpTask& process, const PcpTask* firstThread, const PcpTask* endThread);
    template <class Map> void ForgetUnseen(Map& map);

    unsigned m_fetch = 0;  // counts Shape calls, to age the caches
    std::unordered_map<DWORD, KnownProcess> m_known;  // by pid, every process
    std::unordered_map<DWORD, ProcessTimes> m_times;   // by pid, thread mode only
};
