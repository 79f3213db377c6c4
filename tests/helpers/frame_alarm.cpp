// Starts the program's main window on the display it is started on, which has a notification
// area, arms the alarm of a burning child's row and refreshes the view, and reports what the
// icon told the desktop.
//
// Usage: vt_helper_frame_alarm CHILD   (with QT_QPA_PLATFORM=xcb, DISPLAY and XDG_CONFIG_HOME
// set), CHILD being the tests' child program, which it runs from a copy of its own.
// Prints "in tray 0|1", "burner PID", "notices N" (refreshes after which the icon's last word
// was a notification), "notice TEXT" (the last one) and "rings N" (refreshes that rang the bell).

#include <chrono>
#include <cstdio>
#include <memory>
#include <thread>
#include <utility>

#include <QSystemTrayIcon>

#include "app/MainFrame.h"
#include "app/VantrelApp.h"
#include "display/QuillonView.h"
#include "support/BurningChild.h"
#include "support/QuietMachine.h"
#include "support/TrayTesting.h"

using namespace tray_testing;

int main(int argc, char** argv)
{
    auto quiet = std::make_unique<QuietMachine>();
    const QuietMachine& machine = *quiet;
    CVantrelApp app(argc, argv, std::move(quiet));
    WaitFor([] { return QSystemTrayIcon::isSystemTrayAvailable(); }, 20000);
    if (argc < 2 || !app.InitInstance({"vantrel"}))
        return 1;
    CMainFrame* frame = app.GetMainWnd();
    CQuillonView* view = frame->GetView();
    WaitFor([&] { return frame->isVisible(); }, 5000);
    std::printf("in tray %d\n", frame->GetTrayIcon().IsInTray() ? 1 : 0);
    view->SetUpdateSpeed(kSpeedPaused);

    const BurningChild burner(QString::fromLocal8Bit(argv[1]), "vtframeburner");
    int notices = 0;
    // Every refresh of this moment: the burner is there from the first on.
    const auto refresh = [view] {
        view->GetProcessList().GetMachine().RequestFreshPerformanceData();
        view->OnTimer();
    };
    if (burner.Burning()) {
        refresh();
        if (CListEntry* row = burner.RowIn(view->GetProcessList())) {
            row->SetAlarmThreshold(1);
            row->SetAlarm(TRUE);
        }
        for (int i = 0; i < 6; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            refresh();
            // Each refresh changes the gauge and its tip first: a notification is the last word.
            notices += frame->GetTrayIcon().Record().uFlags == NIF_INFO ? 1 : 0;
            QApplication::processEvents();
        }
    }
    std::printf("burner %lld\n", static_cast<long long>(burner.Pid()));
    std::printf("notices %d\n", notices);
    std::printf("notice %s\n", frame->GetTrayIcon().Record().szInfo);
    std::printf("rings %d\n", machine.rings);
    std::fflush(stdout);

    frame->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return app.ExitInstance();
}
