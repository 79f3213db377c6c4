// The responsiveness check when a process closes the window it was found with and lives on.

#include "model/ProcessList.h"
#include "model/ProcessOps.h"
#include "support/FakeListView.h"
#include "support/TempSettings.h"
#include "support/X11TestDisplay.h"

namespace {

class CheckRespondingTest : public X11Test {
protected:
    CheckRespondingTest() : previousOps_(GetProcessOps()) { SetProcessOps(&ops_); }
    ~CheckRespondingTest() override { SetProcessOps(previousOps_); }

    CListEntry* RowOf(const CProcessList& list, pid_t pid) const
    {
        for (CListEntry* e : list.Entries())
            if (e->GetId() == static_cast<DWORD>(pid))
                return e;
        return nullptr;
    }

    TempSettings settings_;
    ProcessOps ops_;
    ProcessOps* previousOps_;
    FakeListView view_;
};

// Windows made by the test on behalf of a windowless child: without the ping protocol, so they
// count as answering for as long as they exist.
TEST_F(CheckRespondingTest, ClosedWindowIsReplacedByTheProcesssWindowOfNow)
{
    ChildProcess child("child");
    ASSERT_EQ(child.ReadLine(), "ready");
    const auto pid = static_cast<std::uint32_t>(child.Pid());
    const xcb_window_t splash = display_.MakeWindow(display_.Root(), pid, false);
    ExpireWindowListForTesting();
    CProcessList list(&view_);
    list.Refresh(FALSE);
    CListEntry* row = RowOf(list, child.Pid());
    ASSERT_NE(row, nullptr);
    ASSERT_EQ(row->GetWindow().id, splash);
    list.CheckResponding();
    ASSERT_FALSE(row->IsHung());

    const xcb_window_t main = display_.MakeWindow(display_.Root(), pid, false);
    xcb_destroy_window(display_.get(), splash);
    display_.Sync();
    ExpireWindowListForTesting();
    list.CheckResponding();
    EXPECT_FALSE(row->IsHung()) << "a closed window is not a process that does not answer";
    EXPECT_EQ(row->GetWindow().id, main);

    xcb_destroy_window(display_.get(), main);
    display_.Sync();
    ExpireWindowListForTesting();
    list.CheckResponding();
    EXPECT_FALSE(row->IsHung());
    EXPECT_FALSE(row->GetWindow()) << "no window left to probe";
}

}  // namespace
