#pragma once
// The performance data of this machine as its performance tree serves it (platform/Registry.h,
// platform/LocalMachine.h):
// the blocks and value names of platform/ProcPerfSource.h, with the process list's scan taken off
// the caller's thread.
//
// Threads: the requests of the two lists (the Process object alone, which the process list's
// refresh asks for, and the Process and Thread objects of one process, the thread list's) are
// scanned on a thread of the source's own, as a remote machine's fetch is
// (platform/PcpPerfSource.h). Each such Query asks that thread for a new scan of its request and
// answers at once from the newest scan of that request it has finished, so the caller never reads
// /proc for a list (a process of 20,000 threads has as many files to read) and a refresh sees the
// machine as it was at about the previous refresh. The scanning thread scans only when asked: one
// scan per request, and requests that come during a scan make one scan more after it, of the
// last request made. Its kept descriptors and its name cache are its own; it starts with the
// first such request and ends with the source, which waits for a scan in progress.
// Every other request (the threads of every process, the counter names) is scanned on the
// caller's thread by a source of the caller's own.
//
// Times: each block's PerfTime is the moment its scan began (the /proc source's uptime). A block
// served again, because no newer scan has finished, carries the same PerfTime as before, so a
// list keeps its figures for it as for a remote machine's sample served again.
//
// Waiting: a Query of a list waits for the scan it asks for only when there is no finished scan
// of that request to answer from (the first query, the first of another list or process) or after
// RequestFresh (a list shown again after a pause or after the other list: its newest scan is as
// old as that). It waits at most kFreshWithin; then it answers from an older scan if there is
// one, else with ERROR_NOT_READY.
//
// Working sets: ScannedWorkingSet answers from the scan that the last Query of the Process object
// served, for CProcPerfSource::kScannedMemoryFreshMs after serving it, so a refresh's working sets
// come from the same scan as its processor times.
//
// Failures come back as results; a scanning thread that cannot be started gives ERROR_NOT_READY.
// Everything public is for one thread, the caller's.

#include <sys/types.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/ProcPerfSource.h"
#include "platform/RegValueBytes.h"

class CLocalPerfSource {
public:
    static constexpr std::chrono::milliseconds kFreshWithin{2000};

    explicit CLocalPerfSource(std::string procRoot = "/proc");
    ~CLocalPerfSource();
    CLocalPerfSource(const CLocalPerfSource&) = delete;
    CLocalPerfSource& operator=(const CLocalPerfSource&) = delete;

    // Answers as RegQueryValueExA does. A query that gets only the size (null data) or
    // ERROR_MORE_DATA keeps its block: the next query with the same value name is served that
    // block and asks for no new scan.
    LONG Query(const std::string& valueName, BYTE* data, DWORD* cbData);

    // The next Query of the Process object waits for a scan begun after this call.
    void RequestFresh() { m_freshWanted = true; }

    // The working set of the process as the scan the last Query served read it
    // (CProcPerfSource::ScannedWorkingSet's rules); false when that was longer than
    // CProcPerfSource::kScannedMemoryFreshMs ago, or the scan did not see the process.
    bool ScannedWorkingSet(DWORD pid, ULONGLONG& bytes) const;

    // Scans the scanning thread has finished since it started, for waiting on the next one.
    unsigned FinishedScans() const;
    // Whether the newest finished scan is of the last request: no scan runs or waits to run.
    bool ScannedEveryRequest() const;
    // The kernel's identifier of the thread that scanned the block the last Query served; 0
    // before the first.
    pid_t LastScannedBy() const { return m_lastScannedBy; }

private:
    struct Snapshot {
        LONG result = ERROR_SUCCESS;
        std::vector<BYTE> block;
        std::string valueName;  // the request it was scanned for
        std::vector<CProcPerfSource::ScannedMemory> memory;  // ascending pid
        unsigned request = 0;  // the last request made before its scan began
        pid_t scannedBy = 0;
    };

    void Scanning(std::string procRoot);
    static void ScanInto(CProcPerfSource& source, Snapshot& snapshot);
    bool StartScanning();
    std::shared_ptr<const Snapshot> NewestScan(const std::string& valueName);
    LONG QueryOnCaller(const std::string& valueName, BYTE* data, DWORD* cbData);

    const std::string m_root;  // the tree every scan reads
    CProcPerfSource m_callerSource;  // every request but the Process object alone
    std::thread m_thread;            // the scanning thread; joinable while it runs

    mutable std::mutex m_mutex;  // guards the members up to m_newest, shared with that thread
    std::condition_variable m_changed;
    bool m_stop = false;          // the scanning thread ends at its next look
    unsigned m_requested = 0;     // requests made since the scanning thread started
    unsigned m_scanned = 0;       // the last request a scan has begun for
    unsigned m_finished = 0;      // scans finished
    std::string m_wantedName;     // the request the next scan is for
    std::shared_ptr<const Snapshot> m_newest;  // null before the first scan has finished

    bool m_freshWanted = false;
    std::shared_ptr<const Snapshot> m_served;  // what the last Query of the Process object served
    std::chrono::steady_clock::time_point m_servedAt;
    CRetryRule m_retry;  // m_served is kept for a retry
    pid_t m_lastScannedBy = 0;
};
