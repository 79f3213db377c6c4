// The responsiveness check on windows of real clients: a process that closes the window it was
// found with and lives on, a client that never says which process it is, and a live process
// whose identifier an ended row also holds.

#include <csignal>
#include <unistd.h>

#include "model/ProcessList.h"
#include "model/ProcessOps.h"
#include "support/ChildProcess.h"
#include "support/FakeListView.h"
#include "support/ModelMachine.h"
#include "support/TempSettings.h"
#include "support/X11TestDisplay.h"
#include "support/WindowListAge.h"

namespace {

class CheckRespondingTest : public X11Test {
protected:
    CheckRespondingTest() : m_previousOps(GetProcessOps()) { SetProcessOps(&m_ops); }
    ~CheckRespondingTest() override { SetProcessOps(m_previousOps); }

    CListEntry* RowOf(const CProcessList& list, pid_t pid) const
    {
        for (CListEntry* e : list.Entries())
            if (e->GetId() == static_cast<DWORD>(pid))
                return e;
        return nullptr;
    }

    TempSettings m_settings;
    CLocalMachine m_machine;
    ProcessOps m_ops{&m_machine};
    ProcessOps* m_previousOps;
    FakeListView m_view;
};

// Windows of this process, made and closed by the test: without the ping protocol, so they count
// as answering for as long as they exist.
TEST_F(CheckRespondingTest, ClosedWindowIsReplacedByTheProcesssWindowOfNow)
{
    const auto self = static_cast<std::uint32_t>(getpid());
    const xcb_window_t splash = m_display.MakeWindow(m_display.Root(), self, false);
    WaitOutWindowList();
    CProcessList list(&m_view, m_machine);
    list.Refresh(FALSE);
    CListEntry* row = RowOf(list, getpid());
    ASSERT_NE(row, nullptr);
    ASSERT_EQ(row->GetWindow().id, splash);
    list.CheckResponding();
    ASSERT_FALSE(row->IsHung());

    const xcb_window_t main = m_display.MakeWindow(m_display.Root(), self, false);
    xcb_destroy_window(m_display.get(), splash);
    m_display.Sync();
    WaitOutWindowList();
    list.CheckResponding();
    EXPECT_FALSE(row->IsHung()) << "a closed window is not a process that does not answer";
    EXPECT_EQ(row->GetWindow().id, main);

    xcb_destroy_window(m_display.get(), main);
    m_display.Sync();
    WaitOutWindowList();
    list.CheckResponding();
    EXPECT_FALSE(row->IsHung());
    EXPECT_FALSE(row->GetWindow()) << "no window left to probe";
}

// xeyes and many older clients set no _NET_WM_PID; the server's record of its clients names
// the process, so the row gets the window and its process is checked.
TEST_F(CheckRespondingTest, ClientWithoutPidIsCheckedThroughTheServersRecord)
{
    ClientWindow client({"--no-pid", "--no-ping"});
    ASSERT_TRUE(client.window);
    CProcessList list(&m_view, m_machine);
    list.Refresh(FALSE);
    CListEntry* row = RowOf(list, static_cast<pid_t>(client.Pid()));
    ASSERT_NE(row, nullptr);
    ASSERT_EQ(row->GetWindow(), client.window);
    list.CheckResponding();
    EXPECT_FALSE(row->IsHung());
    ASSERT_TRUE(client.process.Freeze());
    list.Refresh(FALSE);
    list.CheckResponding();
    EXPECT_TRUE(row->IsHung()) << "stopped, it cannot answer";
    client.process.Signal(SIGCONT);
    list.Refresh(FALSE);
    list.CheckResponding();
    EXPECT_FALSE(row->IsHung()) << "running again";
}

// A process that ended keeps its row; when its identifier goes to a new process of another
// program, the new one has a row of its own after it, and it is that one the check must probe.
class RespondingAfterReuse : public X11Test {
protected:
    ModelMachine m_machine;
    FakeListView m_view;
};

TEST_F(RespondingAfterReuse, LiveProcessIsCheckedPastTheEndedRowOfItsIdentifier)
{
    ChildProcess child("renamer");
    ASSERT_EQ(child.ReadLine(), "ready");
    const auto pid = static_cast<DWORD>(child.Pid());
    const ULONGLONG start = static_cast<ULONGLONG>(child.StartTime());
    CProcessList list(&m_view, m_machine);
    list.SetSortDirection(0);
    list.SetSortType(kSortById);  // equal identifiers keep their order: the ended row first
    // The snapshot calls it an earlier process on the identifier: it has the same identifier
    // and started a second before.
    m_machine.Serve({{"renamer", pid, 0, start - kSecond}});
    list.Refresh(FALSE);
    ASSERT_EQ(list.GetCount(), 1);

    // The identifier's process of now runs another program (so no row is taken over by its
    // path) and has a window that does not take part in pings.
    ASSERT_TRUE(child.Send("exec " + ChildProcess::HelperPath("x11client") + " --no-ping"));
    ASSERT_EQ(child.ReadLine().value_or("").rfind("window ", 0), 0u);
    WaitOutWindowList();
    m_machine.Serve({{"x11client", pid, 0, start}});
    list.Refresh(FALSE);
    ASSERT_EQ(list.GetCount(), 2);
    CListEntry* ended = list.GetAt(0);
    CListEntry* live = list.GetAt(1);
    ASSERT_TRUE(ended->IsStale());
    ASSERT_EQ(ended->GetId(), pid);
    ASSERT_FALSE(live->IsStale());
    ASSERT_EQ(live->GetId(), pid);
    ASSERT_TRUE(live->GetWindow());

    ASSERT_TRUE(child.Freeze());
    list.CheckResponding();
    EXPECT_TRUE(live->IsHung()) << "the live process was checked";
    EXPECT_FALSE(ended->IsHung());
    child.Signal(SIGCONT);
}

}  // namespace
