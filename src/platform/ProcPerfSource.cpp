#include "platform/ProcPerfSource.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/magic.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <limits>
#include <array>
#include <cerrno>
#include <charconv>
#include <ctime>

#include "platform/PerfTitles.h"
#include "platform/ProcParsers.h"
#include "platform/RegValueBytes.h"

namespace {

constexpr LONGLONG kUnitsPerSecond = 10'000'000;  // 100-nanosecond units
constexpr size_t kKernelNameCut = 15;              // longest name the kernel keeps for a task

constexpr PerfCounterSpec kProcessCounters[] = {
    {perf_title::kProcessorTime, PERF_100NSEC_TIMER, 8},
    {perf_title::kIdProcess, PERF_COUNTER_RAWCOUNT, 4},
    {perf_title::kElapsedTime, PERF_ELAPSED_TIME, 8},
};
constexpr PerfCounterSpec kThreadCounters[] = {
    {perf_title::kProcessorTime, PERF_100NSEC_TIMER, 8},
    {perf_title::kIdThread, PERF_COUNTER_RAWCOUNT, 4},
    {perf_title::kIdProcess, PERF_COUNTER_RAWCOUNT, 4},
};

bool ParseDecimal(std::string_view text, ULONGLONG& value)
{
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size() && !text.empty();
}

bool ParseId(std::string_view text, DWORD& id)
{
    ULONGLONG value = 0;
    if (!ParseDecimal(text, value) || value > 0xFFFFFFFFu)
        return false;
    id = static_cast<DWORD>(value);
    return true;
}

// Splits off the next blank-separated field of text.
std::string_view NextField(std::string_view& text)
{
    const size_t start = text.find_first_not_of(' ');
    if (start == std::string_view::npos) {
        text = {};
        return {};
    }
    text.remove_prefix(start);
    const size_t end = std::min(text.find(' '), text.size());
    const std::string_view field = text.substr(0, end);
    text.remove_prefix(end);
    return field;
}

// Reads the start of a file into buffer (at most size bytes). Returns the bytes read, or -1 when
// the file cannot be opened or read, which for /proc means the task has gone.
ssize_t ReadFileAt(CProcDescriptors& opener, int dirFd, const char* path, char* buffer, size_t size)
{
    const int fd = opener.Open(dirFd, path);
    if (fd < 0)
        return -1;
    size_t used = 0;
    while (used < size) {
        const ssize_t n = read(fd, buffer + used, size - used);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            close(fd);
            return -1;
        }
        if (n == 0)
            break;
        used += static_cast<size_t>(n);
    }
    close(fd);
    return static_cast<ssize_t>(used);
}

// "<id>/<leaf>", formatted without allocating.
struct IdPath {
    IdPath(DWORD id, const char* leaf)
    {
        char* end = std::to_chars(text, text + 16, id).ptr;
        *end++ = '/';
        for (const char* c = leaf; *c != '\0' && end < text + sizeof text - 1; ++c)
            *end++ = *c;
        *end = '\0';
    }
    char text[32];
};

// Calls onId for every entry of the directory whose name is a task identifier.
template <typename OnId> void ForEachIdEntry(int dirFd, OnId onId)
{
    if (lseek(dirFd, 0, SEEK_SET) < 0)
        return;
    alignas(8) char buffer[8192];
    for (;;) {
        const ssize_t n = getdents64(dirFd, buffer, sizeof buffer);
        if (n <= 0)
            return;
        for (ssize_t at = 0; at < n;) {
            const auto* entry = reinterpret_cast<const struct dirent64*>(buffer + at);
            DWORD id = 0;
            if (ParseId(entry->d_name, id))
                onId(id);
            at += entry->d_reclen;
        }
    }
}

// The clock /proc/uptime shows, to the nanosecond instead of its hundredths: a share measured
// over a quarter of a second is then off by the processor times' own ticks alone.
LONGLONG BootTime()
{
    timespec now{};
    clock_gettime(CLOCK_BOOTTIME, &now);
    return static_cast<LONGLONG>(now.tv_sec) * kUnitsPerSecond + now.tv_nsec / 100;
}

LONGLONG MonotonicMs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<LONGLONG>(now.tv_sec) * 1000 + now.tv_nsec / 1'000'000;
}

}  // namespace

CProcPerfSource::CProcPerfSource(std::string procRoot, TreeReading reading)
    : m_root(std::move(procRoot)),
      m_reading(reading),
      m_ticksPerSecond(std::max(1L, sysconf(_SC_CLK_TCK))),
      m_pageSize(static_cast<ULONGLONG>(std::max(1L, sysconf(_SC_PAGESIZE))))
{
}

CProcPerfSource::~CProcPerfSource()
{
    CloseMachineStat();
    if (m_rootFd >= 0)
        close(m_rootFd);
}

void CProcPerfSource::CloseMachineStat()
{
    if (m_statFd >= 0)
        close(m_statFd);
    m_statFd = -1;
}

// The machine's stat never goes away on procfs: it stays open and is read again from the start.
// A tree of ordinary files opens it by its name for each read, unless it is read kLikeProcfs.
// One read gives the whole file when it fits the buffer (procfs makes it at once, so a second
// read at the end would make the whole text again only to find nothing more); a full buffer
// means the caller needs a larger one.
ssize_t CProcPerfSource::ReadMachineStat(char* buffer, size_t size)
{
    if (!m_keeping)
        return ReadFileAt(m_descriptors, m_rootFd, "stat", buffer, size);
    if (m_statFd < 0)
        m_statFd = m_descriptors.Open(m_rootFd, "stat");
    if (m_statFd < 0)
        return -1;
    ssize_t n = 0;
    do
        n = pread(m_statFd, buffer, size, 0);
    while (n < 0 && errno == EINTR);
    if (n < 0)
        CloseMachineStat();
    return n;
}

bool CProcPerfSource::OpenRoot()
{
    if (m_rootFd >= 0)
        return true;
    m_rootFd = open(m_root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    struct statfs fs {};
    m_procfs = m_rootFd >= 0 && fstatfs(m_rootFd, &fs) == 0 && fs.f_type == PROC_SUPER_MAGIC;
    m_keeping = m_rootFd >= 0 && (m_procfs || m_reading == TreeReading::kLikeProcfs);
    m_descriptors.SetKeeping(m_keeping);
    m_threadDescriptors.SetKeeping(m_keeping);
    m_processDescriptors.SetKeeping(m_keeping);
    return m_rootFd >= 0;
}

bool CProcPerfSource::ParseRequest(std::string_view valueName, Request& request)
{
    bool afterThread = false;
    bool any = false;
    for (std::string_view field = NextField(valueName); !field.empty(); field = NextField(valueName)) {
        DWORD index = 0;
        if (!ParseId(field, index)) {
            ULONGLONG tooLarge = 0;
            if (!ParseDecimal(field, tooLarge))
                return false;  // not a list of indexes; an index too large for 32 bits names nothing
            afterThread = false;
            any = true;
            continue;
        }
        any = true;
        if (afterThread) {
            request.oneProcess = true;
            request.threadsOf = index;
            afterThread = false;
            continue;
        }
        request.process = request.process || index == perf_title::kProcess;
        afterThread = index == perf_title::kThread;
        request.thread = request.thread || afterThread;
    }
    return any;
}

// A stat line is "pid (comm) state ppid ...": comm may hold blanks and parentheses, so it ends at
// the last ')'. state, utime, stime, num_threads, starttime and startcode are fields 3, 14, 15,
// 20, 22 and 26; the kernel
// shows startcode as 1 to a reader that may not look into the task's memory, 0 for a task
// without memory (kernel threads, zombies).
bool CProcPerfSource::ParseStat(std::string_view text, TaskStat& stat)
{
    const size_t open = text.find('(');
    const size_t close = text.rfind(')');
    if (open == std::string_view::npos || close == std::string_view::npos || close < open)
        return false;
    stat.comm = text.substr(open + 1, close - open - 1);
    std::string_view rest = text.substr(close + 1);
    bool times = false;
    bool started = false;
    stat.startCode = 0;
    for (int field = 3; field <= 26 && !rest.empty(); ++field) {
        const std::string_view value = NextField(rest);
        if (field == 3)
            stat.state = value.empty() ? '?' : value.front();
        else if (field == 20 && !ParseDecimal(value, stat.threads))
            stat.threads = 0;
        else if (field == 14)
            times = ParseDecimal(value, stat.utime);
        else if (field == 15)
            times = times && ParseDecimal(value, stat.stime);
        else if (field == 22)
            started = ParseDecimal(value, stat.start);
        else if (field == 26 && !ParseDecimal(value, stat.startCode))
            stat.startCode = 0;
    }
    return times && started;
}

LONG CProcPerfSource::Query(const std::string& valueName, BYTE* data, DWORD* cbData)
{
    if (!m_retry.IsRetry(valueName)) {
        Request request;
        if (!ParseRequest(valueName, request) || !Scan(request))
            return ERROR_FILE_NOT_FOUND;
    }
    return m_retry.Serve(valueName, m_writer.Bytes(), data, cbData);
}

bool CProcPerfSource::Scan(const Request& request)
{
    if (!OpenRoot())
        return false;
    ++m_scan;
    m_lastScanReadMemory = false;
    m_processes.clear();
    m_threads.clear();
    m_names.clear();
    const LONGLONG perfTime = m_procfs ? BootTime() : ReadUptime();
    ReadProcessorIdle();
    if (request.thread && request.oneProcess)
        ScanOneProcess(request);
    else if (request.process || request.thread)
        ScanEveryProcess(request);
    WriteBlock(request, perfTime);
    return true;
}

void CProcPerfSource::ScanEveryProcess(const Request& request)
{
    ListProcesses();
    const bool memory = m_keeping && request.process && !request.thread;
    if (memory)
        m_memory.clear();
    m_descriptors.BeginScan();
    for (const DWORD pid : m_pids)
        ReadProcess(pid, request, memory);
    m_descriptors.EndScan();
    m_memoryScanMs = memory ? MonotonicMs() : m_memoryScanMs;
    m_lastScanReadMemory = memory;
    ForgetEndedProcesses();
}

// The threads of one process (the thread list's refresh) need nothing of the other processes:
// only that process's stat and its threads' are read, and the descriptors and names the
// process list keeps for the rest stay as they are for its next refresh.
void CProcPerfSource::ScanOneProcess(const Request& request)
{
    if (request.threadsOf == 0)
        return;
    const DWORD pid = request.threadsOf;
    char buffer[1024];
    TaskStat stat;
    m_processDescriptors.BeginScan();
    const ssize_t n = m_processDescriptors.Read(m_rootFd, pid, CProcDescriptors::kStat, buffer, sizeof buffer);
    m_processDescriptors.EndScan();
    if (n <= 0 || !ParseStat(std::string_view(buffer, static_cast<size_t>(n)), stat) ||
        HasExited(stat.state, stat.threads))
        return;
    m_processes.push_back({pid, TicksToUnits(stat.utime + stat.stime, m_ticksPerSecond),
                          TicksToUnits(stat.start, m_ticksPerSecond), Keep(ProcessName(pid, stat.comm, stat.start))});
    if (!ReadThreads(pid, static_cast<DWORD>(m_processes.size()), true))
        m_processes.pop_back();
}

std::vector<CProcPerfSource::ScannedMemory> CProcPerfSource::LastScanMemory() const
{
    return m_lastScanReadMemory ? m_memory : std::vector<ScannedMemory>();
}

bool CProcPerfSource::ScannedWorkingSet(DWORD pid, ULONGLONG& bytes) const
{
    if (m_memoryScanMs == 0 || MonotonicMs() - m_memoryScanMs > kScannedMemoryFreshMs)
        return false;
    const auto found = std::lower_bound(m_memory.begin(), m_memory.end(), pid,
                                        [](const ScannedMemory& m, DWORD id) { return m.pid < id; });
    if (found == m_memory.end() || found->pid != pid)
        return false;
    bytes = found->bytes;
    return true;
}

LONGLONG CProcPerfSource::ReadUptime()
{
    char buffer[128];
    const ssize_t n = ReadFileAt(m_descriptors, m_rootFd, "uptime", buffer, sizeof buffer);
    if (n <= 0)
        return 0;
    std::string_view text(buffer, static_cast<size_t>(n));
    text = NextField(text);
    const size_t dot = std::min(text.find('.'), text.size());
    const std::string_view fraction = text.substr(std::min(dot + 1, text.size()));
    ULONGLONG seconds = 0;
    // Below the largest second, any seven digits of the fraction still fit.
    if (!ParseDecimal(text.substr(0, dot), seconds) ||
        seconds > static_cast<ULONGLONG>(std::numeric_limits<LONGLONG>::max() / kUnitsPerSecond) - 1 ||
        !std::all_of(fraction.begin(), fraction.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return 0;
    LONGLONG units = static_cast<LONGLONG>(seconds) * kUnitsPerSecond;
    LONGLONG scale = kUnitsPerSecond / 10;
    for (size_t i = 0; i < fraction.size() && scale > 0; ++i, scale /= 10)
        units += (fraction[i] - '0') * scale;
    return units;
}

// The per-processor lines "cpuN user nice system idle iowait ..." open /proc/stat. The buffer
// grows until it holds all of them; the interrupt counts after them are never needed.
void CProcPerfSource::ReadProcessorIdle()
{
    if (m_statBuffer.empty())
        m_statBuffer.resize(16384);
    for (;;) {
        m_processors.clear();
        const ssize_t n = ReadMachineStat(m_statBuffer.data(), m_statBuffer.size());
        const bool wholeFile = n >= 0 && static_cast<size_t>(n) < m_statBuffer.size();
        if (n <= 0 || ParseProcessorLines(std::string_view(m_statBuffer.data(), static_cast<size_t>(n)), wholeFile) ||
            wholeFile)
            return;
        m_statBuffer.resize(2 * m_statBuffer.size());
    }
}

// Returns whether the text goes on past the processor lines. Unless the text is the whole file,
// its last line may be cut by the end of the buffer and is not taken.
bool CProcPerfSource::ParseProcessorLines(std::string_view text, bool wholeFile)
{
    while (!text.empty()) {
        const size_t end = text.find('\n');
        if (end == std::string_view::npos && !wholeFile)
            return false;
        std::string_view line = text.substr(0, end);
        text.remove_prefix(std::min(end, text.size() - 1) + 1);
        if (!line.starts_with("cpu"))
            return true;
        DWORD number = 0;
        if (!ParseId(NextField(line).substr(3), number))
            continue;  // the all-processors line
        ULONGLONG fields[5] = {};
        for (ULONGLONG& field : fields)
            ParseDecimal(NextField(line), field);
        m_processors.push_back({number, TicksToUnits(fields[3] + fields[4], m_ticksPerSecond)});
    }
    return false;
}

void CProcPerfSource::ListProcesses()
{
    m_pids.clear();
    ForEachIdEntry(m_rootFd, [this](DWORD pid) { m_pids.push_back(pid); });
    std::sort(m_pids.begin(), m_pids.end());
}

bool CProcPerfSource::ReadTaskStat(DWORD pid, char (&buffer)[1024], TaskStat& stat)
{
    const ssize_t n = m_descriptors.Read(m_rootFd, pid, CProcDescriptors::kStat, buffer, sizeof buffer);
    return n > 0 && ParseStat(std::string_view(buffer, static_cast<size_t>(n)), stat);
}

// statm's second field is the resident set in pages. A process whose memory this user may not
// read keeps the working set 0 that asking the process itself would give.
void CProcPerfSource::ReadWorkingSet(DWORD pid, const TaskStat& stat)
{
    char buffer[128];
    const ssize_t n = m_descriptors.Read(m_rootFd, pid, CProcDescriptors::kStatm, buffer, sizeof buffer);
    std::string_view fields(buffer, n > 0 ? static_cast<size_t>(n) : 0);
    NextField(fields);
    std::string_view resident = NextField(fields);
    resident = resident.substr(0, resident.find('\n'));
    ULONGLONG pages = 0;
    if (n > 0 && ParseDecimal(resident, pages))
        m_memory.push_back({pid, stat.startCode > 1 ? pages * m_pageSize : 0});
}

bool CProcPerfSource::ReadProcess(DWORD pid, const Request& request, bool memory)
{
    char buffer[1024];
    TaskStat stat;
    if (!ReadTaskStat(pid, buffer, stat))
        return false;
    if (memory)
        ReadWorkingSet(pid, stat);
    // A process that has exited is gone, whether or not its parent has reaped it yet.
    if (HasExited(stat.state, stat.threads))
        return false;
    const size_t namesBefore = m_names.size();
    m_processes.push_back({pid, TicksToUnits(stat.utime + stat.stime, m_ticksPerSecond),
                          TicksToUnits(stat.start, m_ticksPerSecond),
                          Keep(ProcessName(pid, stat.comm, stat.start))});
    if (request.thread && !ReadThreads(pid, static_cast<DWORD>(m_processes.size()), false)) {
        m_processes.pop_back();
        m_names.resize(namesBefore);
        return false;
    }
    return true;
}

// keep: the threads' stat files stay open for the next scan of the same process (the thread
// list refreshes one process again and again); else each is opened for this read alone.
bool CProcPerfSource::ReadThreads(DWORD pid, DWORD position, bool keep)
{
    const int taskFd = m_descriptors.Open(m_rootFd, IdPath(pid, "task").text, O_DIRECTORY);
    if (taskFd < 0)
        return false;
    m_tids.clear();
    ForEachIdEntry(taskFd, [&](DWORD tid) { m_tids.push_back(tid); });
    std::sort(m_tids.begin(), m_tids.end());
    if (keep)
        m_threadDescriptors.BeginScan();
    for (const DWORD tid : m_tids) {
        char buffer[1024];
        const ssize_t n = keep ? m_threadDescriptors.Read(taskFd, tid, CProcDescriptors::kStat, buffer, sizeof buffer)
                               : ReadFileAt(m_descriptors, taskFd, IdPath(tid, "stat").text, buffer, sizeof buffer);
        TaskStat stat;
        if (n > 0 && ParseStat(std::string_view(buffer, static_cast<size_t>(n)), stat))
            m_threads.push_back({tid, pid, position, TicksToUnits(stat.utime + stat.stime, m_ticksPerSecond),
                                Keep(stat.comm)});
    }
    if (keep)
        m_threadDescriptors.EndScan();
    close(taskFd);
    return true;
}

std::string_view CProcPerfSource::ProcessName(DWORD pid, std::string_view comm, ULONGLONG start)
{
    if (comm.size() != kKernelNameCut)
        return comm;
    auto found = m_completedNames.find(pid);
    if (found == m_completedNames.end() || found->second.start != start || found->second.comm != comm) {
        CompletedName completed{start, std::string(comm), CompleteFromCommandLine(pid, comm), 0};
        found = m_completedNames.insert_or_assign(pid, std::move(completed)).first;
    }
    found->second.scan = m_scan;
    return found->second.name;
}

// The first argument's base name, when it is the longer form of the cut name; else the cut name.
std::string CProcPerfSource::CompleteFromCommandLine(DWORD pid, std::string_view comm)
{
    char buffer[4096];
    const ssize_t n = ReadFileAt(m_descriptors, m_rootFd, IdPath(pid, "cmdline").text, buffer, sizeof buffer);
    if (n <= 0)
        return std::string(comm);
    const std::string_view all(buffer, static_cast<size_t>(n));
    const size_t end = all.find('\0');
    if (end == std::string_view::npos && all.size() == sizeof buffer)
        return std::string(comm);  // the argument goes on beyond the buffer: its base name is unknown
    std::string_view argument = all.substr(0, end);
    argument.remove_prefix(std::min(argument.rfind('/') + 1, argument.size()));
    return std::string(argument.size() > comm.size() && argument.starts_with(comm) ? argument : comm);
}

void CProcPerfSource::ForgetEndedProcesses()
{
    std::erase_if(m_completedNames, [this](const auto& entry) { return entry.second.scan != m_scan; });
}

CProcPerfSource::TextRef CProcPerfSource::Keep(std::string_view text)
{
    const TextRef ref{m_names.size(), text.size()};
    m_names.append(text);
    return ref;
}

void CProcPerfSource::WriteBlock(const Request& request, LONGLONG perfTime)
{
    ULONGLONG idle = 0;
    for (const ProcessorIdle& processor : m_processors)
        idle += processor.time;
    ULONGLONG total = idle;
    for (const ProcessRecord& process : m_processes)
        total += process.time;

    m_writer.Begin(perfTime, kUnitsPerSecond);
    m_writer.SetSystemTimeToNow();
    if (request.process)
        WriteProcesses(idle, total);
    if (request.thread)
        WriteThreads(request, total);
    m_writer.Finish();
}

void CProcPerfSource::WriteProcesses(ULONGLONG idle, ULONGLONG total)
{
    m_writer.BeginObject(perf_title::kProcess, kProcessCounters);
    m_writer.AddInstance("Idle", 0, 0, std::array<ULONGLONG, 3>{idle, 0, 0});
    for (const ProcessRecord& process : m_processes)
        m_writer.AddInstance(Text(process.name), 0, 0,
                             std::array<ULONGLONG, 3>{process.time, process.pid, process.start});
    m_writer.AddInstance("_Total", 0, 0, std::array<ULONGLONG, 3>{total, 0, 0});
    m_writer.EndObject();
}

void CProcPerfSource::WriteThreads(const Request& request, ULONGLONG total)
{
    // Idle and _Total carry process identifier 0: asking for the threads of process 0 gives theirs.
    const bool pseudoThreads = !request.oneProcess || request.threadsOf == 0;
    m_writer.BeginObject(perf_title::kThread, kThreadCounters);
    if (pseudoThreads) {
        for (const ProcessorIdle& processor : m_processors) {
            char name[24] = "Idle/";
            const char* end = std::to_chars(name + 5, name + sizeof name, processor.number).ptr;
            m_writer.AddInstance(std::string_view(name, end - name), perf_title::kProcess, 0,
                                std::array<ULONGLONG, 3>{processor.time, 0, 0});
        }
    }
    for (const ThreadRecord& thread : m_threads)
        m_writer.AddInstance(Text(thread.name), perf_title::kProcess, thread.parent,
                            std::array<ULONGLONG, 3>{thread.time, thread.tid, thread.pid});
    if (pseudoThreads)
        m_writer.AddInstance("_Total", perf_title::kProcess, static_cast<DWORD>(m_processes.size() + 1),
                            std::array<ULONGLONG, 3>{total, 0, 0});
    m_writer.EndObject();
}
