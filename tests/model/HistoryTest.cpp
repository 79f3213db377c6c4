// The ring behind a row's histories read as the plain array of the last values it stands for.
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <vector>

#include "model/History.h"

namespace {

// A reference of the same length that moves every value along, as a plain array would.
template <size_t N>
std::vector<DWORD> Shifted(const std::deque<DWORD>& pushed)
{
    std::vector<DWORD> values(N, 0);
    for (DWORD value : pushed) {
        // Rotating left by one brings the oldest value to the back, where the new one overwrites
        // it. With N = 5, pushing 1 to 7 leaves 3, 4, 5, 6, 7.
        std::rotate(values.begin(), values.begin() + 1, values.end());
        values.back() = value;
    }
    return values;
}

TEST(History, ReadsAsTheLastValuesOldestFirstAcrossEveryWrap)
{
    CHistory<5> history;
    EXPECT_EQ(std::vector<DWORD>(history.begin(), history.end()), std::vector<DWORD>(5, 0)) << "zeros at first";
    std::deque<DWORD> pushed;
    // Thirteen pushes go twice round five values and three further, so the comparison covers a
    // part-filled history and more than one wrap.
    for (DWORD value = 1; value <= 13; ++value) {
        history.Push(value);
        pushed.push_back(value);
        const std::vector<DWORD> expected = Shifted<5>(pushed);
        EXPECT_EQ(std::vector<DWORD>(history.begin(), history.end()), expected) << "after " << value;
        for (size_t i = 0; i < 5; ++i)
            EXPECT_EQ(history[i], expected[i]) << "after " << value << " at " << i;
        EXPECT_EQ(history.front(), expected.front());
        EXPECT_EQ(history.back(), value);
    }
}

TEST(History, IteratorsFollowLaterValuesAndDoArithmetic)
{
    CHistory<4> history;
    // Both iterators are taken before any push and must keep naming a place in the order, not a
    // stored value: after 7, 8, 9 the history reads 0, 7, 8, 9, and pushing 10 makes first read 7.
    const auto last = history.end() - 1;
    const auto first = history.begin();
    for (DWORD value : {7u, 8u, 9u})
        history.Push(value);
    EXPECT_EQ(*last, 9u) << "an iterator reads the history as it is now";
    EXPECT_EQ(*first, 0u);
    history.Push(10);
    EXPECT_EQ(*first, 7u);
    EXPECT_EQ(history.end() - history.begin(), 4);
    EXPECT_EQ(first[3], 10u);
    EXPECT_EQ(*(2 + first), 9u);
    auto it = history.end();
    EXPECT_EQ(*--it, 10u);
    // The postfix form yields the 10 it stood on and only then steps back to the 9.
    EXPECT_EQ(*it--, 10u);
    EXPECT_EQ(*it, 9u);
    EXPECT_LT(first, last);
    EXPECT_EQ(std::count(history.begin(), history.end(), 8u), 1);
}

}  // namespace
