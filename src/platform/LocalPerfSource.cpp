/*
 * Answers performance queries by handing list requests to a lazily started scanning thread and
 * passing other requests to a source used on the caller's thread. Query posts a request name and
 * number under m_mutex; the scanning thread picks up the latest, scans unlocked, and publishes the
 * result as m_newest. The caller then holds that snapshot in m_served, which size-then-data
 * retries and ScannedWorkingSet read without the lock because only the caller's thread touches it.
 */
#include "platform/LocalPerfSource.h"

#include <unistd.h>

#include <algorithm>
#include <new>
#include <system_error>

#include "platform/PerfTitles.h"
#include "platform/RegValueBytes.h"

CLocalPerfSource::CLocalPerfSource(std::string procRoot) : m_root(procRoot), m_callerSource(std::move(procRoot)) {}

CLocalPerfSource::~CLocalPerfSource()
{
    if (!m_thread.joinable())
        return;
    {
        // Setting the flag under the mutex keeps it from falling between the thread's check of its
        // wait condition and its sleep, where the wake-up would be lost.
        const std::lock_guard lock(m_mutex);
        m_stop = true;
        m_changed.notify_all();
    }
    // Joined after the lock is released, since the thread must take the mutex again to see m_stop.
    m_thread.join();
}

bool CLocalPerfSource::StartScanning()
{
    if (m_thread.joinable())
        return true;
    try {
        m_thread = std::thread(&CLocalPerfSource::Scanning, this, m_root);
    } catch (const std::system_error&) {
        return false;
    }
    return true;
}

// Waits for a scan in progress: the thread's source and descriptors go with it.
// The scanning thread: its source lives on its own stack, so nothing else ever touches it.
void CLocalPerfSource::Scanning(std::string procRoot)
{
    CProcPerfSource source(std::move(procRoot));
    const pid_t self = gettid();
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_changed.wait(lock, [this] { return m_stop || m_scanned != m_requested; });
        if (m_stop)
            return;
        // Taking the newest number merges waiting requests: if 5, 6 and 7 arrive during the scan
        // for 4, the next scan is for 7 alone, under the name last stored.
        const unsigned request = m_scanned = m_requested;
        const std::string valueName = m_wantedName;
        // The scan runs unlocked so that callers can post requests and read m_newest meanwhile.
        lock.unlock();
        std::shared_ptr<Snapshot> snapshot;
        try {
            snapshot = std::make_shared<Snapshot>();
            snapshot->valueName = valueName;
            ScanInto(source, *snapshot);
        } catch (const std::bad_alloc&) {
            snapshot.reset();
        }
        lock.lock();
        if (!snapshot)
            continue;  // nothing to show for this request; the next one tries again
        snapshot->request = request;
        snapshot->scannedBy = self;
        m_newest = std::move(snapshot);
        ++m_finished;
        m_changed.notify_all();
    }
}

void CLocalPerfSource::ScanInto(CProcPerfSource& source, Snapshot& snapshot)
{
    DWORD size = 0;
    snapshot.result = source.Query(snapshot.valueName, nullptr, &size);
    // A failed scan is still published, with its error and an empty block, so the waiting caller
    // gets the error instead of a timeout.
    if (snapshot.result != ERROR_SUCCESS)
        return;
    snapshot.block.resize(size);
    snapshot.result = source.Query(snapshot.valueName, snapshot.block.data(), &size);
    snapshot.memory = source.LastScanMemory();
}

// Asks for a new scan and answers from the newest finished one, waiting only when there is none
// of this request or the caller wants one begun from now on. A scan of another request is never
// served: its block holds other objects.
std::shared_ptr<const CLocalPerfSource::Snapshot> CLocalPerfSource::NewestScan(const std::string& valueName)
{
    if (!StartScanning())
        return nullptr;
    std::unique_lock lock(m_mutex);
    m_wantedName = valueName;
    const unsigned request = ++m_requested;
    m_changed.notify_all();
    const auto ofThisRequest = [&] { return m_newest && m_newest->valueName == valueName; };
    // Only one finished snapshot is kept, so alternating between two value names makes each switch
    // wait. The number check matters after RequestFresh: with request 8 just posted, a snapshot
    // numbered 7 began too early.
    if (m_freshWanted || !ofThisRequest())
        m_changed.wait_for(lock, kFreshWithin, [&] { return ofThisRequest() && m_newest->request >= request; });
    m_freshWanted = false;
    return ofThisRequest() ? m_newest : nullptr;
}

LONG CLocalPerfSource::Query(const std::string& valueName, BYTE* data, DWORD* cbData)
{
    if (!m_retry.IsRetry(valueName)) {
        CProcPerfSource::Request request;
        if (!CProcPerfSource::ParseRequest(valueName, request) || !request.process ||
            (request.thread && !request.oneProcess))
            return QueryOnCaller(valueName, data, cbData);
        std::shared_ptr<const Snapshot> newest = NewestScan(valueName);
        if (!newest)
            return ERROR_NOT_READY;
        m_served = std::move(newest);
        m_servedAt = std::chrono::steady_clock::now();
    }
    m_lastScannedBy = m_served->scannedBy;
    // Returning before Serve means an error is never registered with m_retry as a block to serve
    // again.
    if (m_served->result != ERROR_SUCCESS)
        return m_served->result;
    return m_retry.Serve(valueName, m_served->block, data, cbData);
}

LONG CLocalPerfSource::QueryOnCaller(const std::string& valueName, BYTE* data, DWORD* cbData)
{
    m_lastScannedBy = gettid();
    return m_callerSource.Query(valueName, data, cbData);
}

bool CLocalPerfSource::ScannedWorkingSet(DWORD pid, ULONGLONG& bytes) const
{
    const auto freshFor = std::chrono::milliseconds(CProcPerfSource::kScannedMemoryFreshMs);
    if (!m_served || std::chrono::steady_clock::now() - m_servedAt > freshFor)
        return false;
    const auto& memory = m_served->memory;
    // The binary search relies on the scan's entries being in ascending pid order; it finds the
    // first pid not below the wanted one, hence the equality check after it.
    const auto found = std::lower_bound(memory.begin(), memory.end(), pid,
                                        [](const CProcPerfSource::ScannedMemory& m, DWORD id) { return m.pid < id; });
    if (found == memory.end() || found->pid != pid)
        return false;
    bytes = found->bytes;
    return true;
}

unsigned CLocalPerfSource::FinishedScans() const
{
    const std::lock_guard lock(m_mutex);
    return m_finished;
}

bool CLocalPerfSource::ScannedEveryRequest() const
{
    const std::lock_guard lock(m_mutex);
    return m_newest && m_newest->request == m_requested;
}
