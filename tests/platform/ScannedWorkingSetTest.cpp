// Working sets answered from the scan of the process list's refresh: the same figure, and the
// same refusals, as asking each process, and only while the scan is fresh.
#include <cstring>

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>

#include "platform/LocalMachine.h"
#include "platform/LocalPerfSource.h"
#include "platform/PerfTitles.h"
#include "platform/ProcPerfSource.h"
#include "platform/Process.h"
#include "platform/Psapi.h"
#include "platform/Registry.h"
#include "support/ChildProcess.h"
#include "support/ProcFixture.h"

namespace {

using namespace perf_title;

// A scan as a refresh takes it; true when it succeeded.
template <class Source> bool Scan(Source& source, const std::string& valueName)
{
    // A null buffer of size 0 asks only for the size, and that alone makes the source take its
    // scan.
    DWORD size = 0;
    return source.Query(valueName, nullptr, &size) == ERROR_SUCCESS;
}

// Asks the process through a handle of its own, the way the scan is meant to save. A failed open
// or read gives 0, the same figure the scan reports for a process whose memory it cannot read.
// CloseHandle merely returns false for a null handle.
ULONGLONG AskedWorkingSet(pid_t pid)
{
    HANDLE process = OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, static_cast<DWORD>(pid));
    PROCESS_MEMORY_COUNTERS counters{};
    counters.cb = sizeof counters;
    const bool read = process && GetProcessMemoryInfo(process, &counters, sizeof counters);
    CloseHandle(process);
    return read ? counters.WorkingSetSize : 0;
}

// A kernel thread this machine shows (its stat flags carry PF_KTHREAD); 0 inside a namespace that
// shows none.
DWORD SomeKernelThread()
{
    constexpr unsigned long kKernelThreadFlag = 0x00200000;
    for (DWORD pid = 2; pid < 200; ++pid) {
        std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
        std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
        // The command name stands in parentheses and may itself contain spaces or a closing
        // parenthesis, so the fields are counted from the last one. Two characters further on,
        // past the space, is the state.
        const size_t close = text.rfind(')');
        if (close == std::string::npos)
            continue;
        std::istringstream fields(text.substr(close + 2));
        std::string state;
        long parent = 0, group = 0, session = 0, tty = 0, terminalGroup = 0;
        unsigned long flags = 0;
        // The six fields before the flags are read just to get past them. A short or unreadable
        // line fails the chain and the next identifier is tried.
        if (fields >> state >> parent >> group >> session >> tty >> terminalGroup >> flags &&
            (flags & kKernelThreadFlag))
            return pid;
    }
    return 0;
}

TEST(ScannedWorkingSet, TheProcessObjectsScanAnswersAsAskingTheProcessWould)
{
    ChildProcess child("child");
    ASSERT_EQ(child.ReadLine(), "ready");
    ChildProcess zombie("child");
    ASSERT_EQ(zombie.ReadLine(), "ready");
    kill(zombie.Pid(), SIGKILL);
    siginfo_t info{};
    // WNOWAIT leaves the zombie in the process list, so the scan below still meets it.
    ASSERT_EQ(waitid(P_PID, static_cast<id_t>(zombie.Pid()), &info, WEXITED | WNOWAIT), 0) << "ended, not reaped";

    // The scan comes after both children have reached their state, since it records what holds at
    // that moment.
    CProcPerfSource source;
    ASSERT_TRUE(Scan(source, std::to_string(kProcess)));
    ULONGLONG bytes = 0;
    ASSERT_TRUE(source.ScannedWorkingSet(static_cast<DWORD>(child.Pid()), bytes));
    EXPECT_GT(bytes, 0u);
    // The two figures are taken at different moments, so they may differ by up to 256 KiB.
    EXPECT_NEAR(static_cast<double>(bytes), static_cast<double>(AskedWorkingSet(child.Pid())), 256 * 1024.0)
        << "an idle child's resident set";
    if (const DWORD kernelThread = SomeKernelThread()) {
        ASSERT_TRUE(source.ScannedWorkingSet(kernelThread, bytes));
        EXPECT_EQ(bytes, 0u) << "no memory of its own";
        EXPECT_EQ(AskedWorkingSet(static_cast<pid_t>(kernelThread)), 0u);
    }
    // A zombie is answered with zero, which differs from the refusals below: the scan did see it.
    ASSERT_TRUE(source.ScannedWorkingSet(static_cast<DWORD>(zombie.Pid()), bytes));
    EXPECT_EQ(bytes, 0u) << "a zombie has no memory left";
    EXPECT_FALSE(source.ScannedWorkingSet(0, bytes)) << "the idle process is no process to ask";
    EXPECT_FALSE(source.ScannedWorkingSet(5'000'000, bytes)) << "no such process";
}

TEST(ScannedWorkingSet, OnlyAFreshScanOfTheLiveProcessObjectAlone)
{
    ChildProcess child("child");
    ASSERT_EQ(child.ReadLine(), "ready");
    const DWORD pid = static_cast<DWORD>(child.Pid());
    ULONGLONG bytes = 0;
    CProcPerfSource source;
    EXPECT_FALSE(source.ScannedWorkingSet(pid, bytes)) << "no scan yet";
    // This query covers processes and threads together. It succeeds as a query, yet gives no
    // working sets to answer from.
    ASSERT_TRUE(Scan(source, std::to_string(kProcess) + " " + std::to_string(kThread) + " " + std::to_string(pid)));
    EXPECT_FALSE(source.ScannedWorkingSet(pid, bytes)) << "the thread list's scan reads no statm";

    ASSERT_TRUE(Scan(source, std::to_string(kProcess)));
    EXPECT_TRUE(source.ScannedWorkingSet(pid, bytes));
    // Sleeps 50 ms beyond the limit, so the scan that answered just before is certainly too old.
    std::this_thread::sleep_for(std::chrono::milliseconds(CProcPerfSource::kScannedMemoryFreshMs + 50));
    EXPECT_FALSE(source.ScannedWorkingSet(pid, bytes)) << "too old to be this refresh's";

    ProcFixture fixture;
    // The fixture uses the live child's identifier and gives it a statm file whose second field,
    // the resident pages, is 50. The refusal therefore comes from the source reading a tree of
    // files, not from missing data.
    fixture.AddProcess({pid, "child", 1, 1, 1});
    fixture.Write(std::to_string(pid) + "/statm", "100 50 0 0 0 0 0\n");
    CProcPerfSource tree(fixture.Root());
    ASSERT_TRUE(Scan(tree, std::to_string(kProcess)));
    EXPECT_FALSE(tree.ScannedWorkingSet(pid, bytes)) << "a tree of files says nothing of the live process";
}

// The process operations ask the machine first: the scan its process-list query was served
// answers them.
TEST(ScannedWorkingSet, TheMachineAnswersFromTheScanItsLastQueryServed)
{
    CLocalMachine machine;
    ChildProcess child("child");
    ASSERT_EQ(child.ReadLine(), "ready");
    ULONGLONG bytes = 0;
    EXPECT_FALSE(machine.ScannedWorkingSet(static_cast<DWORD>(child.Pid()), bytes)) << "no scan yet";
    DWORD size = 0;
    // The size query goes through the machine, whose own source takes the scan, so the same
    // machine object has to be asked afterwards.
    ASSERT_EQ(machine.QueryPerformance(std::to_string(kProcess), nullptr, &size), ERROR_SUCCESS);
    ASSERT_TRUE(machine.ScannedWorkingSet(static_cast<DWORD>(child.Pid()), bytes));
    EXPECT_GT(bytes, 0u);
}

// Scanned as nobody (no CAP_SYS_PTRACE), a root process's memory is as closed to the scan as to
// GetProcessMemoryInfo, while the prober's own is open.
TEST(ScannedWorkingSet, AnotherUsersProcessGivesZeroAsAskingItWould)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to run the prober as another user";
    ChildProcess target("child");
    ASSERT_EQ(target.ReadLine(), "ready");
    // The prober runs with user and group 65534 and is given the root-owned target's identifier.
    // If it cannot be started that way, the test is skipped instead of failing.
    ChildProcess probe("scan_probe", {std::to_string(target.Pid())}, 65534, 65534);
    if (probe.StartError() != 0)
        GTEST_SKIP() << "a helper cannot run as nobody here: " << std::strerror(probe.StartError());
    std::map<std::string, std::string> results;
    // The prober prints name=value lines, and reading goes on until no line is left. Lines without
    // an equals sign are passed over.
    while (const std::optional<std::string> line = probe.ReadLine()) {
        const std::size_t equals = line->find('=');
        if (equals != std::string::npos)
            results[line->substr(0, equals)] = line->substr(equals + 1);
    }
    // This has to stop the test before the lookups, because operator[] creates an empty entry for
    // a missing name, and an empty "self" would pass both of its checks.
    ASSERT_EQ(results.size(), 2u) << "the prober ran";
    EXPECT_EQ(results["target"], "0");
    EXPECT_NE(results["self"], "0");
    EXPECT_NE(results["self"], "none");
}

}  // namespace
