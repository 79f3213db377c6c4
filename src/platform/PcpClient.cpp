/*
 * Samples a machine through the Performance Co-Pilot client library. Connect opens a context and
 * resolves the metric names to ids; Fetch then requests all the available ones at once, decodes
 * the values into the sample and a task list, and hands the tasks to the ledger. The ledger may
 * ask back for details of certain pids, answered from the first fetch itself or, later, by
 * FetchDetails with a second request. An error that means a lost connection closes the context,
 * after which Fetch fails until Connect is called again.
 */
#include "platform/PcpClient.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <unordered_map>
#include <utility>

namespace {

// The metrics of one fetch, in the order of their names below.
enum Metric : int {
    kNcpu,
    kIdle,
    kWait,
    kProcessorIdle,
    kProcessorWait,
    kPhysical,
    kAvailable,
    kSwapTotal,
    kSwapFree,
    kAllThreads,
    kClientThreads,
    kPid,
    kTgid,
    kCmd,
    kUserTime,
    kSystemTime,
    kStartTime,
    kResident,
    kHostName,
    kBootTime,
    kArguments,  // these two fetched with the rest only on a connection's first fetch
    kOwner,
    // Sizes the name table, the ids and the value sets, all indexed by these numbers, so a new
    // metric goes above this line and its name in the same place below.
    kMetricCount
};

const char* kMetricNames[kMetricCount] = {
    "hinv.ncpu",
    "kernel.all.cpu.idle",
    "kernel.all.cpu.wait.total",
    "kernel.percpu.cpu.idle",
    "kernel.percpu.cpu.wait.total",
    "mem.physmem",
    "mem.util.available",
    "mem.util.swapTotal",
    "mem.util.swapFree",
    "proc.control.all.threads",
    "proc.control.perclient.threads",
    "proc.psinfo.pid",
    "proc.psinfo.tgid",
    "proc.psinfo.cmd",
    "proc.psinfo.utime",
    "proc.psinfo.stime",
    "proc.psinfo.start_time",
    "proc.psinfo.rss",
    "pmcd.hostname",
    "kernel.all.boottime",
    "proc.psinfo.psargs",
    "proc.id.uid_nm",
};

// The metrics a details fetch asks for: a process's start tells its answer from that of a
// later process under the same pid.
constexpr Metric kDetailMetrics[] = {kArguments, kOwner, kStartTime};

constexpr LONGLONG kUnitsPerSecond = 10'000'000;  // 100-nanosecond units
constexpr LONGLONG kUnitsPerMicrosecond = 10;

// Each value says its own type: 32 bits in place, or a block that names its type. So no
// descriptor has to be looked up before the first fetch, which a slow link would pay for.
int TypeOf(const pmValueSet& set, int i)
{
    if (set.valfmt == PM_VAL_INSITU)
        return PM_TYPE_U32;
    const pmValueBlock* block = set.vlist[i].value.pval;
    // An unknown type is refused by both extractors, so a missing block reads as no value.
    return block ? block->vtype : PM_TYPE_UNKNOWN;
}

// Converts numeric types to unsigned 64 bits. On failure value is left untouched, so a caller's
// default stands.
bool ExtractNumber(const pmValueSet& set, int i, ULONGLONG& value)
{
    const int type = TypeOf(set, i);
    pmAtomValue atom{};
    if (type == PM_TYPE_STRING || type == PM_TYPE_UNKNOWN ||
        pmExtractValue(set.valfmt, &set.vlist[i], type, &atom, PM_TYPE_U64) < 0)
        return false;
    value = atom.ull;
    return true;
}

bool ExtractText(const pmValueSet& set, int i, std::string& text)
{
    pmAtomValue atom{};
    const int type = TypeOf(set, i);
    if (type != PM_TYPE_STRING || pmExtractValue(set.valfmt, &set.vlist[i], type, &atom, PM_TYPE_STRING) < 0)
        return false;
    text = atom.cp ? atom.cp : "";
    // pmExtractValue allocates the string it hands out, and the caller has to free it.
    std::free(atom.cp);
    return true;
}

// Each processor's value, in processor (instance) order.
std::vector<ULONGLONG> PerProcessor(const pmValueSet* set)
{
    std::vector<std::pair<int, ULONGLONG>> values;
    // A null set, an empty one and a negative count, which is the library's error code, all skip
    // the loop.
    for (int i = 0; set && i < set->numval; ++i) {
        ULONGLONG value = 0;
        if (ExtractNumber(*set, i, value))
            values.emplace_back(set->vlist[i].inst, value);
    }
    // Pairs sort by instance first: instances 2, 0, 1 with values 30, 10, 20 come out as 10, 20,
    // 30. Positions are ranks: a processor without a readable value leaves no gap.
    std::sort(values.begin(), values.end());
    std::vector<ULONGLONG> ordered;
    for (const auto& [instance, value] : values)
        ordered.push_back(value);
    return ordered;
}

// The value sets of one fetch, by metric; null for a metric that was not asked for.
struct FetchedValues {
    std::array<const pmValueSet*, kMetricCount> sets{};

    // Needs exactly one value, so a metric with several instances is refused rather than read by
    // its first. On false, value keeps what it had.
    bool Scalar(int metric, ULONGLONG& value) const
    {
        const pmValueSet* set = sets[static_cast<size_t>(metric)];
        return set && set->numval == 1 && ExtractNumber(*set, 0, value);
    }
    bool Text(int metric, std::string& text) const
    {
        const pmValueSet* set = sets[static_cast<size_t>(metric)];
        return set && set->numval == 1 && ExtractText(*set, 0, text);
    }
};

void ReadMachine(const FetchedValues& values, PcpSample& sample)
{
    ULONGLONG processors = 0;
    // The limit of 1,048,576 keeps the cast to int in range; a larger or missing count becomes 0.
    sample.processors = values.Scalar(kNcpu, processors) && processors <= (1u << 20) ? static_cast<int>(processors) : 0;
    ULONGLONG idle = 0;
    ULONGLONG wait = 0;
    values.Scalar(kIdle, idle);
    values.Scalar(kWait, wait);
    // Time spent waiting for input or output counts as idle. A missing metric adds 0.
    sample.idleMs = idle + wait;
    sample.processorIdleMs = PerProcessor(values.sets[kProcessorIdle]);
    const std::vector<ULONGLONG> waits = PerProcessor(values.sets[kProcessorWait]);
    for (size_t i = 0; i < waits.size() && i < sample.processorIdleMs.size(); ++i)
        sample.processorIdleMs[i] += waits[i];
    ULONGLONG physical = 0;
    ULONGLONG available = 0;
    ULONGLONG swapTotal = 0;
    ULONGLONG swapFree = 0;
    // The chain stops at the first missing metric and the figures after it stay 0, so they mean
    // something only when hasMemory is true.
    sample.hasMemory = values.Scalar(kPhysical, physical) && values.Scalar(kAvailable, available) &&
                       values.Scalar(kSwapTotal, swapTotal) && values.Scalar(kSwapFree, swapFree);
    sample.physicalKb = physical;
    // Free memory is capped at the total, so total minus free cannot wrap below zero; swap is
    // treated alike.
    sample.availableKb = std::min(available, physical);
    sample.swapTotalKb = swapTotal;
    sample.swapFreeKb = std::min(swapFree, swapTotal);
    values.Text(kHostName, sample.hostName);
    ULONGLONG boot = 0;
    // A missing, zero or absurdly large boot time leaves the sample's earlier value in place.
    if (values.Scalar(kBootTime, boot) && boot > 0 && boot < (1ull << 40))
        sample.bootTime = static_cast<std::time_t>(boot);
}

// Stores one metric's values into the tasks of the same instances.
template <class Store>
void ReadPerTask(const FetchedValues& values, int metric, const std::unordered_map<int, size_t>& byInstance,
                 std::vector<PcpTask>& tasks, Store store)
{
    // Metrics are joined by instance number, not by position, since their value sets may differ in
    // order or length. Instances without a task are skipped.
    const pmValueSet* set = values.sets[static_cast<size_t>(metric)];
    for (int i = 0; set && i < set->numval; ++i) {
        const auto found = byInstance.find(set->vlist[i].inst);
        if (found != byInstance.end())
            store(*set, i, tasks[found->second]);
    }
}

// False when the agent gave no process at all (absent, or refusing this client).
bool ReadTasks(const FetchedValues& values, std::vector<PcpTask>& tasks, bool& threadMode)
{
    const pmValueSet* pids = values.sets[kPid];
    // Covers a metric that was not requested, an empty answer and a negative error count.
    if (!pids || pids->numval <= 0)
        return false;
    std::unordered_map<int, size_t> byInstance;
    for (int i = 0; i < pids->numval; ++i) {
        ULONGLONG pid = 0;
        if (!ExtractNumber(*pids, i, pid) || pid > 0xFFFFFFFFu)
            continue;
        // The index is taken before the push, so it is the place the new task is about to get.
        byInstance.emplace(pids->vlist[i].inst, tasks.size());
        PcpTask task;
        // The task counts as its own thread group until the tgid metric says otherwise, so without
        // that metric no task looks like a thread.
        task.pid = task.tgid = static_cast<DWORD>(pid);
        tasks.push_back(std::move(task));
    }
    // Wraps a field setter so that it runs only for a readable number; otherwise the task keeps
    // its default.
    const auto number = [](auto field) {
        return [field](const pmValueSet& set, int i, PcpTask& task) {
            ULONGLONG value = 0;
            if (ExtractNumber(set, i, value))
                field(task, value);
        };
    };
    ReadPerTask(values, kTgid, byInstance, tasks,
                number([](PcpTask& t, ULONGLONG v) { t.tgid = v <= 0xFFFFFFFFu ? static_cast<DWORD>(v) : t.pid; }));
    // User and system time add up in one field: 1200 ms and 300 ms add 1500.
    ReadPerTask(values, kUserTime, byInstance, tasks, number([](PcpTask& t, ULONGLONG v) { t.timeMs += v; }));
    ReadPerTask(values, kSystemTime, byInstance, tasks, number([](PcpTask& t, ULONGLONG v) { t.timeMs += v; }));
    ReadPerTask(values, kStartTime, byInstance, tasks, number([](PcpTask& t, ULONGLONG v) { t.startMs = v; }));
    ReadPerTask(values, kResident, byInstance, tasks, number([](PcpTask& t, ULONGLONG v) { t.rssKb = v; }));
    ReadPerTask(values, kCmd, byInstance, tasks,
                [](const pmValueSet& set, int i, PcpTask& task) { ExtractText(set, i, task.name); });
    ULONGLONG allThreads = 0;
    ULONGLONG clientThreads = 0;
    // Either control setting being on is enough. Failing both, a task whose group differs from its
    // pid shows that threads are listed.
    threadMode = (values.Scalar(kAllThreads, allThreads) && allThreads != 0) ||
                 (values.Scalar(kClientThreads, clientThreads) && clientThreads != 0) ||
                 std::any_of(tasks.begin(), tasks.end(), [](const PcpTask& t) { return t.tgid != t.pid; });
    return true;
}

using Answers = std::unordered_map<DWORD, CPcpTaskLedger::Answer>;

// Stores one metric's value of every instance into the answer about that process.
template <class Store> void ReadAnswers(const pmValueSet* set, Answers& answers, Store store)
{
    // Indexing creates the answer on first sight and finds it again for the next metric. A value
    // that cannot be read still leaves an entry, with that field unset.
    for (int i = 0; set && i < set->numval; ++i)
        store(*set, i, answers[static_cast<DWORD>(set->vlist[i].inst)]);
}

// The details of every process the fetch gave them of, by pid (the instance number).
Answers ReadDetails(const FetchedValues& values)
{
    Answers answers;
    // Takes the member to fill as a pointer, so one function serves both arguments and owner.
    const auto text = [](std::optional<std::string> CPcpTaskLedger::Answer::*field) {
        return [field](const pmValueSet& set, int i, CPcpTaskLedger::Answer& answer) {
            std::string value;
            if (ExtractText(set, i, value))
                answer.*field = std::move(value);
        };
    };
    ReadAnswers(values.sets[kArguments], answers, text(&CPcpTaskLedger::Answer::arguments));
    ReadAnswers(values.sets[kOwner], answers, text(&CPcpTaskLedger::Answer::owner));
    ReadAnswers(values.sets[kStartTime], answers, [](const pmValueSet& set, int i, CPcpTaskLedger::Answer& answer) {
        ULONGLONG value = 0;
        if (ExtractNumber(set, i, value))
            answer.startMs = value;
    });
    return answers;
}

// Uses the time stamped on the result, not this machine's clock: 2 s and 500,000 µs give
// 25,000,000 units.
LONGLONG CollectorTime(const pmResult& result)
{
    return static_cast<LONGLONG>(result.timestamp.tv_sec) * kUnitsPerSecond +
           static_cast<LONGLONG>(result.timestamp.tv_usec) * kUnitsPerMicrosecond;
}

}  // namespace

CPcpClient::~CPcpClient() { Close(); }

// May be called repeatedly: -1 marks no context, as 0 is a valid handle.
void CPcpClient::Close()
{
    if (m_context >= 0)
        pmDestroyContext(m_context);
    m_context = -1;
}

int CPcpClient::Connect(const char* target)
{
    Close();
    // What the ledger learnt about one connection's processes must not be applied to the next,
    // whose pids may mean others.
    m_ledger.Reset();
    const int context = pmNewContext(PM_CONTEXT_HOST, target);
    if (context < 0)
        return context;
    m_context = context;
    // One round trip for every name; the descriptors are not needed before the first fetch.
    m_ids.assign(kMetricCount, PM_ID_NULL);
    const int found = pmLookupName(kMetricCount, kMetricNames, m_ids.data());
    // An unknown name is no failure: its id stays PM_ID_NULL and Fetch leaves it out.
    if (found < 0 && found != PM_ERR_NAME) {
        Close();
        return found;
    }
    // Instance domains belong to the connection, so FetchDetails has to look this one up anew.
    m_processDomain = PM_INDOM_NULL;
    m_prefetchArguments = true;
    return 0;
}

// Errors after which the context is given up. Others, such as a refused permission, leave it open
// for the next attempt. System errors arrive as negated errno values.
bool CPcpClient::IsConnectionLost(int error)
{
    return error == PM_ERR_IPC || error == PM_ERR_TIMEOUT || error == PM_ERR_EOF || error == PM_ERR_NOTCONN ||
           error == PM_ERR_NOCONTEXT || error == PM_ERR_RESET || error == -ECONNRESET || error == -EPIPE ||
           error == -ETIMEDOUT || error == -ECONNREFUSED;
}

int CPcpClient::Fetch(PcpSample& sample)
{
    if (m_context < 0)
        return PM_ERR_NOTCONN;
    // The library works on a current context, which another client may have changed since the last
    // call.
    if (pmUseContext(m_context) < 0) {
        Close();
        return PM_ERR_NOCONTEXT;
    }
    // Metrics this machine lacks are left out of the request rather than failing it. The first
    // fetch also brings every process's arguments and owner, so learning the processes of a new
    // connection costs no round trip of its own.
    std::vector<pmID> wanted;
    // Maps a metric to its position in the request, -1 when left out. If only kWait is missing,
    // kProcessorIdle, number 3, sits at position 2.
    std::vector<int> slots(kMetricCount, -1);
    for (int m = 0; m < kMetricCount; ++m) {
        if (m_ids[m] != PM_ID_NULL && ((m != kArguments && m != kOwner) || m_prefetchArguments)) {
            slots[m] = static_cast<int>(wanted.size());
            wanted.push_back(m_ids[m]);
        }
    }
    if (wanted.empty())
        return kPcpNoProcessValues;
    pmResult* result = nullptr;
    const int status = pmFetch(static_cast<int>(wanted.size()), wanted.data(), &result);
    if (status < 0) {
        // The prefetch flag is still set after a failure, so a retry on the same connection asks
        // for the details again.
        if (IsConnectionLost(status))
            Close();
        return status;
    }
    FetchedValues values;
    // Value sets come back in request order, so the slot finds each metric's set.
    for (int m = 0; m < kMetricCount; ++m)
        values.sets[m] = slots[m] >= 0 && slots[m] < result->numpmid ? result->vset[slots[m]] : nullptr;
    sample.collectorTime = CollectorTime(*result);
    ReadMachine(values, sample);
    std::vector<PcpTask> tasks;
    bool threadMode = false;
    sample.hasProcesses = ReadTasks(values, tasks, threadMode);
    const bool usePrefetched = std::exchange(m_prefetchArguments, false);
    Answers prefetched = usePrefetched ? ReadDetails(values) : Answers();
    // The sets in values point into the result, so everything needed must have been copied out by
    // now.
    pmFreeResult(result);
    int detailsStatus = 0;
    m_ledger.Shape(std::move(tasks), threadMode,
                  [&](const std::vector<DWORD>& pids) {
                      // The prefetched answers cover all processes, so the pids asked for need no
                      // look here.
                      if (usePrefetched)
                          return std::move(prefetched);
                      Answers answers;
                      // A failure that keeps the connection leaves the answers empty and does not
                      // fail the whole fetch.
                      detailsStatus = FetchDetails(pids, answers);
                      return answers;
                  },
                  sample);
    // A machine that stopped answering between the two fetches has not answered this one.
    if (!Connected())
        return detailsStatus < 0 ? detailsStatus : PM_ERR_NOTCONN;
    // Even without processes the sample holds the machine's own figures.
    return sample.hasProcesses ? 0 : kPcpNoProcessValues;
}

// Narrows the process instances to these pids for one fetch of their details, then widens them
// to all again, so the next full fetch is unaffected.
int CPcpClient::FetchDetails(const std::vector<DWORD>& pids, Answers& answers)
{
    std::vector<pmID> wanted;
    std::vector<Metric> metrics;
    for (const Metric m : kDetailMetrics) {
        if (m_ids[m] != PM_ID_NULL) {
            wanted.push_back(m_ids[m]);
            metrics.push_back(m);
        }
    }
    // The pid metric's id is needed for its descriptor, which names the process instance domain.
    if (wanted.size() < 2 || m_ids[kPid] == PM_ID_NULL || m_context < 0)
        return PM_ERR_NAME;  // the start alone tells nothing
    if (m_processDomain == PM_INDOM_NULL) {
        pmDesc desc{};
        const int described = pmLookupDesc(m_ids[kPid], &desc);
        if (described < 0) {
            if (IsConnectionLost(described))
                Close();
            return described;
        }
        m_processDomain = desc.indom;
    }
    std::vector<int> instances(pids.begin(), pids.end());
    // Order matters: the first call drops all instances of the domain and the second adds these
    // pids back. Other domains are unaffected. To pmAddProfile a count of zero means every
    // instance.
    pmDelProfile(m_processDomain, 0, nullptr);
    pmAddProfile(m_processDomain, static_cast<int>(instances.size()), instances.data());
    pmResult* result = nullptr;
    const int status = pmFetch(static_cast<int>(wanted.size()), wanted.data(), &result);
    // Done before the status is checked, so a failed fetch also leaves the profile wide.
    pmAddProfile(m_processDomain, 0, nullptr);
    if (status < 0) {
        if (IsConnectionLost(status))
            Close();
        return status;
    }
    FetchedValues values;
    // Both lists were filled together, so n is the metric's position in the request and in the
    // result.
    for (size_t n = 0; n < metrics.size() && n < static_cast<size_t>(result->numpmid); ++n)
        values.sets[metrics[n]] = result->vset[n];
    answers = ReadDetails(values);
    pmFreeResult(result);
    return 0;
}

// Gives a short reason to show for a status from Connect or Fetch; success has none, and codes not
// listed get the library's own text.
std::string CPcpClient::ReasonFor(int error)
{
    switch (error) {
    case 0:
        return {};
    case kPcpNoProcessValues:
        return "no access to processes";
    case -ECONNREFUSED:
        return "connection refused";
    case -EHOSTUNREACH:
    case -ENETUNREACH:
        return "unreachable";
    case PM_ERR_TIMEOUT:
    case -ETIMEDOUT:
        return "not answering";
    case PM_ERR_PERMISSION:
        return "not allowed";
    case PM_ERR_NEEDCLIENTCERT:
    case PM_ERR_TLS:
        return "secure connection failed";
    default: {
        char text[PM_MAXERRMSGLEN];
        // The text is copied into the returned string before the local buffer goes away.
        return pmErrStr_r(error, text, sizeof text);
    }
    }
}
