/*
 * Checks that a hook set with SetBeepHookForTesting() receives the frequency and duration of each
 * Beep() call, in order.
 */
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "platform/Beep.h"

TEST(Beep, HookSeesEveryCallInsteadOfTheDisplay)
{
    std::vector<std::pair<DWORD, DWORD>> calls;
    SetBeepHookForTesting([&](DWORD frequency, DWORD duration) { calls.emplace_back(frequency, duration); });
    EXPECT_TRUE(Beep(440, 100));
    EXPECT_TRUE(Beep(800, 50));
    // The hook refers to the local vector, so it is removed before that vector goes away.
    SetBeepHookForTesting({});
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[1], std::make_pair(DWORD{800}, DWORD{50}));
}
