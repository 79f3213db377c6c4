// The "Connect" button beside the machine-name box, in the whole program on a settings store of
// the test's own; the machines are loopback addresses only.
#include <string>

#include <QLineEdit>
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

TEST_F(MachineConnect, TheButtonShowsTheNamedMachineAndNoPasswordIsShownOrStored)
{
    int port = 0;
    const int holder = PcpDaemon::RefusingPort(port);
    ASSERT_TRUE(Start());
    CMainFrame* frame = Frame();
    CAutoComplete* box = frame->GetMachineBox();
    QToolButton* connect = frame->GetDialogBar()->ConnectButton();
    ASSERT_NE(connect, nullptr);
    EXPECT_EQ(frame->GetDialogBar()->GetDlgItem(IDC_CONNECT), connect);
    EXPECT_EQ(connect->text(), "Connect");
    EXPECT_FALSE(connect->isEnabled()) << "the box names the machine already shown";

    const std::string address = "127.0.0.1:" + std::to_string(port);
    Type(box, address + "?username=ann&password=s3cret");
    ASSERT_TRUE(connect->isEnabled());
    QTest::mouseClick(connect, Qt::LeftButton);
    QCoreApplication::processEvents();

    CQuillonView* view = frame->GetView();
    EXPECT_TRUE(view->GetProcessList().IsRemote());
    EXPECT_EQ(box->GetWindowText(), address + "?username=ann") << "the password leaves the box";
    EXPECT_NE(box->FindString(-1, address + "?username=ann"), CB_ERR);
    EXPECT_EQ(frame->GetPaneText(1).rfind("Machine:  \\\\" + address + "?username=ann", 0), 0u) << frame->GetPaneText(1);
    EXPECT_EQ(frame->GetPaneText(1).find("s3cret"), std::string::npos);
    EXPECT_EQ(view->GetProcessList().GetTitle().find("s3cret"), std::string::npos);

    // Enter keeps its rule, with the password taken out of what it adds.
    Type(box, "127.0.0.2?password=hunter2&method=plain");
    QTest::keyClick(box, Qt::Key_Return);
    EXPECT_NE(box->FindString(-1, "127.0.0.2?method=plain"), CB_ERR);

    Close();
    EXPECT_TRUE(settings.FileContains("username=ann"));
    EXPECT_FALSE(settings.FileContains("s3cret"));
    EXPECT_FALSE(settings.FileContains("hunter2"));
    EXPECT_FALSE(settings.FileContains("password"));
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
    EXPECT_EQ(list.GetTitle(), daemon.Address());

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
        QCoreApplication::processEvents();
    }
    // This machine is never added; the remote one once.
    int remoteNames = 0;
    for (int i = 0; i < box->count(); ++i) {
        EXPECT_NE(box->GetLBText(i), "");
        EXPECT_NE(box->GetLBText(i), computer);
        remoteNames += box->GetLBText(i) == daemon.Address() ? 1 : 0;
    }
    EXPECT_EQ(remoteNames, 1);
}

}  // namespace
