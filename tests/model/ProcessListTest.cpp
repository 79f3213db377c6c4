// The process list's refresh over snapshots of the test's own making: rows made, updated,
// matched by identity or by executable, marked stale and cleared; the machine load; the alarm.

#include <algorithm>
#include <gtest/gtest.h>

#include "model/ProcessList.h"
#include "support/FakeListView.h"
#include "support/ModelMachine.h"
#include "support/ChildProcess.h"

using fake_perf::Process;

namespace {

// Each test hands the machine a snapshot with Serve, calls Refresh on the list and then looks at
// the rows and at what the view recorded. Processor times in a snapshot are running totals, so a
// share needs two refreshes: the first gives a baseline, and from then on a growth of 100'000
// counts as one percent. Nothing here waits for real time to pass, except where the path tests
// start real children.
class ProcessListTest : public ::testing::Test {
protected:
    // Rows in list order by identifier, so positions are predictable.
    void SortById()
    {
        // By default the busiest row comes first, so rows would change places with every reading;
        // direction 0 puts the lowest identifier on top.
        list.SetSortDirection(0);
        list.SetSortType(kSortById);
    }
    std::vector<DWORD> Ids() const
    {
        std::vector<DWORD> ids;
        for (const CListEntry* e : list.Entries())
            ids.push_back(e->GetId());
        return ids;
    }
    CListEntry* Row(DWORD id) const
    {
        // With a reused identifier two rows can carry the same number and this gives the first of
        // them; the test of that case picks its rows by position instead.
        for (CListEntry* e : list.Entries())
            if (e->GetId() == id)
                return e;
        return nullptr;
    }
    // Every row's list position is its index.
    bool Numbered() const
    {
        // The positions are stored in the rows themselves, so they have to be renumbered whenever
        // rows are sorted or removed.
        for (int i = 0; i < list.GetCount(); ++i)
            if (list.GetAt(i)->GetListPosition() != i)
                return false;
        return true;
    }

    ModelMachine machine;
    FakeListView view;
    // Declared last because it is built on the view and the machine; it is also destroyed first,
    // while the view it tells about its leaving rows still exists.
    CProcessList list{&view, machine};
};

TEST_F(ProcessListTest, IdleRowAndMachineLoadOneRefreshLate)
{
    struct Step {
        ULONGLONG idleTime;
        int load;      // after the refresh
        DWORD idleCpu;  // the idle row's share after it
    };
    const Step steps[] = {
        {0, 0, 0},                   // a new row is a baseline: no load measured yet
        {8'000'000, 0, 80},          // the load still stands on the previous share
        {13'000'000, 20, 50},
        {13'000'000 + 10'000'000, 50, 100},
        {23'000'000, 0, 0},
    };
    // The idle total grows from 0 to 8'000'000, a share of 80, and then to 13'000'000, a share of
    // 50. The load is 100 less the share of the refresh before: 100 - 80 = 20 in the third step,
    // 100 - 50 = 50 in the fourth and 100 - 100 = 0 in the fifth.
    for (const Step& s : steps) {
        machine.Serve({{"Idle", 0, s.idleTime}, {"app", kFakeId, 0, 1}});
        list.Refresh(FALSE);
        EXPECT_EQ(list.GetMachineLoad(), s.load) << s.idleTime;
        ASSERT_NE(Row(0), nullptr);
        EXPECT_EQ(Row(0)->GetCpu(), s.idleCpu) << s.idleTime;
    }
    EXPECT_EQ(Row(0)->GetLabel(), "%Free resources");
    EXPECT_EQ(Row(kFakeId)->GetLabel(), "app");
    EXPECT_EQ(Row(0)->GetMemory(), 25u) << "the free share of the page file: 2 of 8 GB";

    // The last idle share was 0, which would make the load 100 by the same reckoning; the 0
    // expected here comes from the idle process being absent.
    machine.Serve({{"app", kFakeId, 0, 1}});
    list.Refresh(FALSE);
    EXPECT_EQ(list.GetMachineLoad(), 0) << "no idle process, no load";
}

TEST_F(ProcessListTest, RowsKeepTheirReadingsAndCurrentIdentifiersFollowTheSnapshot)
{
    machine.Serve({{"Idle", 0, 0}, {"b", kFakeId + 2, 1'000'000, 1}, {"a", kFakeId + 1, 0, 1}});
    list.Refresh(FALSE);
    machine.Serve({{"Idle", 0, 0}, {"b", kFakeId + 2, 4'000'000, 1}, {"a", kFakeId + 1, 2'500'000, 1}});
    list.Refresh(FALSE);
    // Two orders are kept apart here: the current identifiers follow the snapshot, the rows follow
    // the sort. From 1'000'000 to 4'000'000 is 30 percent for b, from 0 to 2'500'000 is 25 for a,
    // and the idle row has 0.
    EXPECT_EQ(list.GetCurrentIds(), (std::vector<DWORD>{0, kFakeId + 2, kFakeId + 1})) << "snapshot order";
    EXPECT_EQ(Ids(), (std::vector<DWORD>{kFakeId + 2, kFakeId + 1, 0})) << "busiest first by default";
    const CListEntry* b = Row(kFakeId + 2);
    EXPECT_EQ(b->GetPreviousTime(), 1'000'000.0);
    EXPECT_EQ(b->GetCurrentTime(), 4'000'000.0);
    EXPECT_EQ(b->GetCpu(), 30u);
    EXPECT_EQ(Row(kFakeId + 1)->GetCpu(), 25u);
    // Counted from 0 in the snapshot, where b stands second behind Idle; its row is at the top of
    // the list all the same.
    EXPECT_EQ(b->GetSnapshotPosition(), 1);
    EXPECT_EQ(b->GetDuration().GetTotalSeconds(), static_cast<LONGLONG>((machine.SampleTime() - 1) / kSecond))
        << "the snapshot's time less the start";
    EXPECT_EQ(b->GetPath(), "") << "a process that cannot be opened";
    EXPECT_EQ(b->GetWorkingSet(), 0u);
    EXPECT_FALSE(b->GetWindow());
    EXPECT_NE(b->GetIcon(), nullptr) << "the generic process icon";
    EXPECT_TRUE(Numbered());
    EXPECT_GE(view.invalidations, 2) << "every refresh invalidates";
    EXPECT_EQ(view.updates, 0) << "and leaves the painting to the view, once per refresh";
}

TEST_F(ProcessListTest, MissingProcessesGoStaleAndClearStaleTakesThemWithTheSelection)
{
    SortById();
    std::vector<Process> all;
    for (DWORD i = 1; i <= 5; ++i)
        all.push_back({"p" + std::to_string(i), kFakeId + i, 0, 1});
    machine.Serve(all);
    list.Refresh(FALSE);
    ASSERT_EQ(list.GetCount(), 5);
    CListEntry* first = list.GetAt(0);
    CListEntry* second = list.GetAt(1);
    CListEntry* third = list.GetAt(2);
    view.selected = second;
    view.context = third;
    // The last of five rows is at the top of the view, a position that will not exist once three
    // rows are gone.
    view.topRow = 4;

    machine.Serve({all[3], all[4]});
    list.Refresh(FALSE);
    ASSERT_EQ(list.GetCount(), 5) << "ended processes keep their rows";
    EXPECT_TRUE(first->IsStale() && second->IsStale() && third->IsStale());
    EXPECT_FALSE(list.GetAt(3)->IsStale() || list.GetAt(4)->IsStale());
    // Going stale is not leaving: the view hears of a row only when it is removed.
    EXPECT_TRUE(view.leaving.empty());

    // Kept to show that the survivor at position 0 is the same row that stood at position 3, not
    // one made again.
    const CListEntry* fourth = list.GetAt(3);
    list.ClearStale(list.GetAt(3));
    EXPECT_EQ(list.GetCount(), 5) << "only a stale row is cleared";
    list.ClearStale(nullptr);
    EXPECT_EQ(Ids(), (std::vector<DWORD>{kFakeId + 4, kFakeId + 5}));
    EXPECT_EQ(list.GetAt(0), fourth);
    EXPECT_TRUE(Numbered());
    // The pointers are only compared here, not followed; the identifiers were noted by the view at
    // the time of each call.
    EXPECT_EQ(view.leaving, (std::vector<CListEntry*>{first, second, third}));
    EXPECT_EQ(view.leavingIds, (std::vector<DWORD>{kFakeId + 1, kFakeId + 2, kFakeId + 3}))
        << "the view hears of each row while it is still whole";
    EXPECT_EQ(view.selected, nullptr) << "the selected row was among them";
    EXPECT_EQ(view.context, nullptr);
    // Two rows are left, so the top row 4 lies past the end and is set to 2, once for the whole
    // removal and not for each row.
    EXPECT_EQ(view.topRowsSet, (std::vector<int>{2}));
}

TEST_F(ProcessListTest, ClearStaleOfOneRowAndAutoClear)
{
    SortById();
    machine.Serve({{"a", kFakeId + 1, 0, 1}, {"b", kFakeId + 2, 0, 1}, {"c", kFakeId + 3, 0, 1}});
    list.Refresh(FALSE);
    CListEntry* b = Row(kFakeId + 2);
    view.selected = Row(kFakeId + 3);
    // An empty snapshot is a good one without processes: all three rows go stale but stay, as this
    // refresh does not clear.
    machine.Serve({});
    list.Refresh(FALSE);
    list.ClearStale(b);
    EXPECT_EQ(Ids(), (std::vector<DWORD>{kFakeId + 1, kFakeId + 3}));
    EXPECT_NE(view.selected, nullptr) << "the selection was not cleared";
    EXPECT_TRUE(view.topRowsSet.empty()) << "the top row was before the end";

    // A stale row stays stale when its process shows again, so auto clear takes it too; the
    // refresh after that makes it anew.
    machine.Serve({{"a", kFakeId + 1, 0, 1}});
    // The snapshot shows the same identifier and start time again, yet the stale row is not
    // revived by them and goes with the others.
    list.Refresh(TRUE);
    EXPECT_TRUE(Ids().empty()) << "auto clear in the same refresh";
    EXPECT_EQ(view.selected, nullptr);
    // The same snapshot is read again; with the stale row out of the way, the process now gets a
    // new one.
    list.Refresh(TRUE);
    EXPECT_EQ(Ids(), (std::vector<DWORD>{kFakeId + 1}));
    EXPECT_FALSE(list.GetAt(0)->IsStale());
}

TEST_F(ProcessListTest, FailedSnapshotMakesEveryRowStale)
{
    machine.Serve({{"Idle", 0, 0}, {"a", kFakeId, 0, 1}});
    list.Refresh(FALSE);
    machine.FailQueries(ERROR_FILE_NOT_FOUND);
    // A failed query acts on the rows like an empty snapshot: they stay in the list, marked stale,
    // and no current identifier is left.
    list.Refresh(FALSE);
    ASSERT_EQ(list.GetCount(), 2);
    EXPECT_TRUE(list.GetAt(0)->IsStale() && list.GetAt(1)->IsStale());
    EXPECT_TRUE(list.GetCurrentIds().empty());
    // Auto clear does not depend on a good snapshot; it removes the stale rows although this query
    // fails too.
    list.Refresh(TRUE);
    EXPECT_EQ(list.GetCount(), 0);
    // Nothing new is served after this, so the list reads the two processes set up at the start of
    // the test.
    machine.FailQueries(ERROR_SUCCESS);
    list.Refresh(TRUE);
    EXPECT_EQ(list.GetCount(), 2) << "the next good snapshot makes the rows anew";
}

TEST_F(ProcessListTest, ReusedIdentifierIsANewProcess)
{
    SortById();
    machine.Serve({{"old", kFakeId, 3'000'000, 1000}});
    list.Refresh(FALSE);
    CListEntry* old = list.GetAt(0);
    machine.Serve({{"old", kFakeId, 6'000'000, 1000}});
    list.Refresh(FALSE);
    EXPECT_EQ(list.GetAt(0), old) << "the same process: identifier and start time agree";
    EXPECT_EQ(old->GetCpu(), 30u);

    // Only the start time tells the two apart. The total also drops from 6'000'000 to 100, so a
    // share taken across both processes would make no sense.
    machine.Serve({{"new", kFakeId, 100, 2000}});
    list.Refresh(FALSE);
    ASSERT_EQ(list.GetCount(), 2);
    EXPECT_TRUE(old->IsStale()) << "the old row stays stale";
    EXPECT_EQ(old->GetLabel(), "old");
    EXPECT_EQ(old->GetCpu(), 30u) << "frozen";
    // Both rows have the same identifier, so sorting by it does not settle which comes first; the
    // new row is whichever is not the old one.
    CListEntry* fresh = list.GetAt(0) == old ? list.GetAt(1) : list.GetAt(0);
    EXPECT_EQ(fresh->GetLabel(), "new");
    EXPECT_EQ(fresh->GetStartTime(), 2000);
    EXPECT_FALSE(fresh->IsStale());
    EXPECT_EQ(fresh->GetCpu(), 0u) << "its first reading, not the old process's";

    // From 100 to 3'000'100 is a growth of 3'000'000, or 30 percent. The stale row with the same
    // identifier is passed over.
    machine.Serve({{"new", kFakeId, 3'000'100, 2000}});
    list.Refresh(FALSE);
    EXPECT_EQ(fresh->GetCpu(), 30u) << "found again by its own start time";
    EXPECT_EQ(list.GetCount(), 2);
}

TEST_F(ProcessListTest, AlarmsBeepOncePerRefreshUntilCancelledOrTheRowGoes)
{
    SortById();
    auto serve = [&](ULONGLONG t) { machine.Serve({{"a", kFakeId + 1, 6 * t, 1}, {"b", kFakeId + 2, 7 * t, 1}}); };
    // The baseline: both totals are 0, so the next refresh has something to measure from.
    serve(0);
    list.Refresh(FALSE);
    for (CListEntry* e : list.Entries()) {
        e->SetAlarmThreshold(50);
        e->SetAlarm(TRUE);
    }
    // Gives a 6'000'000 and b 7'000'000, shares of 60 and 70, both above the threshold of 50.
    serve(1'000'000);
    list.Refresh(FALSE);
    EXPECT_EQ(machine.beeps, (std::vector<std::pair<DWORD, DWORD>>{{800, 50}})) << "two alarms fired, one beep";
    // The same totals again make both shares 0, so the beep that follows cannot come from a
    // threshold being passed now.
    serve(1'000'000);  // idle now
    list.Refresh(FALSE);
    EXPECT_EQ(machine.beeps.size(), 2u) << "a fired alarm goes on beeping while it is set";
    // In order of identifier, position 0 is a and position 1 is b.
    list.GetAt(0)->SetAlarm(FALSE);
    list.Refresh(FALSE);
    EXPECT_EQ(machine.beeps.size(), 3u) << "the other one still stands";
    list.GetAt(1)->SetAlarm(FALSE);
    list.Refresh(FALSE);
    EXPECT_EQ(machine.beeps.size(), 3u) << "cancelling silences it at once";
    EXPECT_TRUE(list.GetAt(0)->IsAlarmFired() && list.GetAt(1)->IsAlarmFired()) << "the fired marks stay";

    // Its total is served unchanged below, so its share stays 0; the fired mark left from before
    // is enough to make the alarm sound once it is set again.
    list.GetAt(1)->SetAlarm(TRUE);
    machine.Serve({{"b", kFakeId + 2, 7'000'000, 1}});
    list.Refresh(TRUE);
    EXPECT_EQ(machine.beeps.size(), 4u);
    // The row goes stale and is cleared within this one refresh, with its alarm still set.
    machine.Serve({});
    list.Refresh(TRUE);
    EXPECT_EQ(machine.beeps.size(), 4u) << "no beep once the rows are stale";
    EXPECT_EQ(list.GetCount(), 0);
}

TEST_F(ProcessListTest, RemovingEveryRowTellsTheViewAndRedraws)
{
    machine.Serve({{"a", kFakeId + 1, 0, 1}, {"b", kFakeId + 2, 0, 1}});
    list.Refresh(FALSE);
    // A copy, because the list's own vector is emptied by the removal and the view's record is
    // compared with what was in it.
    std::vector<CListEntry*> rows = list.Entries();
    view.selected = rows[0];
    // Earlier calls may have redrawn too, so only the difference is checked: one redraw for the
    // removal, not one for each row.
    const int redraws = view.redraws;
    list.RemoveAllEntries();
    EXPECT_EQ(list.GetCount(), 0);
    EXPECT_EQ(view.leaving, rows);
    EXPECT_EQ(view.selected, nullptr);
    EXPECT_EQ(view.redraws, redraws + 1);

    // A view of its own keeps this list's leaving rows apart from those already recorded above.
    // The inner block ends the list's life before the check.
    FakeListView other;
    {
        CProcessList gone(&other, machine);
        gone.Refresh(FALSE);
        EXPECT_EQ(gone.GetCount(), 2);
    }
    EXPECT_EQ(other.leaving.size(), 2u) << "destruction tells the view too";
}

TEST_F(ProcessListTest, ResponsivenessTimeoutAndPriorityMarks)
{
    EXPECT_EQ(list.GetResponsivenessTimeout(), 5000) << "whatever the option says at start";
    EXPECT_TRUE(list.GetShowUnresponsive());
    // The timeout starts at 5000 although the option is on, and follows it only through the
    // setter: switching off gives 5000, on again gives 1000. The two calls also leave the option
    // as it was found.
    list.SetShowUnresponsive(!list.GetShowUnresponsive());
    EXPECT_EQ(list.GetResponsivenessTimeout(), 5000);
    list.SetShowUnresponsive(!list.GetShowUnresponsive());
    EXPECT_EQ(list.GetResponsivenessTimeout(), 1000);

    struct Case {
        long priorityClass;
        int position;
    };
    // Three classes have a position of their own; the other four values, among them -1 and 0, all
    // fall back to position 0.
    const Case cases[] = {{0x20, 1}, {0x80, 2}, {0x100, 3}, {0x40, 0}, {-1, 0}, {0, 0}, {0x4000, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(CProcessList::PriorityMenuPosition(c.priorityClass), c.position) << c.priorityClass;
}

TEST_F(ProcessListTest, ContextMenuOverARowAndOutlineAnimation)
{
    machine.Serve({{"a", kFakeId, 0, 1}});
    list.Refresh(FALSE);
    // The point is given in screen coordinates; the fake view's client area starts at (100, 50),
    // so (300, 200) becomes (200, 150) for the hit test.
    EXPECT_EQ(list.TrackContextMenu(300, 200), nullptr) << "no row under the point";
    EXPECT_TRUE(view.menus.empty());
    ASSERT_EQ(view.hitTests.size(), 1u);
    EXPECT_EQ(view.hitTests[0].x, 200);
    EXPECT_EQ(view.hitTests[0].y, 150) << "hit-tested in client coordinates";

    view.hit = list.GetAt(0);
    EXPECT_EQ(list.TrackContextMenu(300, 200), list.GetAt(0));
    ASSERT_EQ(view.menus.size(), 1u);
    // The menu opens at the screen point as it was given, not at the converted one used for the
    // hit test.
    EXPECT_EQ(view.menus[0].screen.x, 300);
    EXPECT_EQ(view.menus[0].priorityPosition, 0) << "a class that cannot be read marks Idle";

    list.AnimateIn();
    ASSERT_EQ(view.animations.size(), 1u);
    const auto& a = view.animations[0];
    // Left 100 and bottom 530 with the centre at (420, 290) make a rectangle of 640 by 480 whose
    // corner is at (100, 50), the same offset as in the hit test.
    EXPECT_EQ(a.from.left, 100);
    EXPECT_EQ(a.from.bottom, 530);
    EXPECT_EQ(a.to.left, 420);
    EXPECT_EQ(a.to.top, 290);
    EXPECT_EQ(a.to.right, 420) << "a rectangle of no size at the centre";
    EXPECT_EQ(a.delayMs, 20);
    EXPECT_FALSE(a.grow);
}

// Real children give real executables: a restarted program takes over its old row, two that run
// at the same time never share one.
class ProcessListPathTest : public ProcessListTest {
protected:
    // The identifier is a real one, so the list can read the executable's path from the running
    // child, while the processor time and the start are made up and can be chosen freely.
    static Process Instance(const ChildProcess& child, ULONGLONG time, ULONGLONG start)
    {
        return {"vt_helper_child", static_cast<DWORD>(child.Pid()), time, start};
    }
};

TEST_F(ProcessListPathTest, RestartedProcessTakesOverItsOldRowLiveFromANewBaseline)
{
    ChildProcess first("child");
    ASSERT_EQ(first.ReadLine(), "ready");
    machine.Serve({Instance(first, 0, 10)});
    list.Refresh(FALSE);
    // 7'000'000 above the baseline is 70 percent, which becomes the high-water mark that the row
    // has to carry over.
    machine.Serve({Instance(first, 7'000'000, 10)});
    list.Refresh(FALSE);
    ASSERT_EQ(list.GetCount(), 1);
    CListEntry* row = list.GetAt(0);
    // The path is read while the child runs; once it has ended there would be nothing to match the
    // restarted program by.
    EXPECT_EQ(row->GetPath(), ChildProcess::HelperPath("child"));
    EXPECT_EQ(row->GetCpuHighWater(), 70u);
    first.Stop();

    machine.Serve({});
    list.Refresh(FALSE);
    EXPECT_TRUE(row->IsStale());

    ChildProcess second("child");
    ASSERT_EQ(second.ReadLine(), "ready");
    // Identifier and start time both differ, so only the path can join them. Measured from the old
    // total, the share would be 83'000'000, or 830 percent.
    machine.Serve({Instance(second, 90'000'000, 20)});
    list.Refresh(FALSE);
    ASSERT_EQ(list.GetCount(), 1) << "matched by its executable";
    EXPECT_EQ(list.GetAt(0), row);
    EXPECT_EQ(row->GetId(), static_cast<DWORD>(second.Pid()));
    EXPECT_EQ(row->GetStartTime(), 20);
    EXPECT_FALSE(row->IsStale()) << "the row stands for a live process again";
    EXPECT_EQ(row->GetCpuHighWater(), 70u) << "and keeps its high-water mark";
    EXPECT_EQ(row->GetCpu(), 0u) << "its first reading is a baseline, not a share across two processes";
    // Tells a share not yet measured from a measured share of 0, which GetCpu alone cannot.
    EXPECT_FALSE(row->HasShare());

    // 2'500'000 more than the new baseline of 90'000'000 is 25 percent.
    machine.Serve({Instance(second, 92'500'000, 20)});
    list.Refresh(FALSE);
    EXPECT_EQ(list.GetCount(), 1);
    EXPECT_EQ(row->GetCpu(), 25u) << "updated again from then on";
}

TEST_F(ProcessListPathTest, TwoLiveProcessesOfOneExecutableGetARowEach)
{
    SortById();
    ChildProcess older("child");
    ASSERT_EQ(older.ReadLine(), "ready");
    ChildProcess younger("child");
    ASSERT_EQ(younger.ReadLine(), "ready");
    machine.Serve({Instance(older, 0, 10)});
    list.Refresh(FALSE);
    machine.Serve({Instance(older, 4'000'000, 10)});
    list.Refresh(FALSE);
    CListEntry* olderRow = list.GetAt(0);
    ASSERT_EQ(olderRow->GetCpu(), 40u);

    // The younger one comes first in the snapshot, as after the identifiers wrapped.
    machine.Serve({Instance(younger, 90'000'000, 30), Instance(older, 6'000'000, 10)});
    // Both processes have the same path, so a match by path alone would give the younger one the
    // row of the older, which has not been reached yet in this snapshot.
    list.Refresh(FALSE);
    ASSERT_EQ(list.GetCount(), 2);
    EXPECT_EQ(olderRow->GetId(), static_cast<DWORD>(older.Pid())) << "the older process keeps its row";
    // 6'000'000 less its own last 4'000'000 is 20 percent, which shows the younger one's
    // 90'000'000 did not get into this row.
    EXPECT_EQ(olderRow->GetCpu(), 20u);
    EXPECT_FALSE(olderRow->IsStale());
    const CListEntry* youngerRow = Row(static_cast<DWORD>(younger.Pid()));
    ASSERT_NE(youngerRow, nullptr);
    EXPECT_NE(youngerRow, olderRow);
    EXPECT_EQ(youngerRow->GetCpu(), 0u) << "a new row's first share";
    // Equal paths confirm that the two rows were kept apart although a match by executable was
    // possible.
    EXPECT_EQ(youngerRow->GetPath(), olderRow->GetPath());
}

}  // namespace
