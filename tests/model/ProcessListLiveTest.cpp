// The process list on this machine's live processes, with children the test starts and ends.

#include <algorithm>
#include <chrono>
#include <fstream>
#include <csignal>
#include <cstdlib>
#include <sys/wait.h>
#include <thread>
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "model/ProcessList.h"
#include "model/ProcessOps.h"
#include "platform/LocalMachine.h"
#include "support/FakeListView.h"
#include "support/ChildProcess.h"
#include "support/RefreshOfNow.h"
#include "support/TempSettings.h"

namespace {

// The state letter of /proc/<pid>/stat (the field after the parenthesised name).
char ProcessState(pid_t pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const size_t close = text.rfind(')');
    return close != std::string::npos && close + 2 < text.size() ? text[close + 2] : '?';
}

CListEntry* RowOf(const CProcessList& list, pid_t pid)
{
    for (CListEntry* e : list.Entries())
        if (e->GetId() == static_cast<DWORD>(pid))
            return e;
    return nullptr;
}

class ProcessListLiveTest : public ::testing::Test {
protected:
    ProcessListLiveTest() : previousOps(GetProcessOps()) { SetProcessOps(&ops); }
    ~ProcessListLiveTest() override { SetProcessOps(previousOps); }

    TempSettings settings;
    CLocalMachine machine;
    ProcessOps ops{&machine};
    ProcessOps* previousOps;
    FakeListView view;
};

TEST_F(ProcessListLiveTest, SpinningChildShowsAShareAndGoesStaleWhenKilled)
{
    // A copy of the helper at a path of this test's own: other tests running at the same time
    // start the helper too, and a new process of the same path would rightly take over the
    // stale row this test watches.
    QTemporaryDir own;
    const std::string path = ChildProcess::CopyOfHelper("child", own.path().toStdString(), "vt_helper_spinning_child");
    ASSERT_FALSE(path.empty());
    CProcessList list(&view, machine);
    ChildProcess child(path, {}, std::nullopt, std::nullopt, 0);
    ASSERT_EQ(child.ReadLine(), "ready");
    RefreshOfNow(list);
    CListEntry* row = RowOf(list, child.Pid());
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->GetLabel(), "vt_helper_spinning_child") << "completed from argv[0]";
    EXPECT_EQ(row->GetPath(), path);
    EXPECT_GT(row->GetWorkingSet(), 0u);
    ASSERT_NE(RowOf(list, 0), nullptr);
    EXPECT_EQ(RowOf(list, 0)->GetLabel(), "%Free resources");

    // Enough 300 ms bursts for at least 2 % of the machine over the nominal second.
    const int bursts = std::max(1, (list.GetProcessorCount() * 2 + 29) / 30);
    for (int i = 0; i < bursts; ++i) {
        ASSERT_TRUE(child.Send("spin"));
        ASSERT_EQ(child.ReadLine(), "spun");
    }
    RefreshOfNow(list);
    ASSERT_EQ(RowOf(list, child.Pid()), row);
    EXPECT_GT(row->GetCpu(), 0u);
    EXPECT_FALSE(row->IsStale());
    const ULONGLONG workingSet = ops.GetWorkingSet(child.Pid());
    EXPECT_EQ(row->GetMemoryTip(),
              CListEntry::FormatKilobytes(workingSet >> 10) + " - Working Set " + CListEntry::FormatSize(workingSet));

    const pid_t pid = child.Pid();
    child.Stop();
    RefreshOfNow(list);
    ASSERT_EQ(RowOf(list, pid), row) << "the ended process keeps its row";
    EXPECT_TRUE(row->IsStale());
    list.ClearStale(nullptr);
    EXPECT_EQ(RowOf(list, pid), nullptr);
    EXPECT_TRUE(view.Left(row));
}

// The list's refresh reads no /proc for the list itself: every block it is served was scanned by
// the source's own thread. A process started after a refresh is missing from the next refresh,
// which is served the scan the one before asked for, and there in the one after.
TEST_F(ProcessListLiveTest, RefreshesAreServedTheScansOfAThreadOfTheirOwn)
{
    QTemporaryDir own;
    const std::string path = ChildProcess::CopyOfHelper("child", own.path().toStdString(), "vt_helper_newcomer");
    ASSERT_FALSE(path.empty());
    CProcessList list(&view, machine);
    list.Refresh(FALSE);
    EXPECT_NE(machine.Scans().LastScannedBy(), gettid());
    EXPECT_GT(list.GetCount(), 1);
    ChildProcess child(path, {}, std::nullopt, std::nullopt, 0);
    ASSERT_EQ(child.ReadLine(), "ready");

    const unsigned finished = machine.Scans().FinishedScans();
    list.Refresh(FALSE);
    EXPECT_NE(machine.Scans().LastScannedBy(), gettid());
    EXPECT_EQ(RowOf(list, child.Pid()), nullptr) << "served the scan from before the child";
    for (int i = 0; i < 1000 && machine.Scans().FinishedScans() == finished; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    list.Refresh(FALSE);
    EXPECT_NE(machine.Scans().LastScannedBy(), gettid());
    ASSERT_NE(RowOf(list, child.Pid()), nullptr) << "the scan the refresh before asked for";
    EXPECT_EQ(RowOf(list, child.Pid())->GetLabel(), "vt_helper_newcomer");
}

TEST_F(ProcessListLiveTest, TitleIconAndKill)
{
    CProcessList list(&view, machine);
    EXPECT_EQ("\\\\" + list.GetTitle(), list.GetMachineName()) << "the computer name, no backslashes";
    EXPECT_NE(list.GetIcon(), nullptr);
    ChildProcess child("child");
    ASSERT_EQ(child.ReadLine(), "ready");
    RefreshOfNow(list);
    ASSERT_NE(RowOf(list, child.Pid()), nullptr);
    list.Kill(RowOf(list, child.Pid()));
    // Ended, not yet reaped: the child is ours to wait for when the fixture goes.
    for (int i = 0; i < 500 && ProcessState(child.Pid()) != 'Z'; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(ProcessState(child.Pid()), 'Z');
    EXPECT_NE(RowOf(list, child.Pid()), nullptr) << "the row stays until the next refresh";
    list.Kill(nullptr);
}

// A zombie has exited; only its parent has yet to read its end. Its row is marked ended by the
// refresh, and before that by any operation on the row.
TEST_F(ProcessListLiveTest, AZombiesRowIsMarkedEnded)
{
    QTemporaryDir own;
    const std::string path = ChildProcess::CopyOfHelper("child", own.path().toStdString(), "vt_helper_zombie");
    ASSERT_FALSE(path.empty());
    CProcessList list(&view, machine);
    ChildProcess first(path, {}, std::nullopt, std::nullopt, 0);
    ChildProcess second(path, {}, std::nullopt, std::nullopt, 0);
    ASSERT_EQ(first.ReadLine(), "ready");
    ASSERT_EQ(second.ReadLine(), "ready");
    RefreshOfNow(list);
    CListEntry* byRefresh = RowOf(list, first.Pid());
    CListEntry* byOperation = RowOf(list, second.Pid());
    ASSERT_NE(byRefresh, nullptr);
    ASSERT_NE(byOperation, nullptr);
    EXPECT_TRUE(byOperation->WithProcess([](HANDLE) {})) << "running";

    for (const ChildProcess* child : {&first, &second}) {
        child->Signal(SIGKILL);
        siginfo_t info{};
        ASSERT_EQ(waitid(P_PID, static_cast<id_t>(child->Pid()), &info, WEXITED | WNOWAIT), 0);
        ASSERT_EQ(ProcessState(child->Pid()), 'Z') << "ended, not reaped";
    }
    EXPECT_FALSE(byOperation->WithProcess([](HANDLE) { ADD_FAILURE() << "acted on a zombie"; }));
    EXPECT_TRUE(byOperation->IsStale());
    RefreshOfNow(list);
    EXPECT_TRUE(byRefresh->IsStale());
    EXPECT_EQ(RowOf(list, first.Pid()), byRefresh) << "no new row for the zombie";
    EXPECT_EQ(std::count_if(list.Entries().begin(), list.Entries().end(),
                            [&](const CListEntry* e) { return e->GetId() == static_cast<DWORD>(first.Pid()); }),
              1);
}

TEST_F(ProcessListLiveTest, CheckRespondingLeavesRowsWithoutWindowsAlone)
{
    CProcessList list(&view, machine);
    ChildProcess child("child");
    ASSERT_EQ(child.ReadLine(), "ready");
    RefreshOfNow(list);
    CListEntry* row = RowOf(list, child.Pid());
    ASSERT_NE(row, nullptr);
    EXPECT_FALSE(row->GetWindow());
    row->SetHung(TRUE);
    list.CheckResponding();
    EXPECT_TRUE(row->IsHung()) << "no window, no probe: the flag stays as it was";
    EXPECT_EQ(list.GetCurrentIds().size(), static_cast<size_t>(list.GetCount()));
}

// A window of a child of ours that answers the window manager's ping, and stops answering while
// the child is stopped.
TEST_F(ProcessListLiveTest, CheckRespondingFlagsAWindowThatStopsAnswering)
{
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "no display";
    ChildProcess child("x11client");
    ASSERT_EQ(child.ReadLine().value_or("").rfind("window ", 0), 0u);
    // Let any window list this process read before the child's window existed expire.
    std::this_thread::sleep_for(std::chrono::milliseconds(WindowListMaxAgeMs + 50));
    CProcessList list(&view, machine);
    list.SetShowUnresponsive(FALSE);  // five seconds of patience while it should answer: the machine may be busy
    RefreshOfNow(list);
    CListEntry* row = RowOf(list, child.Pid());
    ASSERT_NE(row, nullptr);
    ASSERT_TRUE(row->GetWindow()) << "the child's window was found";
    list.CheckResponding();
    EXPECT_FALSE(row->IsHung());

    ASSERT_TRUE(child.Freeze());
    list.SetShowUnresponsive(TRUE);  // a second is enough to tell a stopped one
    list.CheckResponding();
    EXPECT_TRUE(row->IsHung());
    EXPECT_NE(row->GetNameTip().find(" - Not Responding"), std::string::npos);

    ASSERT_EQ(kill(child.Pid(), SIGCONT), 0);
    list.SetShowUnresponsive(FALSE);
    // The answers to the pings it missed arrive late, and until one has come a window that failed
    // fails again at once; a check after them finds it answering.
    for (int attempt = 0; attempt < 50 && row->IsHung(); ++attempt) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        list.CheckResponding();
    }
    EXPECT_FALSE(row->IsHung());
}

}  // namespace
