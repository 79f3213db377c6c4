// The process list on a remote machine: this machine seen through the test's own pmcd on
// 127.0.0.1, with children the test starts and ends.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <thread>

#include "model/ProcessList.h"
#include "model/ProcessOps.h"
#include "support/FakeListView.h"
#include "support/PcpDaemon.h"
#include "support/ChildProcess.h"
#include "support/TempSettings.h"
#include "platform/ProcessDetails.h"

namespace {

using Clock = std::chrono::steady_clock;

// Takes the first row with this identifier, live or stale, so a row found does not by itself mean
// the process still runs. The waiting loops below read null as "no refresh has brought the row
// yet".
CListEntry* RowOf(const CBaseList& list, pid_t pid)
{
    for (CListEntry* e : list.Entries())
        if (e->GetId() == static_cast<DWORD>(pid))
            return e;
    return nullptr;
}

// Each test builds its own list on this fixture's view and machine, points it at the daemon and
// refreshes until the daemon's answers show. The lists are locals of the test bodies, so they are
// gone before the view, the machine and the daemon they use.
class ProcessListRemoteTest : public ::testing::Test {
protected:
    // The previous pointer is read while the global one still holds it; the body runs after every
    // member is built, so what gets installed is a complete object.
    ProcessListRemoteTest() : previousOps(GetProcessOps()) { SetProcessOps(&ops); }
    // Put back in the destructor's body, before the members go, so the global pointer is not left
    // on a destroyed ops.
    ~ProcessListRemoteTest() override { SetProcessOps(previousOps); }

    // A fatal failure here keeps the test body from running, so no test waits out its refreshes
    // against a daemon that did not start.
    void SetUp() override { ASSERT_TRUE(daemon.Ready()) << daemon.Failure(); }

    // Refreshes as the view's timer would, until the condition holds; false after 30 s.
    template <class Condition> bool RefreshUntil(CBaseList& list, Condition condition)
    {
        const auto end = Clock::now() + std::chrono::seconds(30);
        for (;;) {
            list.Refresh(FALSE);
            // Asked only after a refresh, and before the clock is looked at, so a condition that
            // comes true on the last round still counts.
            if (condition())
                return true;
            if (Clock::now() > end)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    }

    TempSettings settings;
    CLocalMachine machine;
    // Holds the address of machine, which therefore has to be declared above it.
    ProcessOps ops{&machine};
    ProcessOps* previousOps;
    FakeListView view;
    PcpDaemon daemon;
};

TEST_F(ProcessListRemoteTest, ASpinningChildShowsAShareFromTheSnapshotAndGoesStaleWhenKilled)
{
    CProcessList list(&view, machine);
    ChildProcess child("child");
    ASSERT_EQ(child.ReadLine(), "ready");
    list.ConnectMachine(daemon.Address());
    EXPECT_TRUE(list.IsRemote());
    EXPECT_EQ(list.GetTitle(), daemon.Address());
    ASSERT_TRUE(RefreshUntil(list, [&] { return RowOf(list, child.Pid()) != nullptr; }));
    CListEntry* row = RowOf(list, child.Pid());
    EXPECT_EQ(row->GetLabel(), "vt_helper_child");
    EXPECT_EQ(row->GetPath(), "") << "no path is read for a remote process";
    EXPECT_EQ(row->GetWindow(), HWND());
    EXPECT_NE(row->GetIcon(), nullptr);
    EXPECT_EQ(list.GetProcessorCount(), static_cast<int>(sysconf(_SC_NPROCESSORS_ONLN)));
    // The daemon serves this same machine, so its memory total has to equal the one read here
    // directly.
    EXPECT_EQ(list.MemoryStatus().dwTotalPhys, [] {
        MEMORYSTATUS status{};
        GlobalMemoryStatus(&status);
        return status.dwTotalPhys;
    }());
    // Waited for separately: the row being there does not promise that its working set has a value
    // yet.
    ASSERT_TRUE(RefreshUntil(list, [&] { return row->GetWorkingSet() > 0; }));
    // The expected text is built from the row's own number, because a second reading of a running
    // process could differ.
    EXPECT_EQ(row->GetMemoryTip(), CListEntry::FormatKilobytes(row->GetWorkingSet() >> 10) + " - Working Set " +
                                       CListEntry::FormatSize(row->GetWorkingSet()));
    EXPECT_EQ(row->GetNameTip(), "[" + std::to_string(child.Pid()) + "] vt_helper_child")
        << "no priority class is claimed for a remote process";

    // Enough 300 ms bursts for at least 2 % of the machine over the nominal second.
    const int bursts = std::max(1, (list.GetProcessorCount() * 2 + 29) / 30);
    // The division rounds up: 8 processors give 45 / 30 = 1 burst, 16 give 61 / 30 = 2, which is
    // 600 ms against the 320 ms that 2 % of 16 processors comes to. Waiting for each "spun" makes
    // sure the time is spent before the next refresh.
    for (int i = 0; i < bursts; ++i) {
        ASSERT_TRUE(child.Send("spin"));
        ASSERT_EQ(child.ReadLine(), "spun");
    }
    ASSERT_TRUE(RefreshUntil(list, [&] { return row->GetCpu() > 0; }));
    EXPECT_FALSE(row->IsStale());
    EXPECT_EQ(RowOf(list, child.Pid()), row);

    // Ending it is not this program's to do on a remote machine.
    list.Kill(row);
    list.Refresh(FALSE);
    EXPECT_EQ(kill(child.Pid(), 0), 0) << "the process lives on";

    const pid_t pid = child.Pid();
    child.Stop();
    ASSERT_TRUE(RefreshUntil(list, [&] { return row->IsStale(); }));
    EXPECT_EQ(RowOf(list, pid), row);
    // One process ending is no failure of the machine, so its status must not change with it.
    EXPECT_EQ(list.GetMachineStatus().state, MachineState::kAnswering);
}

TEST_F(ProcessListRemoteTest, AMachineThatStopsAnsweringTurnsItsRowsStaleAndTheyComeBackWhenItAnswers)
{
    CProcessList list(&view, machine);
    list.ConnectMachine(daemon.Address());
    // The test's own process is watched because it outlives the test: if its row goes stale, only
    // the silent machine can be the cause.
    ASSERT_TRUE(RefreshUntil(list, [&] { return RowOf(list, getpid()) != nullptr; }));
    CListEntry* own = RowOf(list, getpid());

    daemon.Pause();
    auto longest = Clock::duration::zero();
    // The condition refreshes once more itself, so that this one call can be timed; the refresh
    // RefreshUntil makes before it is not measured.
    const bool stale = RefreshUntil(list, [&] {
        const auto start = Clock::now();
        list.Refresh(FALSE);
        longest = std::max(longest, Clock::now() - start);
        return own->IsStale();
    });
    // Status and rows are read while the daemon is still paused, but checked only after Resume,
    // since a failing ASSERT leaves the test at once and would skip it.
    const MachineStatus status = list.GetMachineStatus();
    const bool allStale =
        std::all_of(list.Entries().begin(), list.Entries().end(), [](const CListEntry* e) { return e->IsStale(); });
    daemon.Resume();
    ASSERT_TRUE(stale);
    EXPECT_TRUE(allStale);
    EXPECT_EQ(status.reason, "not answering");
    // libpcp waits 10 s for a silent pmcd; a refresh that waited with it would show here.
    EXPECT_LT(longest, std::chrono::seconds(2));

    ASSERT_TRUE(RefreshUntil(list, [&] { return !own->IsStale(); }));
    EXPECT_EQ(RowOf(list, getpid()), own) << "the same row, its history kept";
    EXPECT_EQ(list.GetMachineStatus().reason, "");
}

// Who runs the child and what it runs, as the collector gives them and the tooltip shows them:
// control characters escaped as the local reader escapes them.
std::string ExpectedCommandLine() { return ChildProcess::HelperPath("child") + " --title tab\\there\\nnext"; }

TEST_F(ProcessListRemoteTest, ARemoteRowsTooltipShowsItsOwnerStartAndCommandLineOnlyWhileItIsTheOne)
{
    CProcessList list(&view, machine);
    ChildProcess child("child", {"--title", "tab\there\nnext"});
    ASSERT_EQ(child.ReadLine(), "ready");
    list.ConnectMachine(daemon.Address());
    ASSERT_TRUE(RefreshUntil(list, [&] { return RowOf(list, child.Pid()) != nullptr; }));
    CListEntry* row = RowOf(list, child.Pid());
    // The start time has to match exactly, as the details below are asked for by identifier and
    // start together.
    EXPECT_EQ(row->GetStartTime(), child.StartTime());
    const std::optional<std::time_t> started = StartedAt(child.StartTime());
    ASSERT_TRUE(started.has_value());
    const std::string expected =
        UserName(getuid()) + " - Started " + LocalDateTime(*started) + "\n" + ExpectedCommandLine();
    EXPECT_EQ(row->GetNameTipDetails(), expected);

    // Asked under another start, the collector gives nothing of this process.
    const std::optional<ProcessDetails> other = list.RemoteDetails(child.Pid(), child.StartTime() + 10'000'000);
    // An answer with empty fields differs from no answer at all, which is what a list without a
    // remote machine gives at the end of this test.
    ASSERT_TRUE(other.has_value()) << "its start still stands for itself";
    EXPECT_EQ(other->owner, "");
    EXPECT_EQ(other->commandLine, "");

    const pid_t pid = child.Pid();
    const LONGLONG start = child.StartTime();
    child.Stop();
    ASSERT_TRUE(RefreshUntil(list, [&] { return row->IsStale(); }));
    const std::optional<ProcessDetails> gone = list.RemoteDetails(pid, start);
    // Either form is accepted, no details or empty ones; what matters is that nothing of the ended
    // process is still handed out.
    EXPECT_TRUE(!gone || (gone->owner.empty() && gone->commandLine.empty())) << "forgotten when it left";
    EXPECT_EQ(row->GetNameTipDetails(), expected) << "the row keeps the last ones given";

    CProcessList local(&view, machine);
    EXPECT_EQ(local.RemoteDetails(static_cast<DWORD>(getpid()), 0), std::nullopt) << "nothing remote here";
}

// A machine without the linux agent gives no boot time: the start is left out, the rest shows.
TEST(ProcessListRemoteDetailsTest, AMachineWithoutItsBootTimeLeavesTheStartOut)
{
    // This test stands outside the fixture because it needs a daemon started with other agents
    // than the fixture's.
    PcpDaemon daemon(PcpDaemon::Threads::kProcessesOnly, PcpDaemon::Access::kOpen, PcpDaemon::Transport::kPlain,
                     "127.0.0.1", PcpDaemon::Agents::kProcOnly);
    ASSERT_TRUE(daemon.Ready()) << daemon.Failure();
    TempSettings settings;
    CLocalMachine machine;
    FakeListView view;
    CProcessList list(&view, machine);
    ChildProcess child("child", {"--title", "tab\there\nnext"});
    ASSERT_EQ(child.ReadLine(), "ready");
    list.ConnectMachine(daemon.Address());
    // The refresh sits inside the condition, so every try asks the list again.
    ASSERT_TRUE(WaitUntil([&] {
        list.Refresh(FALSE);
        return RowOf(list, child.Pid()) != nullptr;
    }));
    // Compared whole, so a leftover " - Started " or an empty date would fail here.
    EXPECT_EQ(RowOf(list, child.Pid())->GetNameTipDetails(), UserName(getuid()) + "\n" + ExpectedCommandLine());
}

}  // namespace
