// The process list over live processes that do not hold still: a process that ends between the
// snapshot and any of the operations its row needs, and one that renames itself or starts
// another program under its identifier. No row may show one program's figures under another's
// name.

#include <string>
#include <utility>

#include <gtest/gtest.h>

#include "model/ProcessList.h"
#include "model/ProcessOps.h"
#include "support/ChildProcess.h"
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

// The moments between the snapshot and the operations a row needs, in refresh order.
enum class Moment { BeforeItsPath, BeforeItsWindowAndIcon, BeforeItsWorkingSet };

// A process list that ends one child at one moment of a refresh.
class ListEndingAChild : public CProcessList {
public:
    ListEndingAChild(CListView* view, ChildProcess& victim) : CProcessList(view), victim_(victim) {}

    void EndAt(Moment moment) { when_ = moment; armed_ = true; }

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
    ULONGLONG WorkingSetOf(const CListEntry& entry) override
    {
        At(Moment::BeforeItsWorkingSet, entry.GetId());
        return CProcessList::WorkingSetOf(entry);
    }

private:
    void At(Moment moment, DWORD id)
    {
        if (armed_ && moment == when_ && id == static_cast<DWORD>(victim_.Pid())) {
            armed_ = false;
            victim_.Stop();
        }
    }

    ChildProcess& victim_;
    Moment when_ = Moment::BeforeItsPath;
    bool armed_ = false;  // the child is still to be ended
};

class ProcessListChurnTest : public ::testing::Test {
protected:
    ProcessListChurnTest() : previousOps(GetProcessOps()) { SetProcessOps(&ops); }
    ~ProcessListChurnTest() override { SetProcessOps(previousOps); }

    TempSettings settings;
    ProcessOps ops;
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
        ChildProcess child("child");
        ASSERT_EQ(child.ReadLine(), "ready");
        const pid_t pid = child.Pid();
        ListEndingAChild list(&view, child);
        list.EndAt(c.moment);
        list.Refresh(FALSE);
        ASSERT_EQ(child.Pid(), 0) << c.what << ": ended during the refresh";
        CListEntry* row = RowOf(list, pid);
        ASSERT_NE(row, nullptr) << c.what << ": it was in the snapshot";
        EXPECT_EQ(row->GetLabel(), "vt_helper_child") << c.what;
        EXPECT_EQ(row->GetPath(), c.pathRead ? ChildProcess::HelperPath("child") : "") << c.what;
        EXPECT_FALSE(row->GetWindow()) << c.what;
        EXPECT_EQ(row->GetWorkingSet(), 0u) << c.what << ": nobody's memory";
        EXPECT_FALSE(row->IsStale()) << c.what;

        list.Refresh(FALSE);
        EXPECT_EQ(RowOf(list, pid), row) << c.what;
        EXPECT_TRUE(row->IsStale()) << c.what << ": gone at the next refresh";
    }
}

TEST_F(ProcessListChurnTest, KnownProcessEndingBeforeItsWorkingSetKeepsItsRow)
{
    ChildProcess child("child");
    ASSERT_EQ(child.ReadLine(), "ready");
    ASSERT_TRUE(child.Send("touch"));
    ASSERT_EQ(child.ReadLine(), "touched");
    const pid_t pid = child.Pid();
    ListEndingAChild list(&view, child);
    list.Refresh(FALSE);
    CListEntry* row = RowOf(list, pid);
    ASSERT_NE(row, nullptr);
    EXPECT_GE(row->GetWorkingSet(), 64ull << 20);

    list.EndAt(Moment::BeforeItsWorkingSet);
    list.Refresh(FALSE);
    ASSERT_EQ(RowOf(list, pid), row);
    EXPECT_EQ(row->GetWorkingSet(), 0u) << "no reading, not another process's";
    EXPECT_EQ(row->GetLabel(), "vt_helper_child");
}

TEST_F(ProcessListChurnTest, ProcessThatRenamesItselfOrStartsAnotherProgramShowsItsNewName)
{
    ChildProcess child("renamer");
    ASSERT_EQ(child.ReadLine(), "ready");
    CProcessList list(&view);
    list.Refresh(FALSE);
    CListEntry* row = RowOf(list, child.Pid());
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->GetLabel(), "vt_helper_renamer");
    EXPECT_EQ(row->GetPath(), ChildProcess::HelperPath("renamer"));

    ASSERT_TRUE(child.Send("name vt_renamed"));
    ASSERT_EQ(child.ReadLine(), "named");
    list.Refresh(FALSE);
    ASSERT_EQ(RowOf(list, child.Pid()), row) << "the same process keeps its row";
    EXPECT_EQ(row->GetLabel(), "vt_renamed");
    EXPECT_EQ(row->GetPath(), ChildProcess::HelperPath("renamer"));

    ASSERT_TRUE(child.Send("exec " + ChildProcess::HelperPath("threads") + " 2"));
    ASSERT_EQ(child.ReadLine(), "ready") << "the other program runs";
    list.Refresh(FALSE);
    ASSERT_EQ(RowOf(list, child.Pid()), row);
    EXPECT_EQ(row->GetLabel(), "vt_helper_threads");
    EXPECT_EQ(row->GetPath(), ChildProcess::HelperPath("threads")) << "the new program's path";
    EXPECT_FALSE(row->IsStale());
    EXPECT_GT(row->GetWorkingSet(), 0u);
}

}  // namespace
