// Arbitrary contents of the /proc files the performance source reads (three processes' stat and
// statm, two command lines, three threads' stat, the machine's stat and uptime), each up to longer
// than the buffer it is read into, laid out as a small tree under $TMPDIR that the source reads as
// procfs (its descriptors kept, statm read), or else as the tree of files it is. One source per
// input, behind a machine's performance tree, goes through up to four scans: each a walk of the
// reader as a list's refresh walks it, or a query of any value name asked as the registry's
// callers ask. Between scans files are rewritten in place (same inode, so a kept descriptor
// reads the new contents, as on procfs) and processes and a thread leave the listing or come
// back. Every block must be well formed, with the objects asked for, its processes in ascending
// order and each thread under the process of its identifier, and the working sets a scan of the
// Process object alone read must be the ones the machine answers.
#include <fuzzer/FuzzedDataProvider.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "perf/PerfData.h"
#include "platform/LocalMachine.h"
#include "platform/PerfTitles.h"
#include "platform/ProcPerfSource.h"
#include "support/PerfBlockReader.h"

namespace {

using namespace perf_title;

// 300 has no task folder, so its threads cannot be listed, and no command line: it ends while it
// is read.
constexpr DWORD kPids[] = {7, 9, 300};
constexpr int kThread8 = 3;           // the folder 7/task/8, which leaves and comes back too
constexpr int kHideable = 4;
constexpr size_t kLongest = 100'000;  // past two growths of the machine stat's buffer

struct TreeFile {
    int folder;  // an index of kPids, kThread8, or -1 for the root
    const char* leaf;
    bool statLine;  // a task's stat, in which the kernel never shows a NUL
};
constexpr TreeFile kFiles[] = {
    {0, "stat", true},         {0, "statm", false}, {0, "cmdline", false}, {0, "task/7/stat", true},
    {kThread8, "stat", true},  {1, "stat", true},   {1, "statm", false},   {1, "cmdline", false},
    {1, "task/9/stat", true},  {2, "stat", true},   {2, "statm", false},   {-1, "stat", false},
    {-1, "uptime", false},
};
constexpr int kFileCount = sizeof kFiles / sizeof kFiles[0];

[[noreturn]] void Fail(const char* what)
{
    std::fprintf(stderr, "fuzz_proc_source: %s\n", what);
    std::abort();
}

// The tree, made once; a hidden entry is renamed with a leading dot, which is no identifier, so
// it leaves the listing while the descriptors kept of its files stay those of the same files.
class Tree {
public:
    Tree()
    {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/vantrel-fuzz-proc-XXXXXX";
        const char* made = mkdtemp(pattern.data());
        m_root = made ? made : "/nonexistent";
        // Thread 10's stat is a folder: it opens, and reading it fails, as the stat of a thread
        // that ends between the open and the read.
        for (const char* folder : {"7/task/7", "7/task/8", "9/task/9", "9/task/10/stat", "300"})
            std::filesystem::create_directories(m_root + "/" + folder);
    }
    ~Tree() { std::filesystem::remove_all(m_root); }

    const std::string& Root() const { return m_root; }

    void Hide(unsigned mask)
    {
        for (int entry = 0; entry < kHideable; ++entry) {
            const bool hide = (mask >> entry) & 1;
            if (hide == m_hidden[entry])
                continue;
            const std::string shown = Parent(entry) + Name(entry, false);
            const std::string renamed = Parent(entry) + Name(entry, true);
            if (hide ? rename(shown.c_str(), renamed.c_str()) : rename(renamed.c_str(), shown.c_str()))
                Fail("the tree cannot be rearranged");
            m_hidden[entry] = hide;
        }
    }

    // Rewrites the file in place: the same inode, its old contents gone. Cut to its new length
    // after the write rather than emptied before it, which on ext4 would make each close wait
    // for the disk.
    void Write(int file, std::string contents) const
    {
        if (kFiles[file].statLine)
            std::replace(contents.begin(), contents.end(), '\0', ' ');
        const std::string path = Folder(kFiles[file].folder) + kFiles[file].leaf;
        const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        if (fd < 0)
            Fail("a file of the tree cannot be written");
        for (size_t done = 0; done < contents.size();) {
            const ssize_t n = pwrite(fd, contents.data() + done, contents.size() - done, static_cast<off_t>(done));
            if (n <= 0)
                Fail("a file of the tree cannot be written");
            done += static_cast<size_t>(n);
        }
        if (ftruncate(fd, static_cast<off_t>(contents.size())) != 0)
            Fail("a file of the tree cannot be written");
        close(fd);
    }

private:
    std::string Name(int entry, bool hidden) const
    {
        return (hidden ? "." : "") + std::to_string(entry == kThread8 ? 8 : kPids[entry]);
    }
    std::string Parent(int entry) const { return entry == kThread8 ? Folder(0) + "task/" : m_root + "/"; }
    std::string Folder(int entry) const
    {
        return entry < 0 ? m_root + "/" : Parent(entry) + Name(entry, m_hidden[entry]) + "/";
    }

    std::string m_root;
    bool m_hidden[kHideable] = {};
};

// This machine with the fuzzer's source behind its performance tree, so a reader's queries reach
// the source as the registry hands them on. The last block a query got whole is kept.
class TreeMachine : public CLocalMachine {
public:
    TreeMachine(const std::string& root, CProcPerfSource::TreeReading reading)
        : CLocalMachine(root), m_source(root, reading)
    {
    }

    LONG QueryPerformance(const std::string& valueName, BYTE* data, DWORD* cbData) override
    {
        if (IsNameTableValue(valueName))
            return CLocalMachine::QueryPerformance(valueName, data, cbData);
        const LONG result = m_source.Query(valueName, data, cbData);
        if (result == ERROR_SUCCESS && data && cbData) {
            m_served.assign(data, data + *cbData);
            m_servedName = valueName;
        }
        return result;
    }
    bool ScannedWorkingSet(DWORD processId, ULONGLONG& bytes) const override
    {
        return m_source.ScannedWorkingSet(processId, bytes);
    }

    const CProcPerfSource& Source() const { return m_source; }
    // The block and value name of the last whole answer since Forget; an empty name for none.
    const std::vector<BYTE>& Served() const { return m_served; }
    const std::string& ServedName() const { return m_servedName; }
    void Forget()
    {
        m_served.clear();
        m_servedName.clear();
    }

private:
    CProcPerfSource m_source;
    std::vector<BYTE> m_served;
    std::string m_servedName;
};

// A text taken whole or repeated, so files past every read buffer come from short inputs.
std::string Contents(FuzzedDataProvider& input)
{
    const std::string piece = input.ConsumeRandomLengthString(kLongest);
    const int copies = input.ConsumeIntegralInRange(1, 32);
    std::string contents;
    for (int i = 0; i < copies && contents.size() < kLongest; ++i)
        contents += piece;
    return contents;
}

std::string ValueName(FuzzedDataProvider& input)
{
    const std::string process = std::to_string(kProcess);
    const std::string both = process + " " + std::to_string(kThread);
    switch (input.ConsumeIntegralInRange(0, 3)) {
    case 0:
        return process;  // the process list's
    case 1:
        return both;
    case 2:
        return both + " " + std::to_string(input.PickValueInArray({kPids[0], kPids[1], kPids[2], DWORD{0}}));
    default:
        return input.ConsumeRandomLengthString(40);
    }
}

// Asks as the registry's callers do: the size first, or a buffer of any size grown by a kilobyte
// while it is too small. Either way the retries must be served the block of the first query.
LONG Ask(TreeMachine& machine, const std::string& name, FuzzedDataProvider& input)
{
    DWORD size = 0;
    const bool sizeFirst = input.ConsumeBool();
    if (sizeFirst) {
        if (const LONG result = machine.QueryPerformance(name, nullptr, &size); result != ERROR_SUCCESS)
            return result;
    } else {
        size = 1 + input.ConsumeIntegral<std::uint16_t>();  // a buffer, however small
    }
    std::vector<BYTE> block;
    for (;;) {
        block.resize(size);
        DWORD offered = size;
        const LONG result = machine.QueryPerformance(name, block.data(), &offered);
        if (result != ERROR_MORE_DATA) {
            if (sizeFirst && result != ERROR_SUCCESS)
                Fail("a retry after the size is not served");
            return result;
        }
        if (offered <= size)
            Fail("more data asked for a buffer large enough");
        size += 1024;
    }
}

// The reader's walks of a list's refresh: the process list's (the Process object alone), the
// threads of a position, or the thread list's (one process's threads).
void Walk(CPerfData& reader, FuzzedDataProvider& input)
{
    PerfInstance record;
    switch (input.ConsumeIntegralInRange(0, 2)) {
    case 0:
        for (BOOL ok = reader.GetFirstProcess(record); ok; ok = reader.GetNextProcess(record)) {
        }
        reader.FindProcessInstance(kPids[0], record);
        break;
    case 1: {
        const int parent = input.ConsumeIntegralInRange(0, 4);
        for (BOOL ok = reader.GetFirstThread(parent, record); ok; ok = reader.GetNextThread(parent, record)) {
        }
        break;
    }
    default: {
        const DWORD pid = input.PickValueInArray({kPids[0], kPids[1], kPids[2], DWORD{0}});
        for (BOOL ok = reader.GetFirstThreadOfProcess(pid, record); ok; ok = reader.GetNextThreadOfProcess(record)) {
        }
    }
    }
}

// Idle, the processes by ascending identifier, _Total; each thread's parent a process of the
// block with the thread's process identifier.
void CheckObjects(const ReadBlock& block, const CProcPerfSource::Request& request)
{
    const ReadObject* processes = block.Object(kProcess);
    const ReadObject* threads = block.Object(kThread);
    if ((processes != nullptr) != request.process || (threads != nullptr) != request.thread)
        Fail("the objects are not the ones asked for");
    if (!processes)
        return;
    const std::vector<ReadInstance>& instances = processes->instances;
    if (instances.size() < 2 || instances.front().name != "Idle" || instances.back().name != "_Total")
        Fail("Idle and _Total do not frame the processes");
    for (size_t i = 2; i + 1 < instances.size(); ++i)
        if (processes->Value(instances[i], kIdProcess) <= processes->Value(instances[i - 1], kIdProcess))
            Fail("processes out of order");
    if (!threads)
        return;
    for (const ReadInstance& thread : threads->instances) {
        const DWORD parent = thread.parentObjectInstance;
        if (parent == 0 || parent + 1 >= instances.size())
            continue;  // a processor's idle thread, or the total's
        if (threads->Value(thread, kIdProcess) != processes->Value(instances[parent], kIdProcess))
            Fail("a thread under another process");
    }
}

// The working sets a scan of the Process object alone read, by ascending identifier, are the
// ones the machine answers; any other scan reads none, and before such a scan none is answered.
void CheckMemory(const TreeMachine& machine, bool readMemory, bool readBefore)
{
    const std::vector<CProcPerfSource::ScannedMemory> memory = machine.Source().LastScanMemory();
    if (!readMemory) {
        ULONGLONG bytes = 0;
        if (!memory.empty() || (!readBefore && machine.ScannedWorkingSet(kPids[0], bytes)))
            Fail("working sets from a scan that reads no statm");
        return;
    }
    for (size_t i = 1; i < memory.size(); ++i)
        if (memory[i].pid <= memory[i - 1].pid)
            Fail("working sets out of order");
    for (const DWORD pid : kPids) {
        const auto found = std::find_if(memory.begin(), memory.end(),
                                        [pid](const CProcPerfSource::ScannedMemory& m) { return m.pid == pid; });
        ULONGLONG bytes = 0;
        // A slow machine may let the scan age past its time limit: then nothing is answered.
        if (machine.ScannedWorkingSet(pid, bytes) && (found == memory.end() || found->bytes != bytes))
            Fail("a working set the scan did not read");
    }
}

// A reader's walk, or a query of its own; returns whether the scan read statm.
bool ScanOnce(TreeMachine& machine, CPerfData& reader, bool likeProcfs, bool readBefore, FuzzedDataProvider& input)
{
    machine.Forget();
    if (input.ConsumeBool()) {
        Walk(reader, input);
    } else {
        const std::string name = ValueName(input);
        CProcPerfSource::Request parsed;
        const bool known = CProcPerfSource::ParseRequest(name, parsed);
        if (Ask(machine, name, input) != (known ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND))
            Fail("a value name answered against its grammar");
    }
    CProcPerfSource::Request request;
    if (!CProcPerfSource::ParseRequest(machine.ServedName(), request))
        return false;  // no block was served
    const ReadBlock block = ReadPerfBlock(machine.Served());
    if (!block.error.empty())
        Fail(block.error.c_str());
    CheckObjects(block, request);
    const bool readMemory = likeProcfs && request.process && !request.thread;
    CheckMemory(machine, readMemory, readBefore);
    return readMemory;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static Tree tree;
    FuzzedDataProvider input(data, size);
    tree.Hide(0);
    for (int file = 0; file < kFileCount; ++file)
        tree.Write(file, Contents(input));
    const bool likeProcfs = !input.ConsumeBool();
    TreeMachine machine(tree.Root(), likeProcfs ? CProcPerfSource::TreeReading::kLikeProcfs
                                                : CProcPerfSource::TreeReading::kAsMounted);
    CPerfData reader(machine);
    reader.ConnectLocal();
    bool readMemory = false;
    const int scans = input.ConsumeIntegralInRange(1, 4);
    for (int scan = 0; scan < scans; ++scan) {
        if (scan > 0) {
            for (int edits = input.ConsumeIntegralInRange(0, 4); edits > 0; --edits)
                tree.Write(input.ConsumeIntegralInRange(0, kFileCount - 1), Contents(input));
        }
        tree.Hide(input.ConsumeIntegral<std::uint8_t>());
        readMemory = ScanOnce(machine, reader, likeProcfs, readMemory, input) || readMemory;
    }
    return 0;
}
