// The find box's text on the live process list, with children of the test's own: the lists show
// the rows whose name holds the text, ignoring case, or whose identifier it is; the rows hidden
// go on being refreshed; the keys, the mouse and the scroll bar know only the rows shown.

#include <chrono>
#include <set>
#include <thread>

#include <QScrollBar>
#include <QTest>
#include <gtest/gtest.h>

#include "display/LiveViewTesting.h"

namespace {

class FindRows : public LiveViewTest {
protected:
    void SetUp() override { Open(2, kSpeedPaused); }

    // A refresh far enough from the last one to give every row a new reading, of this moment
    // (not the scan the refresh before asked for).
    void Refresh()
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        machine.RequestFreshPerformanceData();
        view->OnTimer();
    }

    // Which of the children the process list shows.
    std::set<pid_t> ShownChildren() const
    {
        std::set<pid_t> shown;
        for (const auto& child : children)
            if (const CListEntry* row = RowOf(view->GetProcessList(), *child); row && row->GetRowPosition() >= 0)
                shown.insert(child->Pid());
        return shown;
    }
};

TEST_F(FindRows, NameIgnoringCaseOrIdentifierAndTheCount)
{
    const ChildProcess& alpha = Start("vtfindAlpha");
    const ChildProcess& alphabet = Start("vtfindALPHAbet");
    const ChildProcess& beta = Start("vtfindbeta");
    Refresh();
    const CProcessList& list = view->GetProcessList();
    ASSERT_NE(RowOf(list, beta), nullptr);
    const std::string pid = std::to_string(beta.Pid());
    const struct {
        std::string text;
        std::set<pid_t> shown;
    } cases[] = {
        {"vtfind", {alpha.Pid(), alphabet.Pid(), beta.Pid()}},
        {"VTFINDalpha", {alpha.Pid(), alphabet.Pid()}},
        {"alphab", {alphabet.Pid()}},
        {"dALPHA", {alpha.Pid(), alphabet.Pid()}},
        {pid, {beta.Pid()}},
        {" " + pid + " ", {beta.Pid()}},
        {pid.substr(0, pid.size() - 1) + "x", {}},
        {"vtfind-none", {}},
    };
    for (const auto& c : cases) {
        view->SetFindText(QString::fromStdString(c.text));
        EXPECT_EQ(ShownChildren(), c.shown) << '"' << c.text << '"';
        // Every row of the machine, not only the children: shown exactly when it is found.
        const QString text = QString::fromStdString(c.text);
        int found = 0;
        for (const CListEntry* row : list.Entries()) {
            const bool finds = QString::fromStdString(row->Label()).contains(text, Qt::CaseInsensitive) ||
                               text.trimmed() == QString::number(row->GetId());
            found += finds;
            EXPECT_EQ(row->GetRowPosition() >= 0, finds) << row->Label() << " for \"" << c.text << '"';
        }
        EXPECT_EQ(list.GetRowCount(), found);
        EXPECT_EQ(frame.count, std::to_string(found) + " of " + std::to_string(list.GetCount())) << c.text;
        EXPECT_EQ(view->GetScrollBar()->maximum(), std::max(0, found - view->GetVisibleRows())) << c.text;
    }
    view->SetFindText(QString());
    EXPECT_EQ(list.GetRowCount(), list.GetCount()) << "an empty text shows every row";
    EXPECT_EQ(frame.count, std::to_string(list.GetCount())) << "and the count as it was";
    for (int position = 0; position < list.GetCount(); ++position)
        EXPECT_EQ(list.GetAt(position)->GetRowPosition(), position);
}

// The burner is hidden while it burns: its readings, history and high-water mark go on, and it
// shows them when it is found again.
TEST_F(FindRows, HiddenRowsGoOnBeingRefreshed)
{
    ChildProcess& burner = Start("vtfindburner");
    Start("vtfindidle");
    ASSERT_TRUE(burner.Send("burn"));
    ASSERT_EQ(burner.ReadLine(), "burning");
    Refresh();
    view->SetFindText(QStringLiteral("vtfindidle"));
    CListEntry* row = RowOf(view->GetProcessList(), burner);
    ASSERT_NE(row, nullptr);
    ASSERT_EQ(row->GetRowPosition(), -1);
    const DWORD highWaterBefore = row->GetCpuHighWater();
    const ULONGLONG sampleBefore = static_cast<ULONGLONG>(row->GetSampleTime());
    for (int i = 0; i < 4; ++i)
        Refresh();
    ASSERT_EQ(RowOf(view->GetProcessList(), burner), row) << "the same row, kept while hidden";
    EXPECT_EQ(row->GetRowPosition(), -1);
    EXPECT_GT(static_cast<ULONGLONG>(row->GetSampleTime()), sampleBefore);
    EXPECT_GT(row->GetCpuHighWater(), highWaterBefore);
    EXPECT_GT(row->GetCpuHistory().back(), 0u) << "the history took the burning shares";
    EXPECT_FALSE(row->CalcLayout()) << "and it is laid out nowhere";
    view->SetFindText(QStringLiteral("vtfindburner"));
    EXPECT_EQ(row->GetRowPosition(), 0);
    EXPECT_TRUE(row->CalcLayout());
}

// Two rows fit; the text finds three. The bar scrolls the three, the arrows walk them, a click
// hits the row shown where it lands, and a selected row the text hides is out of the keys' reach.
TEST_F(FindRows, KeysScrollingAndTheMouseFollowTheShownRows)
{
    std::vector<ChildProcess*> found;
    for (const char* name : {"vtfindkeysA", "vtfindkeysB", "vtfindkeysC"})
        found.push_back(&Start(name));
    ChildProcess& hidden = Start("vtfindother");
    Refresh();
    CProcessList& list = view->GetProcessList();
    ASSERT_EQ(view->GetVisibleRows(), 2);

    // The other child is selected, then hidden: the keys start from the top row shown.
    view->SetFindText(QStringLiteral("vtfindother"));
    QTest::keyClick(view.get(), Qt::Key_Down);
    ASSERT_EQ(view->GetSelectedEntry(), RowOf(list, hidden));
    view->SetFindText(QStringLiteral("vtfindkeys"));
    EXPECT_EQ(view->GetScrollBar()->maximum(), 1);
    EXPECT_TRUE(view->GetScrollBar()->isVisible());
    QTest::keyClick(view.get(), Qt::Key_Delete);
    QTest::qWait(300);
    EXPECT_EQ(hidden.State(), 'S') << "Delete never ends the process of a row the text hides";

    const int expectedTop[] = {0, 0, 1, 1};
    for (int step = 0; step < 4; ++step) {
        QTest::keyClick(view.get(), Qt::Key_Down);
        const size_t index = static_cast<size_t>(std::min(step, 2));
        EXPECT_EQ(view->GetSelectedEntry(), RowOf(list, *found[index])) << "step " << step;
        EXPECT_EQ(view->GetTopRow(), expectedTop[step]) << "step " << step;
    }
    QTest::keyClick(view.get(), Qt::Key_Home);
    view->repaint();
    QTest::mouseClick(view.get(), Qt::LeftButton, {}, {50, ProcessorBarY(1)});
    EXPECT_EQ(view->GetSelectedEntry(), RowOf(list, *found[1])) << "the second row shown";
    const QString tip = view->TooltipTextAt({50, ProcessorBarY(0)});
    EXPECT_TRUE(tip.contains(QString::number(found[0]->Pid()))) << tip.toStdString();
    QTest::keyClick(view.get(), Qt::Key_End);
    view->repaint();
    QTest::mouseClick(view.get(), Qt::LeftButton, {}, {50, ProcessorBarY(1)});
    EXPECT_EQ(view->GetSelectedEntry(), RowOf(list, *found[2])) << "the last row shown";
    QTest::mouseClick(view.get(), Qt::LeftButton, {}, {50, ProcessorBarY(2)});
    EXPECT_EQ(view->GetSelectedEntry(), RowOf(list, *found[2])) << "below the rows shown there is none";
}

// The thread list is filtered alike: by one thread's identifier, that thread alone shows.
TEST_F(FindRows, TheThreadListIsFilteredToo)
{
    const ChildProcess& parent = Start("vtfindthreads", {"threads", "3"});
    Refresh();
    CListEntry* row = RowOf(view->GetProcessList(), parent);
    ASSERT_NE(row, nullptr);
    view->SetFindText(QString::number(parent.Pid()));
    QTest::mouseDClick(view.get(), Qt::LeftButton, {}, {50, ProcessorBarY(0)});
    ASSERT_FALSE(view->GetCurrentList()->IsProcessList());
    Refresh();
    const CBaseList& threads = view->GetThreadList();
    ASSERT_EQ(threads.GetCount(), 4) << "the main thread and three";
    EXPECT_EQ(threads.GetRowCount(), 1) << "the main thread's identifier is the process's";
    const DWORD other = threads.GetAt(threads.GetAt(0)->GetId() == row->GetId() ? 1 : 0)->GetId();
    view->SetFindText(QString::number(other));
    ASSERT_EQ(threads.GetRowCount(), 1);
    EXPECT_EQ(threads.GetRowAt(0)->GetId(), other);
    EXPECT_EQ(frame.count, "1 of 4");
    EXPECT_EQ(view->GetProcessList().GetRowCount(), 0) << "no process has the thread's identifier";
}

}  // namespace
