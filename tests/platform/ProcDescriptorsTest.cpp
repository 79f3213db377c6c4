// Descriptors of /proc kept between scans: what a kept descriptor tells about a process that
// ended or whose identifier a new process took, and what happens when descriptors run short.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/sched.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/PerfTitles.h"
#include "platform/ProcPerfSource.h"
#include "support/LiveProcesses.h"
#include "support/PerfBlockReader.h"
#include "support/ProcFixture.h"

namespace {

using namespace perf_title;

// The Process object of one fresh scan, by identifier: name and start.
struct Listed {
    std::string name;
    ULONGLONG start = 0;
};

std::map<DWORD, Listed> ScanProcesses(CProcPerfSource& source, LONGLONG* perfTime = nullptr)
{
    DWORD size = 0;
    std::vector<BYTE> bytes;
    std::map<DWORD, Listed> listed;
    const std::string name = std::to_string(kProcess);
    if (source.Query(name, nullptr, &size) != ERROR_SUCCESS)
        return listed;
    bytes.resize(size);
    EXPECT_EQ(source.Query(name, bytes.data(), &size), ERROR_SUCCESS);
    const ReadBlock block = ReadPerfBlock(bytes);
    const ReadObject* processes = block.Object(kProcess);
    if (!processes)
        return listed;
    if (perfTime)
        *perfTime = processes->perfTime;
    for (size_t i = 1; i + 1 < processes->instances.size(); ++i) {
        const ReadInstance& instance = processes->instances[i];
        listed[static_cast<DWORD>(processes->Value(instance, kIdProcess))] = {
            instance.name, processes->Value(instance, kElapsedTime)};
    }
    return listed;
}

// A child that names itself, says so through a pipe and sleeps until killed. With a wanted pid
// it is made with exactly that identifier (clone3 with set_tid, which needs privilege); -1 when
// it could not be made.
pid_t StartNamedChild(const char* name, pid_t wanted = 0)
{
    int ready[2];
    if (pipe(ready) != 0)
        return -1;
    pid_t pid = -1;
    if (wanted == 0) {
        pid = fork();
    } else {
        pid_t tid = wanted;
        clone_args args{};
        args.exit_signal = SIGCHLD;
        args.set_tid = reinterpret_cast<std::uintptr_t>(&tid);
        args.set_tid_size = 1;
        pid = static_cast<pid_t>(syscall(SYS_clone3, &args, sizeof args));
    }
    if (pid == 0) {
        prctl(PR_SET_NAME, name);
        (void)!write(ready[1], "r", 1);
        for (;;)
            pause();
    }
    close(ready[1]);
    char byte = 0;
    if (pid > 0 && read(ready[0], &byte, 1) != 1)
        pid = -1;
    close(ready[0]);
    return pid;
}

void KillAndReap(pid_t pid)
{
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
}

TEST(ProcDescriptors, LiveScansKeepDescriptorsAndLeaveOutAProcessThatEnded)
{
    CProcPerfSource source;
    const pid_t child = StartNamedChild("vt_kept");
    ASSERT_GT(child, 0);
    std::map<DWORD, Listed> first = ScanProcesses(source);
    ASSERT_EQ(first[static_cast<DWORD>(child)].name, "vt_kept");
    const size_t kept = source.KeptDescriptors();
    EXPECT_GE(kept, first.size()) << "stat and statm of the processes stay open";

    KillAndReap(child);
    const std::map<DWORD, Listed> second = ScanProcesses(source);
    EXPECT_FALSE(second.count(static_cast<DWORD>(child))) << "its kept descriptor reads nothing now";
    EXPECT_TRUE(second.count(static_cast<DWORD>(getpid())));
    EXPECT_EQ(second.at(static_cast<DWORD>(getpid())).start, first[static_cast<DWORD>(getpid())].start);
}

TEST(ProcDescriptors, AReusedIdentifierIsReadAsTheNewProcess)
{
    CProcPerfSource source;
    const pid_t first = StartNamedChild("vt_first");
    ASSERT_GT(first, 0);
    const Listed before = ScanProcesses(source)[static_cast<DWORD>(first)];
    ASSERT_EQ(before.name, "vt_first");
    KillAndReap(first);

    const pid_t second = StartNamedChild("vt_second", first);
    if (second <= 0)
        GTEST_SKIP() << "cannot choose a child's identifier here (clone3 with set_tid needs privilege)";
    ASSERT_EQ(second, first);
    const Listed after = ScanProcesses(source)[static_cast<DWORD>(second)];
    KillAndReap(second);
    EXPECT_EQ(after.name, "vt_second") << "not the ended process's kept file";
    EXPECT_GE(after.start, before.start);
}

size_t OpenDescriptors()
{
    size_t open = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd"))
        ++open;
    return open;
}

// Under a soft limit of a few hundred (as a program gets where the hard limit cannot be raised)
// the source keeps what the limit leaves; lowered further, a new process's files need descriptors
// the limit no longer gives, so the source gives back what it keeps and goes on by path: nothing
// goes missing and descriptors are left for the rest of the program.
TEST(ProcDescriptors, DescriptorsRunningShortFallBackToOpeningPerRead)
{
    constexpr size_t kSpare = 16;
    const size_t base = OpenDescriptors();
    {
        CProcPerfSource first;  // the limit is raised once per program, at the first source
        ScanProcesses(first);
    }
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
    rlimit low = saved;
    low.rlim_cur = base + 320;
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &low), 0);
    std::optional<CProcPerfSource> source(std::in_place);
    const size_t listedFirst = ScanProcesses(*source).size();
    const size_t keptFirst = source->KeptDescriptors();

    const pid_t child = StartNamedChild("vt_short");
    const std::set<DWORD> present = ProcessIdsInProc();
    low.rlim_cur = base + kSpare;
    setrlimit(RLIMIT_NOFILE, &low);
    LONGLONG perfTime = 0;
    const std::map<DWORD, Listed> listed = ScanProcesses(*source, &perfTime);
    const std::map<DWORD, Listed> again = ScanProcesses(*source);
    const int spare = open("/dev/null", O_RDONLY | O_CLOEXEC);
    const size_t kept = source->KeptDescriptors();
    if (spare >= 0)
        close(spare);
    source.reset();
    setrlimit(RLIMIT_NOFILE, &saved);
    const std::set<DWORD> still = ProcessIdsInProc();
    if (child > 0)
        KillAndReap(child);

    ASSERT_GT(listedFirst, kSpare);
    EXPECT_GT(keptFirst, kSpare) << "some kept under the limit of a few hundred";
    EXPECT_LE(keptFirst, 320u);
    ASSERT_GT(child, 0);
    EXPECT_EQ(listed.count(static_cast<DWORD>(child)), 1u);
    EXPECT_GT(perfTime, 0) << "the uptime was read as well";
    EXPECT_GE(spare, 0) << "a descriptor is left for the rest of the program";
    EXPECT_LE(kept, kSpare) << "no more kept than the lowered limit leaves";
    for (const DWORD pid : present) {
        if (!still.count(pid))
            continue;
        EXPECT_TRUE(listed.count(pid)) << pid;
        EXPECT_TRUE(again.count(pid)) << pid;
    }
}

// Libraries that wait with select() cannot watch a descriptor numbered 1024 or more: kept ones go
// above that, and what the program opens next still gets a number below it.
TEST(ProcDescriptors, KeptDescriptorsLeaveTheNumbersSelectCanWatch)
{
    CProcPerfSource source;
    ScanProcesses(source);
    rlimit limit{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &limit), 0);
    if (limit.rlim_cur < 2048)
        GTEST_SKIP() << "an open-files limit this low leaves no room above 1024";
    const size_t kept = source.KeptDescriptors();
    ASSERT_GT(kept, 0u);
    size_t high = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd"))
        high += std::stoul(entry.path().filename().string()) >= 1024 ? 1 : 0;
    EXPECT_GE(high, kept);
    const int next = open("/dev/null", O_RDONLY | O_CLOEXEC);
    EXPECT_GE(next, 0);
    EXPECT_LT(next, 1024);
    if (next >= 0)
        close(next);
}

TEST(ProcDescriptors, ATreeOfOrdinaryFilesKeepsNone)
{
    ProcFixture fixture;
    fixture.AddProcess({20, "sh", 10, 0, 50});
    CProcPerfSource source(fixture.Root());
    EXPECT_EQ(ScanProcesses(source).count(20), 1u);
    EXPECT_EQ(source.KeptDescriptors(), 0u);
    std::filesystem::remove_all(fixture.Path("20"));
    EXPECT_EQ(ScanProcesses(source).count(20), 0u) << "a removed process is not read through an old descriptor";
}

// Read like procfs, a tree of files rewritten in place keeps its descriptors, gives its new
// contents through them and serves the working sets of its statm; its clock stays its uptime.
TEST(ProcDescriptors, ATreeReadLikeProcfsKeepsItsFilesAndReadsTheirNewContents)
{
    ProcFixture fixture;
    fixture.AddProcess({20, "sh", 10, 0, 50});
    const auto rewrite = [&](const char* comm, int residentPages) {
        fixture.Write("20/stat", std::string("20 (") + comm +
                                     ") S 1 1 1 0 -1 0 0 0 0 0 10 0 0 0 20 0 1 0 50 4096 100 0 4194304 4\n");
        fixture.Write("20/statm", "300 " + std::to_string(residentPages) + " 10 1 0 40 0\n");
    };
    fixture.Write("uptime", "12.5 1.0\n");
    CProcPerfSource source(fixture.Root(), CProcPerfSource::TreeReading::kLikeProcfs);
    const ULONGLONG page = static_cast<ULONGLONG>(sysconf(_SC_PAGESIZE));
    for (const auto& [comm, pages] : {std::pair{"sh", 50}, std::pair{"bash", 80}}) {
        rewrite(comm, pages);
        LONGLONG perfTime = 0;
        EXPECT_EQ(ScanProcesses(source, &perfTime)[20].name, comm);
        EXPECT_EQ(perfTime, 125'000'000) << "the tree's uptime, not this machine's clock";
        EXPECT_EQ(source.KeptDescriptors(), 2u) << "stat and statm";
        const std::vector<CProcPerfSource::ScannedMemory> memory = source.LastScanMemory();
        ASSERT_EQ(memory.size(), 1u);
        EXPECT_EQ(memory[0].pid, 20u);
        EXPECT_EQ(memory[0].bytes, pages * page);
    }
}

}  // namespace
