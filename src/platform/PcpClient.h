#pragma once
// One libpcp connection to the pmcd of a remote machine, and the fetch that turns its answer
// into a PcpSample.
//
// Call order: Connect, then Fetch as often as wanted; after a failed Fetch that lost the
// connection (Connected() false) Connect again. Every call may wait for the network (libpcp
// gives up on a silent pmcd after its own time-outs), so only a thread of its own may use a
// client; it is never used from two threads.
//
// Results are 0 or libpcp's negative error codes; ReasonFor turns one into the few words the
// status bar shows. Nothing is thrown or logged.

#include <string>
#include <unordered_map>
#include <vector>

#include <pcp/pmapi.h>

#include "platform/PcpSample.h"
#include "platform/PcpTaskLedger.h"

// Not one of libpcp's codes: the proc agent answered without a single process value.
constexpr int kPcpNoProcessValues = -0x7ffffff0;

class CPcpClient {
public:
    CPcpClient() = default;
    ~CPcpClient();
    CPcpClient(const CPcpClient&) = delete;
    CPcpClient& operator=(const CPcpClient&) = delete;

    // Opens a context for the host string and looks up every metric's name, in one round trip
    // after libpcp's own handshake. A later Connect first closes the context it replaces.
    // The host string (it may hold a password) is not kept here.
    int Connect(const char* target);
    bool Connected() const { return m_context >= 0; }

    // One fetch of every metric, plus, for processes new to the connection, one of their details
    // (except on a connection's first fetch, which brings them all; platform/PcpTaskLedger.h). The sample
    // carries the collector's time stamp of the fetch. An error that ends the connection
    // closes the context.
    int Fetch(PcpSample& sample);

    static std::string ReasonFor(int error);

private:
    void Close();
    int FetchDetails(const std::vector<DWORD>& pids, std::unordered_map<DWORD, CPcpTaskLedger::Answer>& answers);
    static bool IsConnectionLost(int error);

    int m_context = -1;           // libpcp context handle, -1 when not connected
    std::vector<pmID> m_ids;      // the metrics in the order of the metric table; PM_ID_NULL if absent
    pmInDom m_processDomain = PM_INDOM_NULL;  // looked up when first needed
    bool m_prefetchArguments = false;         // the next fetch is a connection's first
    CPcpTaskLedger m_ledger;
};
