/*
 * Checks that a process identity, made of an identifier and a start time, acts only on the process
 * that had both. Act runs GetPriorityClass inside WithProcess, so an outcome shows whether the
 * callback ran and whether its handle worked. One child is taken from running to zombie to reaped,
 * and the order matters because each stage can be seen only once.
 */
#include <csignal>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include "platform/ProcessIdentity.h"
#include "support/ChildProcess.h"

namespace {

// Whether the identity acts, and whether the handle it acts with reaches the process.
struct Outcome {
    bool acted = false;
    DWORD priorityClass = 0;
};

Outcome Act(CProcessIdentity& identity)
{
    Outcome outcome;
    outcome.acted = identity.WithProcess([&](HANDLE process) { outcome.priorityClass = GetPriorityClass(process); });
    return outcome;
}

void WaitForExit(const ChildProcess& child)
{
    // WNOWAIT waits for the exit but leaves the child a zombie, so Reap can still collect it
    // later.
    siginfo_t info{};
    ASSERT_EQ(waitid(P_PID, static_cast<id_t>(child.Pid()), &info, WEXITED | WNOWAIT), 0);
}

}  // namespace

TEST(ProcessIdentity, ActsOnlyOnTheProcessThatStartedThenWhileItRuns)
{
    ChildProcess child("child");
    ASSERT_EQ(child.ReadLine(), "ready");
    const auto pid = static_cast<DWORD>(child.Pid());
    const LONGLONG start = child.StartTime();
    ASSERT_NE(start, 0);

    CProcessIdentity none;
    EXPECT_FALSE(none.NamesProcess());
    EXPECT_FALSE(Act(none).acted);

    CProcessIdentity other(pid, start + 1);
    EXPECT_FALSE(Act(other).acted) << "the identifier's owner started at another time";
    CProcessIdentity running(pid, start);
    EXPECT_TRUE(running.Is(pid, start));
    EXPECT_FALSE(running.Is(pid, start + 1));
    const Outcome live = Act(running);
    EXPECT_TRUE(live.acted);
    EXPECT_NE(live.priorityClass, 0u) << "through a handle on it";

    CProcessIdentity moved = std::move(running);
    EXPECT_TRUE(Act(moved).acted) << "the handle goes with the identity";

    child.Signal(SIGKILL);
    WaitForExit(child);
    EXPECT_FALSE(Act(moved).acted) << "a zombie has exited";
    child.Reap();
    EXPECT_FALSE(Act(moved).acted) << "and once ended, ended for good";
}
