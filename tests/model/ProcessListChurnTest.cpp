// The process list over live processes that do not hold still: a process that ends between the
// snapshot and any of the operations its row needs, and one that renames itself or starts
// another program under its identifier. No row may show one program's figures under another's
// name.
//
// The children run from a copy of their program of this test's own: a row whose process ended
// is taken over by the next process of the same executable, and tests running alongside start
// the shared helpers all the time.

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <utility>

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "model/ProcessList.h"
#include "model/ProcessOps.h"
#include "platform/Psapi.h"
#include "support/ChildProcess.h"
#include "support/RefreshOfNow.h"
#include "support/FakeListView.h"
#include "support/TempSettings.h"

namespace {

CListEntry* RowOf(const CBaseList& list, pid_t pid)
{
    CListEntry* found = nullptr;
    for (CListEntry* e : list.Entries()) {
        if (e->GetId() == static_cast<DWORD>(pid)) {
            EXPECT_EQ(found, nullptr) << "one row per identifier";
            found = e;
        }
    }
    return found;
}

// What the last scan read of the process's working set; 0 when it read none.
ULONGLONG ScannedWorkingSet(const CLocalMachine& machine, pid_t pid)
{
    ULONGLONG bytes = 0;
    return machine.ScannedWorkingSet(static_cast<DWORD>(pid), bytes) ? bytes : 0;
}

// The moments between the snapshot and the operations a row needs, in refresh order.
enum class Moment { BeforeItsPath, BeforeItsWindowAndIcon, BeforeItsWorkingSet };

// A process list that ends one child at one moment of a refresh.
class ListEndingAChild : public CProcessList {
public:
    ListEndingAChild(CListView* view, CLocalMachine& machine, ChildProcess& victim)
        : CProcessList(view, machine), m_victim(victim), m_victimId(static_cast<DWORD>(victim.Pid()))
    {
    }

    void EndAt(Moment moment) { m_when = moment; m_armed = true; }
    // Whether a working set is the child's own as the snapshot read it, or none.
    bool OwnOrNone(ULONGLONG workingSet) const { return workingSet == 0 || workingSet == m_scannedForVictim; }

protected:
    std::string ImagePathOf(DWORD id) override
    {
        At(Moment::BeforeItsPath, id);
        return CProcessList::ImagePathOf(id);
    }
    CListEntry* CreateEntry(const PerfInstance& record, std::string imagePath) override
    {
        At(Moment::BeforeItsWindowAndIcon, record.id);
        return CProcessList::CreateEntry(record, std::move(imagePath));
    }
    ULONGLONG WorkingSetOf(const CListEntry& entry, const PerfInstance& record) override
    {
        At(Moment::BeforeItsWorkingSet, entry.GetId());
        if (entry.GetId() == m_victimId)
            m_scannedForVictim = ScannedWorkingSet(GetMachine(), m_victimId);
        return CProcessList::WorkingSetOf(entry, record);
    }

private:
    void At(Moment moment, DWORD id)
    {
        if (m_armed && moment == m_when && id == m_victimId) {
            m_armed = false;
            m_victim.Stop();
        }
    }

    ChildProcess& m_victim;
    const DWORD m_victimId;
    ULONGLONG m_scannedForVictim = 0;  // the snapshot's figure when its working set was asked for
    Moment m_when = Moment::BeforeItsPath;
    bool m_armed = false;  // the child is still to be ended
};

class ProcessListChurnTest : public ::testing::Test {
protected:
    ProcessListChurnTest() : previousOps(GetProcessOps())
    {
        SetProcessOps(&ops);
        std::filesystem::copy_file(ChildProcess::HelperPath("renamer"), renamer);
        std::filesystem::permissions(renamer, std::filesystem::perms::owner_all);
    }
    ~ProcessListChurnTest() override { SetProcessOps(previousOps); }

    // A child that stays until it is ended, from the test's own copy.
    std::unique_ptr<ChildProcess> StartChild()
    {
        return std::make_unique<ChildProcess>(renamer, std::vector<std::string>{}, std::nullopt, std::nullopt, 0);
    }

    QTemporaryDir programs;
    const std::string renamer = programs.filePath("vt_helper_renamer").toStdString();
    TempSettings settings;
    CLocalMachine machine;
    ProcessOps ops{&machine};
    ProcessOps* previousOps;
    FakeListView view;
};

TEST_F(ProcessListChurnTest, ProcessEndingBeforeEachOperationLeavesARowOfItsOwn)
{
    struct Case {
        const char* what;
        Moment moment;
        bool pathRead;  // the path was read before the end
    } cases[] = {
        {"before its path", Moment::BeforeItsPath, false},
        {"before its window and icon", Moment::BeforeItsWindowAndIcon, true},
        {"before its working set", Moment::BeforeItsWorkingSet, true},
    };
    for (const Case& c : cases) {
        std::unique_ptr<ChildProcess> child = StartChild();
        ASSERT_EQ(child->ReadLine(), "ready");
        const pid_t pid = child->Pid();
        ListEndingAChild list(&view, machine, *child);
        list.EndAt(c.moment);
        RefreshOfNow(list);
        ASSERT_EQ(child->Pid(), 0) << c.what << ": ended during the refresh";
        CListEntry* row = RowOf(list, pid);
        ASSERT_NE(row, nullptr) << c.what << ": it was in the snapshot";
        EXPECT_EQ(row->GetLabel(), "vt_helper_renamer") << c.what;
        EXPECT_EQ(row->GetPath(), c.pathRead ? renamer : "") << c.what;
        EXPECT_FALSE(row->GetWindow()) << c.what;
        EXPECT_TRUE(list.OwnOrNone(row->GetWorkingSet())) << c.what << ": its own as the snapshot read it";
        EXPECT_FALSE(row->IsStale()) << c.what;

        RefreshOfNow(list);
        EXPECT_EQ(RowOf(list, pid), row) << c.what;
        EXPECT_TRUE(row->IsStale()) << c.what << ": gone at the next refresh";
    }
}

TEST_F(ProcessListChurnTest, KnownProcessEndingBeforeItsWorkingSetKeepsItsRow)
{
    std::unique_ptr<ChildProcess> child = StartChild();
    ASSERT_EQ(child->ReadLine(), "ready");
    const pid_t pid = child->Pid();
    ListEndingAChild list(&view, machine, *child);
    RefreshOfNow(list);
    CListEntry* row = RowOf(list, pid);
    ASSERT_NE(row, nullptr);
    EXPECT_GT(row->GetWorkingSet(), 0u);

    // A known row reads its working set with its next reading, a quarter second on at least.
    std::this_thread::sleep_for(std::chrono::nanoseconds(CListEntry::kShortestInterval * 100));
    list.EndAt(Moment::BeforeItsWorkingSet);
    RefreshOfNow(list);
    ASSERT_EQ(RowOf(list, pid), row);
    EXPECT_TRUE(list.OwnOrNone(row->GetWorkingSet())) << "its own reading, or none";
    EXPECT_EQ(row->GetLabel(), "vt_helper_renamer");
    RefreshOfNow(list);
    EXPECT_TRUE(row->IsStale());
}

TEST_F(ProcessListChurnTest, ProcessThatRenamesItselfOrStartsAnotherProgramShowsItsNewName)
{
    std::unique_ptr<ChildProcess> started = StartChild();
    ChildProcess& child = *started;
    ASSERT_EQ(child.ReadLine(), "ready");
    CProcessList list(&view, machine);
    RefreshOfNow(list);
    CListEntry* row = RowOf(list, child.Pid());
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->GetLabel(), "vt_helper_renamer");
    EXPECT_EQ(row->GetPath(), renamer);

    ASSERT_TRUE(child.Send("name vt_renamed"));
    ASSERT_EQ(child.ReadLine(), "named");
    RefreshOfNow(list);
    ASSERT_EQ(RowOf(list, child.Pid()), row) << "the same process keeps its row";
    EXPECT_EQ(row->GetLabel(), "vt_renamed");
    EXPECT_EQ(row->GetPath(), renamer);

    ASSERT_TRUE(child.Send("exec " + ChildProcess::HelperPath("child")));
    ASSERT_EQ(child.ReadLine(), "ready") << "the other program runs";
    RefreshOfNow(list);
    ASSERT_EQ(RowOf(list, child.Pid()), row);
    EXPECT_EQ(row->GetLabel(), "vt_helper_child");
    EXPECT_EQ(row->GetPath(), ChildProcess::HelperPath("child")) << "the new program's path";
    EXPECT_FALSE(row->IsStale());
    EXPECT_GT(row->GetWorkingSet(), 0u);
}

}  // namespace
