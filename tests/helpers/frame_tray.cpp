// Starts the program's main window on the display it is started on, which has a notification
// area, and reports how hide-when-minimised and the icon's double click treat it.
//
// Usage: vt_helper_frame_tray   (with QT_QPA_PLATFORM=xcb, DISPLAY and XDG_CONFIG_HOME set)
// Prints "in tray 0|1", "minimising hides 0|1", "double click shows 0|1".

#include <cstdio>

#include <QSystemTrayIcon>

#include "app/MainFrame.h"
#include "app/VantrelApp.h"
#include "support/TrayTesting.h"

using namespace tray_testing;

int main(int argc, char** argv)
{
    CVantrelApp app(argc, argv);
    WaitFor([] { return QSystemTrayIcon::isSystemTrayAvailable(); }, 20000);
    if (!app.InitInstance({"vantrel"}))
        return 1;
    CMainFrame* frame = app.GetMainWnd();
    WaitFor([&] { return frame->isVisible(); }, 5000);
    std::printf("in tray %d\n", frame->GetTrayIcon().IsInTray() ? 1 : 0);

    frame->OnHideWhenMinimized();
    frame->showMinimized();
    std::printf("minimising hides %d\n", WaitFor([&] { return frame->isHidden(); }, 5000) ? 1 : 0);

    if (QWidget* icon = TrayIconWindow())
        DoubleClick(icon);
    const bool back = WaitFor([&] { return frame->isVisible() && !frame->isMinimized(); }, 5000);
    std::printf("double click shows %d\n", back ? 1 : 0);
    std::fflush(stdout);

    frame->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return app.ExitInstance();
}
