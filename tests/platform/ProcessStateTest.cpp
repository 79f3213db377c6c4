// Whether a process stands stopped: the live check with its identity.

#include <csignal>
#include <gtest/gtest.h>

#include "platform/ProcessState.h"
#include "support/ChildProcess.h"

namespace {

// The running child is refused first, so the later true answers come from the stop. A start of 0
// matches by identifier alone, while a wrong start is refused even though the process is still
// stopped.
TEST(ProcessStopped, OnlyTheStoppedProcessOfThatStart)
{
    ChildProcess child("child");
    ASSERT_EQ(child.ReadLine(), "ready");
    const auto pid = static_cast<DWORD>(child.Pid());
    const LONGLONG start = child.StartTime();
    ASSERT_GT(start, 0);
    EXPECT_FALSE(IsProcessStopped(pid, start)) << "running";
    ASSERT_TRUE(child.Freeze());
    EXPECT_TRUE(IsProcessStopped(pid, start));
    EXPECT_TRUE(IsProcessStopped(pid, 0)) << "whichever process holds the identifier";
    EXPECT_FALSE(IsProcessStopped(pid, start - 10'000'000)) << "an earlier process on the identifier";
    // The child is resumed before Stop ends it.
    child.Signal(SIGCONT);
    child.Stop();
    EXPECT_FALSE(IsProcessStopped(pid, start)) << "gone";
}

}  // namespace
