// The reader on this machine's live processes, with children the test starts and ends itself.

#include <dirent.h>
#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <iterator>
#include <set>
#include <gtest/gtest.h>

#include "perf/PerfData.h"
#include "platform/ProcFiles.h"
#include "platform/ProcParsers.h"
#include <QTemporaryDir>

#include "support/ChildProcess.h"
#include "support/LiveProcesses.h"

namespace {

// In a snapshot begun after the call: the newest one finished may be older than what the test did.
bool FindProcess(CPerfData& data, DWORD id, PerfInstance& found)
{
    data.RequestFreshSnapshot();
    PerfInstance record;
    for (BOOL ok = data.GetFirstProcess(record); ok; ok = data.GetNextProcess(record)) {
        if (record.id == id) {
            found = record;
            return true;
        }
    }
    return false;
}

class PerfDataLiveTest : public ::testing::Test {
protected:
    void SetUp() override { data.ConnectLocal(); }
    CLocalMachine machine;
    CPerfData data{machine};
};

TEST_F(PerfDataLiveTest, StartedChildAppearsWithItsIdAndFullName)
{
    QTemporaryDir own;
    const std::string path = ChildProcess::CopyOfHelper("child", own.path().toStdString(), "vt_helper_perf_child");
    ASSERT_FALSE(path.empty());
    ChildProcess child(path, {}, std::nullopt, std::nullopt, 0);
    ASSERT_EQ(child.ReadLine(), "ready");
    PerfInstance record;
    ASSERT_TRUE(FindProcess(data, static_cast<DWORD>(child.Pid()), record));
    EXPECT_EQ(record.name, "vt_helper_perf_child") << "the kernel's 15 characters completed from argv[0]";
    EXPECT_GT(record.startTime, 0);
    EXPECT_GE(data.GetProcessorCount(), 1);

    PerfInstance first;
    ASSERT_TRUE(data.GetFirstProcess(first));
    EXPECT_EQ(first.id, 0u);
    EXPECT_EQ(first.name, "Idle");
}

TEST_F(PerfDataLiveTest, SpinningChildGainsProcessorTime)
{
    ChildProcess child("child");
    ASSERT_EQ(child.ReadLine(), "ready");
    PerfInstance before;
    ASSERT_TRUE(FindProcess(data, static_cast<DWORD>(child.Pid()), before));
    ASSERT_TRUE(child.Send("spin"));
    ASSERT_EQ(child.ReadLine(), "spun");
    PerfInstance after;
    ASSERT_TRUE(FindProcess(data, static_cast<DWORD>(child.Pid()), after));
    EXPECT_GE(after.processorTime - before.processorTime, 2'000'000.0) << "300 ms of spinning in 100 ns units";
}

TEST_F(PerfDataLiveTest, ChildWithThreeExtraThreadsHasFourThreadInstances)
{
    ChildProcess child("child");
    ASSERT_EQ(child.ReadLine(), "ready");
    ASSERT_TRUE(child.Send("threads 3"));
    ASSERT_EQ(child.ReadLine(), "threads");
    const DWORD pid = static_cast<DWORD>(child.Pid());

    int byIdentifier = 0;
    PerfInstance record;
    for (BOOL ok = data.GetFirstThreadOfProcess(pid, record); ok; ok = data.GetNextThreadOfProcess(record))
        ++byIdentifier;
    EXPECT_EQ(byIdentifier, 4);

    // By position, counted in one snapshot: the first step takes it (Idle's threads come first),
    // the child's position is looked up in that same snapshot, and the walk goes on from there.
    // Processes that start and end meanwhile cannot move the child between the two.
    ASSERT_TRUE(data.GetFirstThread(0, record));
    PerfInstance now;
    ASSERT_TRUE(data.FindProcessInstance(pid, now));
    int byPosition = 0;
    for (BOOL ok = data.GetNextThread(now.position, record); ok; ok = data.GetNextThread(now.position, record))
        ++byPosition;
    EXPECT_EQ(byPosition, 4);
}

TEST_F(PerfDataLiveTest, OneInstancePerProcessPlusIdle)
{
    const std::set<DWORD> before = ProcessIdsInProc();
    std::multiset<DWORD> walked;
    PerfInstance record;
    data.RequestFreshSnapshot();
    for (BOOL ok = data.GetFirstProcess(record); ok; ok = data.GetNextProcess(record))
        walked.insert(record.id);
    const std::set<DWORD> after = ProcessIdsInProc();

    EXPECT_EQ(walked.count(0), 1u) << "Idle, and the total is not handed out";
    std::vector<DWORD> stable;
    std::set_intersection(before.begin(), before.end(), after.begin(), after.end(), std::back_inserter(stable));
    for (DWORD id : stable)
        EXPECT_EQ(walked.count(id), 1u) << "process " << id << " lived throughout";
    int passing = 0;
    for (DWORD id : walked)
        passing += id != 0 && !before.count(id) && !after.count(id) ? 1 : 0;
    EXPECT_LE(passing, 20) << "only processes that came and went during the walk are extra";
}

// The machine name under host names of our choosing, set in a UTS namespace of a child so the
// machine's own name is untouched. Needs the right to create namespaces (root here).
TEST(MachineNameTest, LongNamesAndLeadingBackslashes)
{
    struct Case {
        std::string hostName;
        std::string expected;
    };
    const Case cases[] = {
        {"box-with-a-name-well-past-fifteen.example.org", "\\\\box-with-a-name-well-past-fifteen"},
        {"\\\\already", "\\\\already"},
        {std::string(64, 'n'), "\\\\" + std::string(64, 'n')},
    };
    for (const Case& c : cases) {
        int answer[2];
        ASSERT_EQ(pipe(answer), 0);
        const pid_t child = fork();
        if (child == 0) {
            if (unshare(CLONE_NEWUTS) != 0 || sethostname(c.hostName.data(), c.hostName.size()) != 0)
                _exit(2);
            CLocalMachine machine;
            CPerfData data(machine);
            data.ConnectLocal();
            const std::string name = data.GetMachineName();
            _exit(write(answer[1], name.data(), name.size()) == static_cast<ssize_t>(name.size()) ? 0 : 3);
        }
        close(answer[1]);
        char buffer[128];
        const ssize_t n = read(answer[0], buffer, sizeof buffer);
        close(answer[0]);
        int status = 0;
        waitpid(child, &status, 0);
        if (WIFEXITED(status) && WEXITSTATUS(status) == 2)
            GTEST_SKIP() << "no right to create a UTS namespace";
        ASSERT_GT(n, 0);
        EXPECT_EQ(std::string(buffer, n), c.expected);
    }
}

}  // namespace
