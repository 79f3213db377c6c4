#include "platform/PcpPerfSource.h"

#include <netdb.h>
#include <pthread.h>
#include <signal.h>

#include <array>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "platform/MachineSpec.h"
#include "platform/PcpClient.h"
#include "platform/PerfTitles.h"
#include "platform/RegValueBytes.h"

namespace {

constexpr ULONGLONG kUnitsPerMs = 10'000;  // 100-nanosecond units
constexpr LONGLONG kUnitsPerSecond = 10'000'000;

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

MachineStatus Answering() { return {MachineState::kAnswering, {}, ERROR_SUCCESS}; }
MachineStatus NotAnswering() { return {MachineState::kNotAnswering, "not answering", ERROR_SEM_TIMEOUT}; }

MachineStatus StatusFor(int error)
{
    switch (error) {
    case 0:
        return Answering();
    case PM_ERR_TIMEOUT:
    case -ETIMEDOUT:
        return NotAnswering();
    case -ECONNREFUSED:
        return {MachineState::kFailed, CPcpClient::ReasonFor(error), ERROR_CONNECTION_REFUSED};
    case kPcpNoProcessValues:
    case PM_ERR_PERMISSION:
        return {MachineState::kFailed, CPcpClient::ReasonFor(error), ERROR_ACCESS_DENIED};
    default:
        return {MachineState::kFailed, CPcpClient::ReasonFor(error), ERROR_BAD_NETPATH};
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
    using Clock = std::chrono::steady_clock;

    // The status as it stands now: a call that has waited too long makes it not answering.
    MachineStatus Current() const
    {
        if (busy && Clock::now() - busySince > kAnswerWithin)
            return NotAnswering();
        return status;
    }

    mutable std::mutex mutex;  // guards everything below
    std::condition_variable wake;
    bool stop = false;         // the source is gone: the thread ends at its next look
    bool fetchWanted = false;  // a query came since the last fetch began
    bool busy = false;         // the thread is inside a libpcp call that may wait
    Clock::time_point busySince;
    MachineStatus status{MachineState::kConnecting, "connecting", ERROR_NOT_READY};
    std::shared_ptr<const PcpSample> newest;  // the newest answer; null before the first
    unsigned answers = 0;                     // answers that have arrived
};

CPcpPerfSource::CPcpPerfSource(const std::string& target) : shared_(std::make_shared<Shared>())
{
    MachineSpec parsed;
    if (!ParseMachineSpec(target, parsed)) {
        shared_->status = {MachineState::kFailed, "bad address", ERROR_INVALID_NETNAME};
        return;
    }
    std::thread(Fetching, shared_, target, parsed.host).detach();
}

CPcpPerfSource::~CPcpPerfSource()
{
    const std::lock_guard lock(shared_->mutex);
    shared_->stop = true;
    shared_->wake.notify_all();
}

void CPcpPerfSource::Fetching(std::shared_ptr<Shared> shared, std::string target, std::string host)
{
    // A pmcd that goes away mid-request must not end the program with SIGPIPE.
    sigset_t pipe;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe, nullptr);

    CPcpClient client;
    std::unique_lock lock(shared->mutex);
    const auto call = [&](auto&& work) {
        shared->busy = true;
        shared->busySince = Shared::Clock::now();
        lock.unlock();
        const int result = work();
        lock.lock();
        shared->busy = false;
        return result;
    };
    while (!shared->stop) {
        if (!client.Connected()) {
            const int connected = call([&] { return HostIsKnown(host) ? client.Connect(target) : -ENOENT; });
            if (connected < 0) {
                shared->status = connected == -ENOENT ? MachineStatus{MachineState::kFailed, "unknown host",
                                                                      ERROR_BAD_NETPATH}
                                                      : StatusFor(connected);
                if (!MayPass(connected))
                    return;
                shared->wake.wait_for(lock, kRetryDelay, [&] { return shared->stop; });
                continue;
            }
        }
        shared->fetchWanted = false;
        auto sample = std::make_shared<PcpSample>();
        const int fetched = call([&] { return client.Fetch(*sample); });
        shared->status = StatusFor(fetched);
        if (fetched == 0 || fetched == kPcpNoProcessValues) {
            shared->newest = std::move(sample);
            ++shared->answers;
        }
        if (client.Connected())
            shared->wake.wait(lock, [&] { return shared->stop || shared->fetchWanted; });
        else
            shared->wake.wait_for(lock, kRetryDelay, [&] { return shared->stop; });
    }
}

std::optional<int> CPcpPerfSource::ProcessorCount() const
{
    const std::lock_guard lock(shared_->mutex);
    if (!shared_->newest || shared_->newest->processors <= 0)
        return std::nullopt;
    return shared_->newest->processors;
}

unsigned CPcpPerfSource::Answers() const
{
    const std::lock_guard lock(shared_->mutex);
    return shared_->answers;
}

MachineStatus CPcpPerfSource::Status() const
{
    const std::lock_guard lock(shared_->mutex);
    return shared_->Current();
}

LONG CPcpPerfSource::Query(const std::string& valueName, BYTE* data, DWORD* cbData)
{
    const bool retry = keepBlock_ && valueName == keptName_;
    keepBlock_ = false;
    if (!retry) {
        CProcPerfSource::Request request;
        if (!CProcPerfSource::ParseRequest(valueName, request))
            return ERROR_FILE_NOT_FOUND;
        std::shared_ptr<const PcpSample> sample;
        MachineStatus status;
        {
            const std::lock_guard lock(shared_->mutex);
            shared_->fetchWanted = true;
            shared_->wake.notify_all();
            status = shared_->Current();
            sample = shared_->newest;
        }
        if (status.state != MachineState::kAnswering || !sample)
            return status.error != ERROR_SUCCESS ? status.error : ERROR_NOT_READY;
        WriteBlock(request, *sample);
    }
    const LONG result = ReturnValueBytes(writer_.Bytes(), data, cbData);
    if (data == nullptr || result == ERROR_MORE_DATA) {
        keepBlock_ = true;
        keptName_ = valueName;
    }
    return result;
}

void CPcpPerfSource::WriteBlock(const CProcPerfSource::Request& request, const PcpSample& sample)
{
    writer_.Begin(0, kUnitsPerSecond);
    writer_.SetSystemTimeToNow();
    if (request.process)
        WriteProcesses(sample);
    if (request.thread)
        WriteThreads(request, sample);
    WriteMemory(sample);
    writer_.Finish();
}

void CPcpPerfSource::WriteProcesses(const PcpSample& sample)
{
    writer_.BeginObject(perf_title::kProcess, kProcessCounters);
    writer_.AddInstance("Idle", 0, 0, std::array<ULONGLONG, 4>{sample.idleMs * kUnitsPerMs, 0, 0, 0});
    for (const PcpTask& process : sample.processes)
        writer_.AddInstance(process.name, 0, 0,
                            std::array<ULONGLONG, 4>{process.timeMs * kUnitsPerMs, process.pid,
                                                     process.startMs * kUnitsPerMs, process.rssKb * 1024});
    writer_.AddInstance("_Total", 0, 0, std::array<ULONGLONG, 4>{TotalUnits(sample), 0, 0, 0});
    writer_.EndObject();
}

// Threads lie in the sample by process, in the processes' order, so one pass gives each its
// process's position.
void CPcpPerfSource::WriteThreads(const CProcPerfSource::Request& request, const PcpSample& sample)
{
    const bool pseudoThreads = !request.oneProcess || request.threadsOf == 0;
    writer_.BeginObject(perf_title::kThread, kThreadCounters);
    if (pseudoThreads) {
        for (size_t n = 0; n < sample.processorIdleMs.size(); ++n)
            writer_.AddInstance("Idle/" + std::to_string(n), perf_title::kProcess, 0,
                                std::array<ULONGLONG, 3>{sample.processorIdleMs[n] * kUnitsPerMs, 0, 0});
    }
    size_t position = 0;  // of the thread's process within sample.processes
    for (const PcpTask& thread : sample.threads) {
        while (position < sample.processes.size() && sample.processes[position].pid != thread.tgid)
            ++position;
        if (position == sample.processes.size())
            break;
        if (!request.oneProcess || request.threadsOf == thread.tgid)
            writer_.AddInstance(thread.name, perf_title::kProcess, static_cast<DWORD>(position + 1),
                                std::array<ULONGLONG, 3>{thread.timeMs * kUnitsPerMs, thread.pid, thread.tgid});
    }
    if (pseudoThreads)
        writer_.AddInstance("_Total", perf_title::kProcess, static_cast<DWORD>(sample.processes.size() + 1),
                            std::array<ULONGLONG, 3>{TotalUnits(sample), 0, 0});
    writer_.EndObject();
}

void CPcpPerfSource::WriteMemory(const PcpSample& sample)
{
    if (!sample.hasMemory)
        return;
    writer_.BeginObject(perf_title::kMemory, kMemoryCounters);
    writer_.AddInstance("_Total", 0, 0,
                        std::array<ULONGLONG, 4>{sample.physicalKb * 1024, sample.availableKb * 1024,
                                                 (sample.physicalKb + sample.swapTotalKb) * 1024,
                                                 (sample.availableKb + sample.swapFreeKb) * 1024});
    writer_.EndObject();
}
