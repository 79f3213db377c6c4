#pragma once
// The performance data of this machine's processes and threads, read from /proc into blocks of
// the published format (platform/PerfFormat.h), with the title indexes of platform/PerfTitles.h.
//
// A value name is a list of decimal title indexes separated by blanks:
// - the Process index gives the "Process" object: "Idle" first (ID Process 0, the idle and
//   iowait time of every processor), then each process in ascending identifier order, then
//   "_Total" (the sum of them all);
// - the Thread index gives the "Thread" object: for each of those instances in the same order,
//   its threads, with the Process index as ParentObjectTitleIndex and the process's position as
//   ParentObjectInstance; "Idle" has one thread per processor (ID Thread 0), "_Total" one;
// - the number right after the Thread index, if any, is a process identifier: the Process object
//   then holds only "Idle", that process (at position 1) and "_Total", the Thread object only
//   that process's threads, and nothing of the other processes is read (its threads' stat files
//   stay open from one such scan to the next);
// - other indexes are ignored. Anything but such a list gives ERROR_FILE_NOT_FOUND.
// Without the Thread index no thread file is read at all.
//
// Counters (values in 100-nanosecond units): Process: "% Processor Time" (user + system time,
// 8 bytes), "ID Process" (4), "Elapsed Time" (the start since boot, 8; the objects' PerfTime is
// the snapshot's time since boot, PerfFreq 10,000,000: on procfs the clock of /proc/uptime read
// to the nanosecond, elsewhere the tree's uptime file, read by its name). Thread: "% Processor Time" (8),
// "ID Thread" (4), "ID Process" (4).
//
// Every file is read relative to the root's descriptor into a stack buffer; a task that
// disappears while it is being read is left out, and so is one that has exited but has not
// been reaped (a zombie). On procfs each process's stat (and statm) and the machine's stat stay
// open between scans and are read again at offset 0 (platform/ProcDescriptors.h). A process name
// that the kernel cut to 15 characters is completed from its first argument's base name, read
// once per process lifetime. One /proc scan per refresh: see Query.
//
// A scan of the Process object alone on procfs (the process list's refresh) also reads every
// process's statm: ScannedWorkingSet then answers working-set queries from it for a short while,
// so a refresh does not open every process again to ask for its memory.
//
// One thread: a source is used by the thread that made it (platform/LocalPerfSource.h runs one
// on a scanning thread of its own).

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/PerfBlockWriter.h"
#include "platform/ProcDescriptors.h"
#include "platform/RegValueBytes.h"

class CProcPerfSource {
public:
    // How the tree's files are read. kAsMounted: as procfs only when the tree is a procfs mount.
    // kLikeProcfs: a tree of ordinary files is read as procfs is (descriptors kept and read again
    // at offset 0, statm read by the Process object alone, working sets served), for a fuzzer or
    // a test to reach that code with contents of its own; the clock is still the tree's uptime.
    // Its files must then be rewritten in place (truncated, same inode): a kept descriptor of a
    // replaced or removed file goes on reading the old contents, where procfs would fail the read
    // of a reaped task.
    enum class TreeReading { kAsMounted, kLikeProcfs };

    explicit CProcPerfSource(std::string procRoot = "/proc", TreeReading reading = TreeReading::kAsMounted);
    ~CProcPerfSource();
    CProcPerfSource(const CProcPerfSource&) = delete;
    CProcPerfSource& operator=(const CProcPerfSource&) = delete;

    // Answers as RegQueryValueExA does. A query that gets only the size (null data) or
    // ERROR_MORE_DATA keeps its block: the next query with the same value name is served that
    // block without a new scan; any other query scans afresh.
    LONG Query(const std::string& valueName, BYTE* data, DWORD* cbData);

    // How long after its scan a working set read by the scan still answers a query.
    static constexpr LONGLONG kScannedMemoryFreshMs = 200;
    // The working set (statm's resident pages in bytes) the last scan read for the process, with
    // the rule of PROCESS_VM_READ applied: 0 for a process this user may not read, a kernel
    // thread or a zombie (their stat shows no code addresses). False when that scan is older than
    // kScannedMemoryFreshMs, was not of a procfs tree (or one read kLikeProcfs), or did not see
    // the process.
    bool ScannedWorkingSet(DWORD pid, ULONGLONG& bytes) const;
    // Descriptors kept open between scans (none for a tree that is not procfs, unless it is read
    // kLikeProcfs).
    size_t KeptDescriptors() const { return m_descriptors.Kept(); }

    struct ScannedMemory {
        DWORD pid;
        ULONGLONG bytes;
    };
    // Every working set the last scan read, by ascending pid, with the rule of ScannedWorkingSet
    // applied and without its time limit; empty when that scan read none (it was not of the
    // Process object alone on a procfs tree or one read kLikeProcfs).
    std::vector<ScannedMemory> LastScanMemory() const;

    // What a value name asks for, by the grammar above; a remote machine's source reads the
    // same names.
    struct Request {
        bool process = false;
        bool thread = false;
        bool oneProcess = false;  // threads of threadsOf only
        DWORD threadsOf = 0;
    };
    // False when the name is not a list of indexes.
    static bool ParseRequest(std::string_view valueName, Request& request);

private:
    struct TextRef {
        size_t offset;  // into m_names
        size_t length;
    };
    struct ProcessRecord {
        DWORD pid;
        ULONGLONG time;
        ULONGLONG start;
        TextRef name;
    };
    struct ThreadRecord {
        DWORD tid;
        DWORD pid;
        DWORD parent;  // position of the process instance
        ULONGLONG time;
        TextRef name;
    };
    // The fields of a task's stat line that a scan uses.
    struct TaskStat {
        std::string_view comm;
        char state = '?';
        ULONGLONG threads = 0;
        ULONGLONG utime = 0;
        ULONGLONG stime = 0;
        ULONGLONG start = 0;
        ULONGLONG startCode = 0;  // 1 when this user may not read the task's memory, 0 without any
    };
    struct ProcessorIdle {
        DWORD number;
        ULONGLONG time;
    };
    struct CompletedName {
        ULONGLONG start;   // identifies the process's lifetime together with its pid
        std::string comm;  // the kernel's cut name it was completed from
        std::string name;
        unsigned scan;     // last scan that saw it
    };

    static bool ParseStat(std::string_view text, TaskStat& stat);
    bool Scan(const Request& request);
    bool OpenRoot();
    LONGLONG ReadUptime();
    void ReadProcessorIdle();
    bool ParseProcessorLines(std::string_view text, bool wholeFile);
    void ListProcesses();
    bool ReadProcess(DWORD pid, const Request& request, bool memory);
    bool ReadTaskStat(DWORD pid, char (&buffer)[1024], TaskStat& stat);
    void ReadWorkingSet(DWORD pid, const TaskStat& stat);
    void CloseMachineStat();
    ssize_t ReadMachineStat(char* buffer, size_t size);
    void ScanEveryProcess(const Request& request);
    void ScanOneProcess(const Request& request);
    bool ReadThreads(DWORD pid, DWORD position, bool keep);
    std::string_view ProcessName(DWORD pid, std::string_view comm, ULONGLONG start);
    std::string CompleteFromCommandLine(DWORD pid, std::string_view comm);
    void ForgetEndedProcesses();
    TextRef Keep(std::string_view text);
    std::string_view Text(TextRef ref) const { return std::string_view(m_names).substr(ref.offset, ref.length); }
    void WriteBlock(const Request& request, LONGLONG perfTime);
    void WriteProcesses(ULONGLONG idle, ULONGLONG total);
    void WriteThreads(const Request& request, ULONGLONG total);

    const std::string m_root;           // the tree read, "/proc" when live
    TreeReading m_reading;
    int m_rootFd = -1;                  // open descriptor of m_root, or -1
    bool m_procfs = false;              // m_root is a procfs mount: its files are live tasks
    bool m_keeping = false;             // read as procfs: m_procfs, or kLikeProcfs
    CProcDescriptors m_descriptors;     // kept stat and statm descriptors, while m_keeping
    CProcDescriptors m_threadDescriptors;   // kept stat descriptors of one process's threads, by tid
    CProcDescriptors m_processDescriptors;  // the kept stat descriptor of that one process
    int m_statFd = -1;                  // the machine's stat kept open while m_keeping; else -1
    std::vector<ScannedMemory> m_memory;  // working sets of the last scan that read statm, by pid
    LONGLONG m_memoryScanMs = 0;        // CLOCK_MONOTONIC end of that scan; 0: none
    bool m_lastScanReadMemory = false;  // m_memory is the last scan's
    ULONGLONG m_ticksPerSecond;         // the kernel's clock tick rate for stat times
    ULONGLONG m_pageSize;               // bytes per page of statm
    CPerfBlockWriter m_writer;          // the last block built
    CRetryRule m_retry;                 // m_writer is kept for a retry
    unsigned m_scan = 0;                // counts scans, to age the name cache
    std::vector<DWORD> m_pids;          // process identifiers of the scan, ascending
    std::vector<DWORD> m_tids;          // thread identifiers of the process being read, ascending
    std::vector<ProcessRecord> m_processes;
    std::vector<ThreadRecord> m_threads;
    std::vector<ProcessorIdle> m_processors;
    std::vector<char> m_statBuffer;     // holds /proc/stat up to its last processor line
    std::string m_names;                // the scan's instance names, back to back
    std::unordered_map<DWORD, CompletedName> m_completedNames;  // by pid, processes with cut names
};
