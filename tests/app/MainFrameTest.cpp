#include <regex>
#include <string>
#include <vector>

#include <QAction>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QScreen>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QToolBar>
#include <gtest/gtest.h>

#include "app/AutoComplete.h"
#include "app/DialogBar.h"
#include "app/ProgramTesting.h"
#include "app/SingleDocTemplate.h"
#include "display/QuillonView.h"
#include "platform/System.h"
#include "res/Resource.h"

namespace {

QRect WorkArea()
{
    return QGuiApplication::primaryScreen()->availableGeometry();
}

std::string ComputerName()
{
    char name[65] = {};
    DWORD size = sizeof name;
    return GetComputerNameA(name, &size) ? name : "";
}

std::vector<std::string> MachineNames(const CAutoComplete& box)
{
    std::vector<std::string> names;
    for (int i = 0; i < box.count(); ++i)
        names.push_back(box.GetLBText(i));
    return names;
}

using FirstRun = ProgramTest;

TEST_F(FirstRun, OpensMaximisedAtTheWorkAreaWithTheDefaults)
{
    ASSERT_TRUE(Start());
    CMainFrame* frame = Frame();
    ASSERT_NE(frame, nullptr);
    EXPECT_TRUE(frame->isMaximized());
    EXPECT_EQ(frame->windowTitle().toStdString(), "Vantrel");
    const WINDOWPLACEMENT placement = frame->GetWindowPlacement();
    EXPECT_EQ(placement.showCmd, SW_SHOWMAXIMIZED);
    const QSize screen = QGuiApplication::primaryScreen()->size();
    EXPECT_EQ(frame->normalGeometry(), QRect(WorkArea().topLeft(), screen));
    EXPECT_EQ(placement.rcNormalPosition.left, 0);
    EXPECT_EQ(placement.rcNormalPosition.top, 0);
    EXPECT_EQ(placement.rcNormalPosition.right, screen.width());
    EXPECT_EQ(placement.rcNormalPosition.bottom, screen.height());
    EXPECT_FALSE(frame->GetHideWhenMinimized());
    EXPECT_FALSE(frame->IsFullScreen());
    EXPECT_EQ(frame->GetMachineBox()->GetWindowText(), ComputerName());
    EXPECT_EQ(frame->GetMachineBox()->count(), 0);
    EXPECT_EQ(frame->GetView()->GetUpdateSpeed(), kSpeedNormal);
    EXPECT_EQ(frame->centralWidget(), frame->GetView());
}

using Placement = ProgramTest;

TEST_F(Placement, ClosingWritesTheWindowOptionsAndNamesAndTheNextStartRestoresThem)
{
    ASSERT_TRUE(Start());
    // As names of machines that connected join the list; none of them is looked up.
    CAutoComplete* box = Frame()->GetMachineBox();
    for (const char* name : {"zulu", "alpha", "Mike"})
        box->AddString(name);
    ASSERT_EQ(MachineNames(*box), (std::vector<std::string>{"alpha", "Mike", "zulu"}));
    ASSERT_TRUE(AfxGetApp()->GetMainWnd()->GetCommandRouter().Execute(ID_VIEW_HIDE_WHEN_MINIMIZED));
    Close();
    EXPECT_EQ(Frame(), nullptr);
    EXPECT_TRUE(settings.FileContains("[Window]"));
    EXPECT_TRUE(settings.FileContains("Show=3"));
    EXPECT_TRUE(settings.FileContains("Hide%20When%20Minimized=1"));
    EXPECT_TRUE(settings.FileContains("Entries=3"));
    // The view and its lists wrote their options as they went.
    EXPECT_TRUE(settings.FileContains("AutoClear=0"));

    ASSERT_TRUE(Start());
    EXPECT_TRUE(Frame()->isMaximized());
    EXPECT_TRUE(Frame()->GetHideWhenMinimized());
    EXPECT_EQ(MachineNames(*Frame()->GetMachineBox()), (std::vector<std::string>{"alpha", "Mike", "zulu"}));
    EXPECT_EQ(Frame()->GetMachineBox()->GetWindowText(), ComputerName());
}

TEST_F(Placement, ANormalWindowComesBackWhereItWas)
{
    ASSERT_TRUE(Start());
    const QRect placed(WorkArea().topLeft() + QPoint(30, 40), QSize(700, 450));
    Frame()->showNormal();
    Frame()->setGeometry(placed);
    ASSERT_EQ(Frame()->geometry(), placed);
    Restart();
    EXPECT_FALSE(Frame()->isMaximized());
    EXPECT_EQ(Frame()->geometry(), placed);
    EXPECT_TRUE(settings.FileContains("Show=1"));
}

TEST_F(Placement, StoredNamesComeBackInTheirStoredOrder)
{
    settings.WriteRaw("[Mach%20Names]\nEntries=3\nEntry%231=zeta\nEntry%232=alpha\nEntry%233=mu\nEntry%234=left\n");
    ASSERT_TRUE(Start());
    EXPECT_EQ(MachineNames(*Frame()->GetMachineBox()), (std::vector<std::string>{"zeta", "alpha", "mu"}));
}

TEST_F(Placement, ACornerOutsideEveryWorkAreaMovesToTheWorkAreasCorner)
{
    settings.WriteRaw("[Window]\nShow=1\nLeft=-6000\nTop=9000\nRight=-5400\nBottom=9400\n");
    ASSERT_TRUE(Start());
    EXPECT_FALSE(Frame()->isMaximized());
    // The platform keeps a window's frame on the screen: the frame's corner is the work area's.
    EXPECT_EQ(Frame()->frameGeometry().topLeft(), WorkArea().topLeft());
    EXPECT_EQ(Frame()->size(), QSize(600, 400));
}

TEST_F(Placement, MaximisedWithoutAStoredPlaceWhenShowIsMinusOne)
{
    settings.WriteRaw("[Window]\nShow=-1\nLeft=-6000\nTop=9000\nRight=-5400\nBottom=9400\n");
    ASSERT_TRUE(Start());
    EXPECT_TRUE(Frame()->isMaximized());
}

using StatusBar = ProgramTest;

TEST_F(StatusBar, PanesShowTheMachineSummaryOfTheLastRefresh)
{
    ASSERT_TRUE(Start());
    CMainFrame* frame = Frame();
    CQuillonView* view = frame->GetView();
    const CBaseList* list = view->GetCurrentList();
    // The count goes out before the refresh: the panes show what the previous refresh found.
    const int count = list->GetCount();
    view->OnTimer();
    EXPECT_EQ(frame->GetPaneText(0), "");
    EXPECT_EQ(frame->GetPaneText(1), "Machine:  " + list->GetMachineName());
    EXPECT_EQ(frame->GetPaneText(2), "Processors:  " + std::to_string(list->GetProcessorCount()));
    EXPECT_TRUE(std::regex_match(frame->GetPaneText(3), std::regex("Load:[0-9]+%  "))) << frame->GetPaneText(3);
    EXPECT_TRUE(std::regex_match(frame->GetPaneText(4), std::regex("Memory\\(Kb\\): [0-9]+ / [0-9]+")))
        << frame->GetPaneText(4);
    EXPECT_EQ(frame->GetPaneText(5), "Processes:  " + std::to_string(count));
    const std::string duration =
        static_cast<QLabel*>(frame->GetDialogBar()->GetDlgItem(IDC_DURATION))->text().toStdString();
    // The time shown at that tick, and by the clock the view has run at least that long since.
    std::smatch parts;
    ASSERT_TRUE(std::regex_match(duration, parts, std::regex("(\\d\\d):(\\d\\d):(\\d\\d)"))) << duration;
    const LONGLONG shown = std::stoll(parts[1]) * 3600 + std::stoll(parts[2]) * 60 + std::stoll(parts[3]);
    EXPECT_LE(shown, view->GetDuration().GetTotalSeconds());
}

TEST_F(StatusBar, SixPanesInTheirProportionsAndNoPrompts)
{
    ASSERT_TRUE(Start());
    CMainFrame* frame = Frame();
    const QList<QLabel*> panes = frame->statusBar()->findChildren<QLabel*>(Qt::FindDirectChildrenOnly);
    ASSERT_EQ(panes.size(), 6);
    EXPECT_EQ(panes[0]->width(), 0);
    const double scale = panes[1]->width() / 160.0;
    EXPECT_GE(scale, 1.0);
    for (int i = 1; i < 6; ++i)
        EXPECT_NEAR(panes[i]->width(), kStatusPaneWidths[i] * scale, 1.0) << "pane " << i;

    QStatusTipEvent prompt(QStringLiteral("Refresh Now"));
    QCoreApplication::sendEvent(frame->GetToolBar(), &prompt);
    EXPECT_TRUE(frame->statusBar()->currentMessage().isEmpty());
    EXPECT_EQ(frame->GetPaneText(0), "");
}

// Qt's offscreen platform has no notification area: the program runs without the icon, and
// the load reaches the status bar alone.
TEST_F(StatusBar, WithoutANotificationAreaTheLoadGoesToThePaneAlone)
{
    ASSERT_TRUE(Start());
    CMainFrame* frame = Frame();
    ASSERT_FALSE(frame->GetTrayIcon().IsInTray());
    frame->SetLoad(37, 64);
    EXPECT_EQ(frame->GetPaneText(3), "Load:37%  ");
    EXPECT_NE(frame->GetTrayIcon().Record().hIcon, frame->GetLoadIcon(LoadIconIndex(37)));
    EXPECT_NE(std::string(frame->GetTrayIcon().Record().szTip), LoadTipText(37, 64));
}

}  // namespace
