// Whether a process stands stopped: the stat line's state and start, and the live check with its
// identity.

#include <csignal>
#include <gtest/gtest.h>

#include "platform/ProcessState.h"
#include "support/ChildProcess.h"
#include "support/SnapshotStart.h"

namespace {

// Fields 4 to 21 of a stat line, between the state and the start time.
constexpr const char* kMiddle = " 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 ";

TEST(StatRunState, StateAndStartOfWellAndBadlyFormedLines)
{
    struct Case {
        const char* what;
        std::string line;
        std::optional<char> state;  // nullopt: not parsed
        unsigned long long start;
    };
    const Case cases[] = {
        {"a plain line", std::string("42 (sleep) S") + kMiddle + "123456 0 0\n", 'S', 123456},
        {"stopped by a signal", std::string("42 (sleep) T") + kMiddle + "7 0", 'T', 7},
        {"stopped by a tracer", std::string("42 (sleep) t") + kMiddle + "7\n", 't', 7},
        {"blanks and parentheses in the name", std::string("42 (a) T (b)) R") + kMiddle + "9 1", 'R', 9},
        {"no name", "42 S 1 2 3", std::nullopt, 0},
        {"cut before the start", std::string("42 (x) S") + " 1 2 3", std::nullopt, 0},
        {"a start that is no number", std::string("42 (x) S") + kMiddle + "12ab 0", std::nullopt, 0},
        {"a start too large", std::string("42 (x) S") + kMiddle + "99999999999999999999999 0", std::nullopt, 0},
        {"a state of two letters", std::string("42 (x) SS") + kMiddle + "1 0", std::nullopt, 0},
        {"nothing after the name", "42 (x)", std::nullopt, 0},
        {"empty", "", std::nullopt, 0},
    };
    for (const Case& c : cases) {
        const std::optional<StatRunState> run = ParseStatRunState(c.line);
        ASSERT_EQ(run.has_value(), c.state.has_value()) << c.what;
        if (run) {
            EXPECT_EQ(run->state, *c.state) << c.what;
            EXPECT_EQ(run->startTicks, c.start) << c.what;
        }
    }
}

TEST(ProcessStopped, OnlyTheStoppedProcessOfThatStart)
{
    ChildProcess child("child");
    ASSERT_EQ(child.ReadLine(), "ready");
    const auto pid = static_cast<DWORD>(child.Pid());
    const LONGLONG start = SnapshotStartOf(child.Pid());
    ASSERT_GT(start, 0);
    EXPECT_FALSE(IsProcessStopped(pid, start)) << "running";
    child.Signal(SIGSTOP);
    bool stopped = false;
    for (int i = 0; i < 200 && !stopped; ++i, usleep(10'000))
        stopped = IsProcessStopped(pid, start);
    EXPECT_TRUE(stopped);
    EXPECT_TRUE(IsProcessStopped(pid, 0)) << "whichever process holds the identifier";
    EXPECT_FALSE(IsProcessStopped(pid, start - 10'000'000)) << "an earlier process on the identifier";
    child.Signal(SIGCONT);
    child.Stop();
    EXPECT_FALSE(IsProcessStopped(pid, start)) << "gone";
}

}  // namespace
