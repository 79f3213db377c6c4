#include "platform/PcpPerfSource.h"

#include <netdb.h>
#include <pthread.h>
#include <signal.h>

#include <algorithm>
#include <array>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <unordered_map>

#include "platform/MachineSpec.h"
#include "platform/PcpClient.h"
#include "platform/PerfTitles.h"
#include "platform/RegValueBytes.h"
#include "platform/SecretText.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr ULONGLONG kUnitsPerMs = 10'000;  // 100-nanosecond units
constexpr LONGLONG kUnitsPerSecond = 10'000'000;
constexpr double kLibpcpConnectSeconds = 5.0;  // PMCD_CONNECT_TIMEOUT's default

constexpr PerfCounterSpec kProcessCounters[] = {
    {perf_title::kProcessorTime, PERF_100NSEC_TIMER, 8},
    {perf_title::kIdProcess, PERF_COUNTER_RAWCOUNT, 4},
    {perf_title::kElapsedTime, PERF_ELAPSED_TIME, 8},
    {perf_title::kWorkingSet, PERF_COUNTER_LARGE_RAWCOUNT, 8},
};
constexpr PerfCounterSpec kThreadCounters[] = {
    {perf_title::kProcessorTime, PERF_100NSEC_TIMER, 8},
    {perf_title::kIdThread, PERF_COUNTER_RAWCOUNT, 4},
    {perf_title::kIdProcess, PERF_COUNTER_RAWCOUNT, 4},
};
constexpr PerfCounterSpec kMemoryCounters[] = {
    {perf_title::kPhysicalBytes, PERF_COUNTER_LARGE_RAWCOUNT, 8},
    {perf_title::kAvailableBytes, PERF_COUNTER_LARGE_RAWCOUNT, 8},
    {perf_title::kPagingFileBytes, PERF_COUNTER_LARGE_RAWCOUNT, 8},
    {perf_title::kPagingFileFreeBytes, PERF_COUNTER_LARGE_RAWCOUNT, 8},
};

// Idle and every process: the _Total instances of both objects.
ULONGLONG TotalUnits(const PcpSample& sample)
{
    ULONGLONG total = sample.idleMs;
    for (const PcpTask& process : sample.processes)
        total += process.timeMs;
    return total * kUnitsPerMs;
}

MachineStatus StatusOf(MachineState state, std::string reason, LONG error)
{
    MachineStatus status;
    status.state = state;
    status.reason = std::move(reason);
    status.error = error;
    return status;
}

MachineStatus Answering() { return StatusOf(MachineState::kAnswering, {}, ERROR_SUCCESS); }
MachineStatus NotAnswering() { return StatusOf(MachineState::kNotAnswering, "not answering", ERROR_SEM_TIMEOUT); }

MachineStatus StatusFor(int error)
{
    switch (error) {
    case 0:
        return Answering();
    case PM_ERR_TIMEOUT:
    case -ETIMEDOUT:
        return NotAnswering();
    case -ECONNREFUSED:
        return StatusOf(MachineState::kFailed, CPcpClient::ReasonFor(error), ERROR_CONNECTION_REFUSED);
    case kPcpNoProcessValues:
    case PM_ERR_PERMISSION:
        return StatusOf(MachineState::kFailed, CPcpClient::ReasonFor(error), ERROR_ACCESS_DENIED);
    default:
        return StatusOf(MachineState::kFailed, CPcpClient::ReasonFor(error), ERROR_BAD_NETPATH);
    }
}

// Errors that may pass by themselves: the machine is tried again after them. Any other failure
// (authentication refused, a secure connection the library cannot make) stays until the user
// connects afresh, so a wrong password is not offered again and again.
bool MayPass(int error)
{
    return error == -ECONNREFUSED || error == -ETIMEDOUT || error == -EHOSTUNREACH || error == -ENETUNREACH ||
           error == -ECONNRESET || error == -ENOENT || error == PM_ERR_TIMEOUT || error == PM_ERR_IPC ||
           error == PM_ERR_EOF || error == PM_ERR_NOTCONN || error == PM_ERR_RESET;
}

// libpcp gives up on a connection its peer never accepts after PMCD_CONNECT_TIMEOUT seconds and
// then reports it as refused; a refusal that took that long is a machine that did not answer.
bool RanIntoConnectTimeOut(int error, Clock::duration waited)
{
    const char* configured = std::getenv("PMCD_CONNECT_TIMEOUT");
    const double seconds = configured ? std::strtod(configured, nullptr) : 0.0;
    const auto limit = std::chrono::duration<double>(seconds > 0.0 ? seconds : kLibpcpConnectSeconds);
    return error == -ECONNREFUSED && waited >= limit * 0.9;
}

// libpcp asks for a missing user name or password on the terminal the program was started from
// unless PCP_CONSOLE is "none"; this program never lets it. Set before the first fetching thread
// starts, so no thread of ours reads the environment meanwhile.
void KeepLibpcpOffTheTerminal()
{
    static std::once_flag once;
    std::call_once(once, [] { setenv("PCP_CONSOLE", "none", 1); });
}

// Whether the host has an address; only a name that cannot be found at all counts as unknown.
bool HostIsKnown(const std::string& host)
{
    addrinfo hints{};
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    const int result = getaddrinfo(host.c_str(), nullptr, &hints, &found);
    if (found)
        freeaddrinfo(found);
    return result != EAI_NONAME && result != EAI_NODATA && result != EAI_FAIL && result != EAI_AGAIN;
}

}  // namespace

struct CPcpPerfSource::Shared {
    // The status as it stands now: a fetch that has waited too long makes it not answering, and
    // so does a connection made again to a machine that answered before. The first connection
    // keeps the status it had ("connecting"), however slow setting it up is.
    MachineStatus Current() const
    {
        if (busy && (!connecting || answers > 0) && Clock::now() - busySince > kAnswerWithin)
            return NotAnswering();
        return status;
    }

    mutable std::mutex mutex;  // guards everything below
    std::condition_variable wake;
    bool stop = false;         // the source is gone: the thread ends at its next look
    bool fetchWanted = false;  // a query came since the last fetch began
    bool busy = false;         // the thread is inside a libpcp call that may wait
    bool connecting = false;   // that call sets up the connection, reading target
    Clock::time_point busySince;
    CSecretText target;        // the host string, password included; wiped when no longer needed
    MachineStatus status = StatusOf(MachineState::kConnecting, "connecting", ERROR_NOT_READY);
    std::shared_ptr<const PcpSample> newest;  // the newest answer; null before the first
    unsigned answers = 0;                     // answers that have arrived
    std::unordered_map<DWORD, PcpDetails> details;  // by pid, of the newest answer's processes
};

// Takes in the details the answer brought and forgets those of processes it no longer holds, or
// whose pid another lifetime now holds.
void CPcpPerfSource::KeepDetails(Shared& shared, PcpSample& sample)
{
    for (PcpDetails& learnt : sample.details)
        shared.details.insert_or_assign(learnt.pid, std::move(learnt));
    sample.details.clear();
    const std::vector<PcpTask>& processes = sample.processes;  // ascending pid
    std::erase_if(shared.details, [&](const auto& entry) {
        const auto found = std::lower_bound(processes.begin(), processes.end(), entry.first,
                                            [](const PcpTask& task, DWORD pid) { return task.pid < pid; });
        return found == processes.end() || found->pid != entry.first || found->startMs != entry.second.startMs;
    });
}

CPcpPerfSource::CPcpPerfSource(std::string_view target) : m_shared(std::make_shared<Shared>())
{
    MachineSpec parsed;
    if (!ParseMachineSpec(target, parsed)) {
        m_shared->status = StatusOf(MachineState::kFailed, "bad address", ERROR_INVALID_NETNAME);
        return;
    }
    if (parsed.hasUser && !parsed.hasPassword && !parsed.needsNoPassword) {
        m_shared->status = StatusOf(MachineState::kFailed, "password needed", ERROR_ACCESS_DENIED);
        return;
    }
    KeepLibpcpOffTheTerminal();
    m_shared->target = CSecretText(target);
    std::thread(Fetching, m_shared, parsed.host).detach();
}

CPcpPerfSource::~CPcpPerfSource()
{
    const std::lock_guard lock(m_shared->mutex);
    m_shared->stop = true;
    if (!m_shared->connecting)
        m_shared->target.Wipe();
    m_shared->wake.notify_all();
}

bool CPcpPerfSource::ConnectsWith(std::string_view target) const
{
    const std::lock_guard lock(m_shared->mutex);
    return !m_shared->target.Empty() && m_shared->target.Equals(target);
}

void CPcpPerfSource::Fetching(std::shared_ptr<Shared> shared, std::string host)
{
    // A pmcd that goes away mid-request must not end the program with SIGPIPE.
    sigset_t pipe;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe, nullptr);

    CPcpClient client;
    std::unique_lock lock(shared->mutex);
    const auto call = [&](bool connecting, auto&& work) {
        shared->busy = true;
        shared->connecting = connecting;
        shared->busySince = Clock::now();
        lock.unlock();
        const int result = work();
        lock.lock();
        shared->busy = shared->connecting = false;
        return result;
    };
    while (!shared->stop) {
        if (!client.Connected()) {
            const auto began = Clock::now();
            int connected = call(true, [&] {
                return HostIsKnown(host) ? client.Connect(shared->target.CStr()) : -ENOENT;
            });
            if (RanIntoConnectTimeOut(connected, Clock::now() - began))
                connected = PM_ERR_TIMEOUT;
            if (connected < 0) {
                shared->status = connected == -ENOENT
                                     ? StatusOf(MachineState::kFailed, "unknown host", ERROR_BAD_NETPATH)
                                     : StatusFor(connected);
                if (!MayPass(connected))
                    break;
                shared->wake.wait_for(lock, kRetryDelay, [&] { return shared->stop; });
                continue;
            }
        }
        shared->fetchWanted = false;
        auto sample = std::make_shared<PcpSample>();
        const int fetched = call(false, [&] { return client.Fetch(*sample); });
        shared->status = StatusFor(fetched);
        if (fetched == 0 || fetched == kPcpNoProcessValues) {
            KeepDetails(*shared, *sample);
            shared->newest = std::move(sample);
            ++shared->answers;
        }
        if (client.Connected())
            shared->wake.wait(lock, [&] { return shared->stop || shared->fetchWanted; });
        else
            shared->wake.wait_for(lock, kRetryDelay, [&] { return shared->stop; });
    }
    // The connection has ended or failed for good: its password is of no more use.
    shared->target.Wipe();
}

std::optional<int> CPcpPerfSource::ProcessorCount() const
{
    const std::lock_guard lock(m_shared->mutex);
    if (!m_shared->newest || m_shared->newest->processors <= 0)
        return std::nullopt;
    return m_shared->newest->processors;
}

unsigned CPcpPerfSource::Answers() const
{
    const std::lock_guard lock(m_shared->mutex);
    return m_shared->answers;
}

MachineStatus CPcpPerfSource::Status() const
{
    const std::lock_guard lock(m_shared->mutex);
    MachineStatus status = m_shared->Current();
    if (m_shared->newest)
        status.hostName = m_shared->newest->hostName;
    return status;
}

std::optional<ProcessDetails> CPcpPerfSource::Details(DWORD pid, LONGLONG startTime) const
{
    const std::lock_guard lock(m_shared->mutex);
    if (!m_shared->newest)
        return std::nullopt;
    ProcessDetails shown;
    const auto found = m_shared->details.find(pid);
    if (found != m_shared->details.end() &&
        static_cast<LONGLONG>(found->second.startMs * kUnitsPerMs) == startTime) {
        shown.owner = found->second.owner;
        shown.commandLine = found->second.commandLine;
    }
    if (startTime > 0 && m_shared->newest->bootTime)
        shown.started = *m_shared->newest->bootTime + static_cast<std::time_t>(startTime / kUnitsPerSecond);
    if (shown.owner.empty() && shown.commandLine.empty() && !shown.started)
        return std::nullopt;
    return shown;
}

LONG CPcpPerfSource::Query(const std::string& valueName, BYTE* data, DWORD* cbData)
{
    if (!m_retry.IsRetry(valueName)) {
        CProcPerfSource::Request request;
        if (!CProcPerfSource::ParseRequest(valueName, request))
            return ERROR_FILE_NOT_FOUND;
        std::shared_ptr<const PcpSample> sample;
        MachineStatus status;
        {
            const std::lock_guard lock(m_shared->mutex);
            m_shared->fetchWanted = true;
            m_shared->wake.notify_all();
            status = m_shared->Current();
            sample = m_shared->newest;
        }
        if (status.state != MachineState::kAnswering || !sample)
            return status.error != ERROR_SUCCESS ? status.error : ERROR_NOT_READY;
        WriteBlock(request, *sample);
    }
    return m_retry.Serve(valueName, m_writer.Bytes(), data, cbData);
}

void CPcpPerfSource::WriteBlock(const CProcPerfSource::Request& request, const PcpSample& sample)
{
    // The answer's own time throughout, so a block built again from it is the same block.
    m_writer.Begin(sample.collectorTime, kUnitsPerSecond);
    m_writer.SetSystemTimeAt(timespec{static_cast<time_t>(sample.collectorTime / kUnitsPerSecond),
                                     static_cast<long>(sample.collectorTime % kUnitsPerSecond * 100)});
    if (request.process)
        WriteProcesses(sample);
    if (request.thread)
        WriteThreads(request, sample);
    WriteMemory(sample);
    m_writer.Finish();
}

void CPcpPerfSource::WriteProcesses(const PcpSample& sample)
{
    m_writer.BeginObject(perf_title::kProcess, kProcessCounters);
    m_writer.AddInstance("Idle", 0, 0, std::array<ULONGLONG, 4>{sample.idleMs * kUnitsPerMs, 0, 0, 0});
    for (const PcpTask& process : sample.processes)
        m_writer.AddInstance(process.name, 0, 0,
                            std::array<ULONGLONG, 4>{process.timeMs * kUnitsPerMs, process.pid,
                                                     process.startMs * kUnitsPerMs, process.rssKb * 1024});
    m_writer.AddInstance("_Total", 0, 0, std::array<ULONGLONG, 4>{TotalUnits(sample), 0, 0, 0});
    m_writer.EndObject();
}

// Threads lie in the sample by process, in the processes' order, so one pass gives each its
// process's position.
void CPcpPerfSource::WriteThreads(const CProcPerfSource::Request& request, const PcpSample& sample)
{
    const bool pseudoThreads = !request.oneProcess || request.threadsOf == 0;
    m_writer.BeginObject(perf_title::kThread, kThreadCounters);
    if (pseudoThreads) {
        for (size_t n = 0; n < sample.processorIdleMs.size(); ++n)
            m_writer.AddInstance("Idle/" + std::to_string(n), perf_title::kProcess, 0,
                                std::array<ULONGLONG, 3>{sample.processorIdleMs[n] * kUnitsPerMs, 0, 0});
    }
    size_t position = 0;  // of the thread's process within sample.processes
    for (const PcpTask& thread : sample.threads) {
        while (position < sample.processes.size() && sample.processes[position].pid != thread.tgid)
            ++position;
        if (position == sample.processes.size())
            break;
        if (!request.oneProcess || request.threadsOf == thread.tgid)
            m_writer.AddInstance(thread.name, perf_title::kProcess, static_cast<DWORD>(position + 1),
                                std::array<ULONGLONG, 3>{thread.timeMs * kUnitsPerMs, thread.pid, thread.tgid});
    }
    if (pseudoThreads)
        m_writer.AddInstance("_Total", perf_title::kProcess, static_cast<DWORD>(sample.processes.size() + 1),
                            std::array<ULONGLONG, 3>{TotalUnits(sample), 0, 0});
    m_writer.EndObject();
}

void CPcpPerfSource::WriteMemory(const PcpSample& sample)
{
    if (!sample.hasMemory)
        return;
    m_writer.BeginObject(perf_title::kMemory, kMemoryCounters);
    m_writer.AddInstance("_Total", 0, 0,
                        std::array<ULONGLONG, 4>{sample.physicalKb * 1024, sample.availableKb * 1024,
                                                 (sample.physicalKb + sample.swapTotalKb) * 1024,
                                                 (sample.availableKb + sample.swapFreeKb) * 1024});
    m_writer.EndObject();
}
