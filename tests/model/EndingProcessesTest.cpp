// End Process on this machine's live processes: asked to end first, killed when still there after
// the grace period, or killed at once.

#include <poll.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <optional>
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include "model/ProcessList.h"
#include "model/ProcessOps.h"
#include "support/ChildProcess.h"
#include "support/RefreshOfNow.h"
#include "support/FakeListView.h"
#include "support/TempSettings.h"

namespace {

// Long enough for any loaded machine to deliver a signal, well past the grace period.
constexpr int kPatienceMs = 10000;

class EndingProcessesTest : public ::testing::Test {
protected:
    EndingProcessesTest() : previousOps(GetProcessOps()) { SetProcessOps(&ops); }
    ~EndingProcessesTest() override { SetProcessOps(previousOps); }

    // A child that ignores SIGTERM when deaf, and its row.
    CListEntry* StartChild(bool deaf)
    {
        if (child.ReadLine() != "ready" || (deaf && (!child.Send("deaf") || child.ReadLine() != "deaf")))
            return nullptr;
        RefreshOfNow(list);
        for (CListEntry* entry : list.Entries())
            if (entry->GetId() == static_cast<DWORD>(child.Pid()))
                return entry;
        return nullptr;
    }

    // The signal that ended the child (not reaped: the fixture does that), once it has ended
    // within the time; nullopt otherwise. With events, the event loop runs meanwhile (End
    // Process's timer); without, nothing of the program runs while the test waits.
    std::optional<int> EndingSignal(bool events, int withinMs = kPatienceMs)
    {
        const int pidfd = static_cast<int>(syscall(SYS_pidfd_open, child.Pid(), 0));
        if (pidfd < 0)
            return std::nullopt;
        QElapsedTimer waited;
        waited.start();
        pollfd ended{pidfd, POLLIN, 0};
        bool gone = false;
        while (!gone && waited.elapsed() < withinMs) {
            if (events)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            gone = poll(&ended, 1, events ? 20 : withinMs) > 0;
        }
        close(pidfd);
        siginfo_t info{};
        if (!gone || waitid(P_PID, static_cast<id_t>(child.Pid()), &info, WEXITED | WNOWAIT) != 0 ||
            info.si_code != CLD_KILLED)
            return std::nullopt;
        return info.si_status;
    }

    // Runs the event loop until End Process waits for nothing more.
    bool UntilNothingWaited()
    {
        QElapsedTimer waited;
        waited.start();
        while (list.Ending().Count() > 0 && waited.elapsed() < kPatienceMs)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        return list.Ending().Count() == 0;
    }

    bool StillAnswers() { return child.Send("threads 0") && child.ReadLine(5000) == "threads"; }

    TempSettings settings;
    CLocalMachine machine;
    ProcessOps ops{&machine};
    ProcessOps* previousOps;
    FakeListView view;
    CProcessList list{&view, machine};
    // A copy at a path of the test's own: a helper another test starts meanwhile would rightly
    // take over the row of an ended one of the same path.
    QTemporaryDir own;
    ChildProcess child{ChildProcess::CopyOfHelper("child", own.path().toStdString(), "vt_helper_ending_child"), {},
                       std::nullopt, std::nullopt, 0};
};

TEST_F(EndingProcessesTest, AProcessThatHonoursSigtermEndsByItWithoutAKill)
{
    CListEntry* row = StartChild(false);
    ASSERT_NE(row, nullptr);
    list.Kill(row);
    EXPECT_TRUE(row->IsEnding());
    // Nothing of the program runs while the test waits, so no kill can come meanwhile.
    EXPECT_EQ(EndingSignal(false), SIGTERM);
    EXPECT_EQ(list.Ending().Count(), 1u) << "waited for until its deadline";
    EXPECT_TRUE(UntilNothingWaited()) << "let go once the deadline has come";
    RefreshOfNow(list);
    EXPECT_TRUE(row->IsStale());
    EXPECT_FALSE(row->IsEnding()) << "the stale mark takes over";
}

TEST_F(EndingProcessesTest, AProcessThatIgnoresSigtermIsKilledOnceTheGracePeriodIsOver)
{
    CListEntry* row = StartChild(true);
    ASSERT_NE(row, nullptr);
    list.Kill(row);
    EXPECT_TRUE(StillAnswers()) << "SIGTERM was ignored";
    EXPECT_TRUE(row->IsEnding());
    EXPECT_NE(row->GetNameTip().find(" - Ending"), std::string::npos) << row->GetNameTip();
    RefreshOfNow(list);
    EXPECT_TRUE(row->IsEnding()) << "still ending after a refresh that finds it running";
    EXPECT_FALSE(row->IsStale());
    list.Kill(row);
    EXPECT_EQ(list.Ending().Count(), 1u) << "asked again: one deadline";
    EXPECT_EQ(EndingSignal(true), SIGKILL);
    EXPECT_TRUE(UntilNothingWaited());
}

TEST_F(EndingProcessesTest, KillAtOnceWaitsForNothing)
{
    CListEntry* row = StartChild(true);
    ASSERT_NE(row, nullptr);
    list.KillAtOnce(row);
    EXPECT_EQ(list.Ending().Count(), 0u);
    EXPECT_TRUE(row->IsEnding()) << "until the refresh finds it gone";
    EXPECT_EQ(EndingSignal(false), SIGKILL) << "no timer ran: killed by the command itself";
}

// Clearing the rows (Refresh Now) while a process is asked to end does not spare it the kill.
TEST_F(EndingProcessesTest, TheKillComesWhenTheRowHasGone)
{
    CListEntry* row = StartChild(true);
    ASSERT_NE(row, nullptr);
    list.Kill(row);
    list.RemoveAllEntries();
    EXPECT_EQ(EndingSignal(true), SIGKILL);
}

// A row whose process has ended is marked so and nothing is sent: its identifier may be
// another process's by now.
TEST_F(EndingProcessesTest, AnEndedRowsProcessIsNotAskedAgain)
{
    CListEntry* row = StartChild(false);
    ASSERT_NE(row, nullptr);
    child.Stop();
    list.Kill(row);
    list.KillAtOnce(row);
    EXPECT_TRUE(row->IsStale());
    EXPECT_FALSE(row->IsEnding());
    EXPECT_EQ(list.Ending().Count(), 0u);
}

}  // namespace
