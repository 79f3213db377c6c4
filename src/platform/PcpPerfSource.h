#pragma once
// The performance data of a remote machine, fetched through Performance Co-Pilot (libpcp and the
// machine's pmcd) and served as the same blocks the /proc source builds (platform/PerfFormat.h,
// value names as in platform/ProcPerfSource.h).
//
// Threads: connecting and fetching run on a thread of the source's own, because a silent pmcd
// keeps a libpcp call waiting for seconds. Query, ProcessorCount and Status are for the
// user-interface thread and never wait for the network: each Query asks the fetching thread for a
// new fetch and answers from the newest one that has arrived, so a refresh sees the machine as it
// was at about the previous refresh.
//
// Blocks hold, besides the objects the value name asks for:
// - in the Process object, "Working Set" (8 bytes: proc.psinfo.rss in bytes) after the counters
//   of the /proc source; Idle and _Total carry 0;
// - a "Memory" object with one instance, "_Total": "Physical Bytes", "Available Bytes", "Paging
//   File Bytes" (memory and swap) and "Paging File Free Bytes" (available memory and free swap),
//   each 8 bytes, when the machine gave all four figures.
// The Thread object holds the machine's threads only where its proc agent runs in thread mode;
// otherwise a process has no thread instances (the Idle per-processor threads and _Total are
// there either way).
//
// Status: connecting until the first answer, however long setting up the connection takes;
// answering while answers come; not answering once a fetch (or a connection made again to a
// machine that has answered) has waited longer than kAnswerWithin, libpcp has timed out, the
// connection was lost between a fetch and the one for its arguments, or a connection ran into
// libpcp's connect time-out (which libpcp reports as refused); failed with a reason when a connection is refused, the host is unknown,
// the agent refuses process values or a user name comes without its password ("password
// needed": libpcp is never let ask for it on the terminal). Whenever the status is not
// answering, Query returns the status's error and no block, so the lists turn their rows
// stale; answers coming back make it answering again. A lost or refused connection is tried
// again every kRetryDelay; a refused authentication or a missing password is not.
//
// Each block's PerfTime is the collector's time stamp of the answer it was built from (PerfFreq
// 10,000,000: 100-nanosecond units since 1970), and its SystemTime the same instant, so a block
// built again from the same answer, because no newer one has arrived, carries the same PerfTime
// as the one before.
//
// The host string, with any password, is held in one buffer, wiped when the connection fails for
// good or the source goes (at once, or when a connection being set up has returned). libpcp keeps
// its own copy of the attributes while its context lives.
//
// The destructor tells the fetching thread to stop and does not wait for it: a thread still
// inside libpcp ends by itself when its call returns.

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/MachineStatus.h"
#include "platform/PcpSample.h"
#include "platform/PerfBlockWriter.h"
#include "platform/ProcPerfSource.h"
#include "platform/ProcessDetails.h"

class CPcpPerfSource {
public:
    static constexpr std::chrono::milliseconds kAnswerWithin{3000};
    static constexpr std::chrono::milliseconds kRetryDelay{2000};

    // Starts connecting to the host string (platform/MachineSpec.h), unless it is not
    // one: the status is then failed with "bad address" and nothing is looked up.
    explicit CPcpPerfSource(std::string_view target);
    ~CPcpPerfSource();
    CPcpPerfSource(const CPcpPerfSource&) = delete;
    CPcpPerfSource& operator=(const CPcpPerfSource&) = delete;

    // Answers as RegQueryValueExA does; a query that gets only the size or ERROR_MORE_DATA keeps
    // its block for the retry with the same value name, as the /proc source does.
    LONG Query(const std::string& valueName, BYTE* data, DWORD* cbData);

    // hinv.ncpu of the newest answer; none before the first.
    std::optional<int> ProcessorCount() const;

    // With the host name of the newest answer, once there is one.
    MachineStatus Status() const;

    // Whether this source was made for exactly this host string, password included.
    bool ConnectsWith(std::string_view target) const;

    // Who runs the process with this pid and start (as its block's Elapsed Time gives it: 100 ns
    // units since the machine's boot), what it runs and when it started by the machine's clock
    // (kernel.all.boottime): the parts the machine gave. The owner and command line are learnt
    // once per process (platform/PcpTaskLedger.h) and forgotten when it leaves the answers;
    // those of another process under the same pid never come. nullopt when no part is known.
    std::optional<ProcessDetails> Details(DWORD pid, LONGLONG startTime) const;

    // How many answers have arrived so far, for waiting on the next one.
    unsigned Answers() const;

private:
    struct Shared;

    static void Fetching(std::shared_ptr<Shared> shared, std::string host);
    static void KeepDetails(Shared& shared, PcpSample& sample);
    void WriteBlock(const CProcPerfSource::Request& request, const PcpSample& sample);
    void WriteProcesses(const PcpSample& sample);
    void WriteThreads(const CProcPerfSource::Request& request, const PcpSample& sample);
    void WriteMemory(const PcpSample& sample);

    std::shared_ptr<Shared> m_shared;  // with the fetching thread
    CPerfBlockWriter m_writer;         // the last block built
    CRetryRule m_retry;                // m_writer is kept for a retry
};
