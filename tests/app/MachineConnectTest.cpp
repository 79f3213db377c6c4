// The "Connect" button beside the machine-name box, in the whole program on a settings store of
// the test's own; the machines are loopback addresses only.
#include <string>

#include <QLabel>
#include <QLineEdit>
#include <QStatusBar>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

#include "app/AutoComplete.h"
#include "app/DialogBar.h"
#include "app/ProgramTesting.h"
#include "display/QuillonView.h"
#include "res/Resource.h"
#include "support/PcpDaemon.h"

namespace {

using MachineConnect = ProgramTest;

void Type(CAutoComplete* box, const std::string& text)
{
    box->SetWindowText("");
    QTest::keyClicks(box, QString::fromStdString(text));
}

// Waits, refreshing, until the machine shown has answered or has failed.
bool Settled(CMainFrame* frame)
{
    return WaitUntil([&] {
        QTest::qWait(50);
        frame->GetView()->OnTimer();
        const MachineState state = frame->GetView()->GetProcessList().GetMachineStatus().state;
        return state == MachineState::kAnswering || state == MachineState::kFailed;
    });
}

int Occurrences(const CAutoComplete* box, const std::string& name)
{
    int found = 0;
    for (int i = 0; i < box->count(); ++i)
        found += box->GetLBText(i) == name ? 1 : 0;
    return found;
}

TEST_F(MachineConnect, TheButtonShowsTheNamedMachineAndNoPasswordIsShownOrStored)
{
    PcpDaemon daemon(PcpDaemon::Threads::kProcessesOnly, PcpDaemon::Access::kAuthenticated);
    ASSERT_TRUE(daemon.Ready()) << daemon.Failure();
    ASSERT_TRUE(Start());
    CMainFrame* frame = Frame();
    CAutoComplete* box = frame->GetMachineBox();
    QToolButton* connect = frame->GetDialogBar()->ConnectButton();
    ASSERT_NE(connect, nullptr);
    EXPECT_EQ(frame->GetDialogBar()->GetDlgItem(IDC_CONNECT), connect);
    EXPECT_EQ(connect->text(), "Connect");
    EXPECT_FALSE(connect->isEnabled()) << "the box names the machine already shown";

    const std::string shown = daemon.Address() + "?username=" + PcpDaemon::User() + "&method=plain";
    Type(box, daemon.LoginSpec());
    ASSERT_TRUE(connect->isEnabled());
    QTest::mouseClick(connect, Qt::LeftButton);
    QCoreApplication::processEvents();

    CQuillonView* view = frame->GetView();
    EXPECT_TRUE(view->GetProcessList().IsRemote());
    EXPECT_EQ(box->GetWindowText(), shown) << "the password leaves the box";
    ASSERT_TRUE(Settled(frame));
    EXPECT_EQ(view->GetProcessList().GetMachineStatus().state, MachineState::kAnswering);
    EXPECT_EQ(Occurrences(box, shown), 1) << "it answered, so it joins the list";
    EXPECT_EQ(frame->GetPaneText(1).rfind("Machine:  \\\\" + shown, 0), 0u) << frame->GetPaneText(1);
    EXPECT_EQ(frame->GetPaneText(1).find(PcpDaemon::Password()), std::string::npos);
    EXPECT_EQ(view->GetProcessList().GetTitle().find(PcpDaemon::Password()), std::string::npos);

    Close();
    EXPECT_TRUE(settings.FileContains("username=" + PcpDaemon::User()));
    EXPECT_FALSE(settings.FileContains(PcpDaemon::Password()));
    EXPECT_FALSE(settings.FileContains("password"));
}

// Whatever did not connect stays out of the list: bad names, a refused port, a login without
// its password. A name that begins another one is still a name of its own.
TEST_F(MachineConnect, OnlyNamesThatConnectedJoinTheListComparedWhole)
{
    PcpDaemon daemon;
    ASSERT_TRUE(daemon.Ready()) << daemon.Failure();
    int port = 0;
    const int holder = PcpDaemon::RefusingPort(port);
    ASSERT_TRUE(Start());
    CMainFrame* frame = Frame();
    CAutoComplete* box = frame->GetMachineBox();
    QToolButton* connect = frame->GetDialogBar()->ConnectButton();
    const std::string longer = daemon.Address() + "9";
    box->InsertString(-1, longer);
    const int before = box->count();

    for (const std::string& bad : {std::string(":"), std::string("["), std::string("two words"),
                                   std::string(3000, 'a'), "127.0.0.1:" + std::to_string(port),
                                   daemon.Address() + "?username=ann"}) {
        Type(box, bad);
        QTest::mouseClick(connect, Qt::LeftButton);
        ASSERT_TRUE(Settled(frame)) << bad.substr(0, 40);
        const MachineState state = frame->GetView()->GetProcessList().GetMachineStatus().state;
        EXPECT_EQ(state, MachineState::kFailed) << bad.substr(0, 40);
        EXPECT_EQ(box->count(), before) << bad.substr(0, 40);
    }
    EXPECT_NE(frame->GetPaneText(1).find("(password needed)"), std::string::npos) << frame->GetPaneText(1);

    // Blanks around the name are no part of it; Enter connects as the button does.
    Type(box, "  " + daemon.Address() + " ");
    QTest::keyClick(box, Qt::Key_Return);
    ASSERT_TRUE(Settled(frame));
    EXPECT_EQ(frame->GetView()->GetProcessList().GetMachineName(), "\\\\" + daemon.Address());
    EXPECT_EQ(frame->GetView()->GetProcessList().GetMachineStatus().state, MachineState::kAnswering);
    EXPECT_EQ(Occurrences(box, daemon.Address()), 1);
    EXPECT_EQ(Occurrences(box, longer), 1);

    // Names stored by older versions that are no host strings are not read back.
    Close();
    settings.WriteRaw("[Mach%20Names]\nEntries=4\nEntry%231=%3A\nEntry%232=two words\nEntry%233=" +
                      daemon.Address() + "\nEntry%234=" + daemon.Address() + "\n");
    AfxGetApp()->ExitInstance();
    ASSERT_TRUE(Start());
    box = Frame()->GetMachineBox();
    ASSERT_EQ(box->count(), 1);
    EXPECT_EQ(box->GetLBText(0), daemon.Address());
    close(holder);
}

// A long name is shortened in the middle, the reason after it kept whole, the pane no wider
// than its limit, and its tip holds the whole text.
TEST_F(MachineConnect, PaneOneKeepsTheReasonWholeWhateverTheName)
{
    int port = 0;
    const int holder = PcpDaemon::RefusingPort(port);
    ASSERT_TRUE(Start());
    CMainFrame* frame = Frame();
    QLabel* pane = nullptr;
    for (QLabel* label : frame->statusBar()->findChildren<QLabel*>())
        if (label->text().startsWith(QStringLiteral("Machine:")))
            pane = label;
    ASSERT_NE(pane, nullptr);
    const std::string address = "127.0.0.1:" + std::to_string(port);
    const std::string longName = address + "?container=" + std::string(300, 'c');
    // A window made normal is moved into the work area once its state has settled (within
    // 1.2 s); the sizes below are set after that, as a user drags the frame wider than the screen.
    frame->showNormal();
    QTest::qWait(1500);
    const int wide = 1600;
    for (const int width : {wide, 700}) {
        frame->resize(width, 500);
        for (const std::string& name : {address, longName}) {
            Type(frame->GetMachineBox(), name);
            QTest::mouseClick(frame->GetDialogBar()->ConnectButton(), Qt::LeftButton);
            ASSERT_TRUE(Settled(frame));
            QTest::qWait(50);
            const std::string whole = "Machine:  \\\\" + name + " (connection refused)";
            EXPECT_EQ(pane->toolTip().toStdString(), whole);
            const QString text = pane->text();
            EXPECT_TRUE(text.endsWith(QStringLiteral(" (connection refused)"))) << width << " " << text.toStdString();
            if (width == wide) {
                EXPECT_TRUE(text.startsWith(QStringLiteral("Machine:  \\\\127.0.0.1:"))) << text.toStdString();
            }
            EXPECT_LE(pane->fontMetrics().horizontalAdvance(text), pane->contentsRect().width()) << text.toStdString();
            EXPECT_LE(pane->width(), pane->maximumWidth());
            if (width == wide && name == address) {
                EXPECT_EQ(text.toStdString(), whole) << "room enough: the pane grows to its text";
            }
        }
    }
    close(holder);
}

TEST_F(MachineConnect, AnEmptyBoxOrThisComputersNameIsThisMachineAgain)
{
    PcpDaemon daemon;
    ASSERT_TRUE(daemon.Ready()) << daemon.Failure();
    ASSERT_TRUE(Start());
    CMainFrame* frame = Frame();
    CAutoComplete* box = frame->GetMachineBox();
    QToolButton* connect = frame->GetDialogBar()->ConnectButton();
    const std::string computer = box->GetWindowText();
    CProcessList& list = frame->GetView()->GetProcessList();
    const std::string localTitle = list.GetTitle();

    Type(box, daemon.Address());
    QTest::mouseClick(connect, Qt::LeftButton);
    QCoreApplication::processEvents();
    ASSERT_TRUE(list.IsRemote());
    ASSERT_TRUE(Settled(frame));
    EXPECT_EQ(list.GetTitle(), daemon.Address() + " (" + list.GetMachineStatus().hostName + ")");

    for (const std::string& local : {std::string(), computer}) {
        Type(box, local);
        ASSERT_TRUE(connect->isEnabled());
        QTest::mouseClick(connect, Qt::LeftButton);
        QCoreApplication::processEvents();
        EXPECT_FALSE(list.IsRemote()) << local;
        EXPECT_EQ(list.GetTitle(), localTitle);
        EXPECT_EQ(frame->GetPaneText(1), "Machine:  " + list.GetMachineName());
        Type(box, daemon.Address());
        QTest::mouseClick(connect, Qt::LeftButton);
        ASSERT_TRUE(Settled(frame));
    }
    // This machine is never added; the remote one once.
    for (int i = 0; i < box->count(); ++i) {
        EXPECT_NE(box->GetLBText(i), "");
        EXPECT_NE(box->GetLBText(i), computer);
    }
    EXPECT_EQ(Occurrences(box, daemon.Address()), 1);
}

}  // namespace
