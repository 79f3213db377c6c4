// The machine bar's find box in the whole program, driven by keys: Ctrl+F takes the keyboard
// there, typing filters the list and the status bar counts the rows shown, Escape or an emptied
// box shows every row again, and the text is never stored.

#include <QLineEdit>
#include <QMainWindow>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "app/AutoComplete.h"
#include "app/DialogBar.h"
#include "app/FindBox.h"
#include "app/ProgramTesting.h"
#include "display/QuillonView.h"
#include "support/ChildProcess.h"

namespace {

// "3428" as people read it: "3,428".
std::string Grouped(int number)
{
    std::string digits = std::to_string(number);
    for (int at = static_cast<int>(digits.size()) - 3; at > 0; at -= 3)
        digits.insert(static_cast<size_t>(at), ",");
    return digits;
}

class FindBox : public ProgramTest {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Start());
        frame = Frame();
        view = frame->GetView();
        box = frame->GetFindBox();
        ASSERT_NE(box, nullptr);
        view->SetUpdateSpeed(kSpeedPaused);
        const std::string path = ChildProcess::CopyOfHelper("child", dir.path().toStdString(), "vtfindboxkid");
        child = std::make_unique<ChildProcess>(path, std::vector<std::string>{}, std::nullopt, std::nullopt, 0);
        ASSERT_EQ(child->ReadLine(), "ready");
        view->GetProcessList().GetMachine().RequestFreshPerformanceData();  // a refresh that sees the child
        view->OnTimer();
        view->setFocus();
        ASSERT_TRUE(QTest::qWaitForWindowActive(frame));
    }

    void TearDown() override
    {
        child.reset();
        ProgramTest::TearDown();
    }

    const CProcessList& List() const { return view->GetProcessList(); }

    void CtrlF(QWidget* where)
    {
        QTest::keyClick(where, Qt::Key_F, Qt::ControlModifier);
        QCoreApplication::processEvents();
    }

    QTemporaryDir dir;
    std::unique_ptr<ChildProcess> child;
    CMainFrame* frame = nullptr;
    CQuillonView* view = nullptr;
    CFindBox* box = nullptr;
};

TEST_F(FindBox, CtrlFTypingAndEscape)
{
    const int count = List().GetCount();
    CtrlF(view);
    ASSERT_EQ(QApplication::focusWidget(), box);

    QTest::keyClicks(box, "VTFINDBOXKID");
    ASSERT_EQ(List().GetRowCount(), 1);
    EXPECT_EQ(List().GetRowAt(0)->GetId(), static_cast<DWORD>(child->Pid()));
    EXPECT_EQ(frame->GetPaneText(5), "Processes: 1 of " + Grouped(count));

    // Ctrl+F again selects what is there, so the identifier replaces the name.
    CtrlF(box);
    QTest::keyClicks(box, QString::number(child->Pid()));
    EXPECT_EQ(box->text(), QString::number(child->Pid()));
    ASSERT_EQ(List().GetRowCount(), 1);
    EXPECT_EQ(List().GetRowAt(0)->GetId(), static_cast<DWORD>(child->Pid()));

    QTest::keyClick(box, Qt::Key_Escape);
    EXPECT_TRUE(box->text().isEmpty());
    EXPECT_EQ(List().GetRowCount(), count);
    EXPECT_EQ(frame->GetPaneText(5), "Processes:  " + std::to_string(count)) << "the count as it always reads";

    QTest::keyClicks(box, "vtfindbox");
    EXPECT_EQ(List().GetRowCount(), 1);
    for (int i = 0; i < 9; ++i)
        QTest::keyClick(box, Qt::Key_Backspace);
    EXPECT_EQ(List().GetRowCount(), count) << "an emptied box shows every row";

    QTest::keyClicks(box, "vtfindboxkid");
    Close();
    EXPECT_TRUE(settings.FileContains("Update%20Speed")) << "the options were written";
    EXPECT_FALSE(settings.FileContains("vtfindboxkid")) << "but never the text";
}

// Beside the running time and as large as the machine-name box; whole in a window wide enough
// for it, while a narrower window cuts the box rather than being made wider for it.
TEST(FindBoxPlace, SizedLikeTheMachineBoxBesideTheDuration)
{
    QMainWindow window;
    auto* bar = new CDialogBar(&window);
    window.addToolBar(Qt::TopToolBarArea, bar);
    window.setCentralWidget(new QWidget(&window));
    window.resize(1100, 300);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const QWidget* box = bar->FindBox();
    const QWidget* duration = bar->GetDlgItem(IDC_DURATION);
    EXPECT_EQ(bar->GetDlgItem(IDC_FIND), box);
    EXPECT_EQ(box->size(), bar->MachineBox()->size());
    const int boxLeft = box->mapTo(&window, QPoint(0, 0)).x();
    EXPECT_GT(boxLeft, duration->mapTo(&window, QPoint(duration->width(), 0)).x());
    EXPECT_EQ(box->visibleRegion().boundingRect(), box->rect());
    EXPECT_LT(window.minimumSizeHint().width(), boxLeft + box->width() / 2);
}

}  // namespace
