// The process list on this machine's live processes, with children the test starts and ends.

#include <algorithm>
#include <gtest/gtest.h>

#include "model/ProcessList.h"
#include "model/ProcessOps.h"
#include "support/FakeListView.h"
#include "support/SpawnedChild.h"
#include "support/TempSettings.h"

namespace {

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
    ProcessOps ops;
    ProcessOps* previousOps;
    FakeListView view;
};

TEST_F(ProcessListLiveTest, SpinningChildShowsAShareAndGoesStaleWhenKilled)
{
    CProcessList list(&view);
    SpawnedChild child({HelperPath("perf_child"), "spin"});
    ASSERT_EQ(child.ReadLine(), "ready");
    list.Refresh(FALSE);
    CListEntry* row = RowOf(list, child.Pid());
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->GetLabel(), "vt_helper_perf_child");
    EXPECT_EQ(row->GetPath(), HelperPath("perf_child"));
    EXPECT_GT(row->GetWorkingSet(), 0u);
    ASSERT_NE(RowOf(list, 0), nullptr);
    EXPECT_EQ(RowOf(list, 0)->GetLabel(), "%Free resources");

    // Enough 300 ms bursts for at least 2 % of the machine over the nominal second.
    const int bursts = std::max(1, (list.GetProcessorCount() * 2 + 29) / 30);
    for (int i = 0; i < bursts; ++i) {
        ASSERT_TRUE(child.Send('x'));
        ASSERT_EQ(child.ReadLine(), "done");
    }
    list.Refresh(FALSE);
    ASSERT_EQ(RowOf(list, child.Pid()), row);
    EXPECT_GT(row->GetCpu(), 0u);
    EXPECT_FALSE(row->IsStale());
    EXPECT_EQ(row->GetMemoryTip(), CListEntry::FormatKilobytes(ops.GetWorkingSet(child.Pid()) >> 10));

    const pid_t pid = child.Pid();
    child.Kill();
    list.Refresh(FALSE);
    ASSERT_EQ(RowOf(list, pid), row) << "the ended process keeps its row";
    EXPECT_TRUE(row->IsStale());
    list.ClearStale(nullptr);
    EXPECT_EQ(RowOf(list, pid), nullptr);
    EXPECT_TRUE(view.Left(row));
}

TEST_F(ProcessListLiveTest, CheckRespondingLeavesRowsWithoutWindowsAlone)
{
    CProcessList list(&view);
    SpawnedChild child({HelperPath("perf_child"), "sleep"});
    ASSERT_EQ(child.ReadLine(), "ready");
    list.Refresh(FALSE);
    CListEntry* row = RowOf(list, child.Pid());
    ASSERT_NE(row, nullptr);
    EXPECT_FALSE(row->GetWindow());
    row->SetHung(TRUE);
    list.CheckResponding();
    EXPECT_TRUE(row->IsHung()) << "no window, no probe: the flag stays as it was";
    EXPECT_EQ(list.GetCurrentIds().size(), static_cast<size_t>(list.GetCount()));
}

}  // namespace
