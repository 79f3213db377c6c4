// Starts the program's main window on the display it is started on, which has a notification
// area, and reports how hide-when-minimised and the icon's double click treat it.
//
// Usage: vt_helper_frame_tray   (with QT_QPA_PLATFORM=xcb, DISPLAY and XDG_CONFIG_HOME set)
// Prints "in tray 0|1", "minimising hides 0|1", "double click shows 0|1",
// "maximised comes back maximised 0|1".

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

    // Hidden while maximised, it comes back maximised.
    frame->showMaximized();
    WaitFor([&] { return frame->isMaximized(); }, 5000);
    frame->showMinimized();
    const bool hidden = WaitFor([&] { return frame->isHidden(); }, 5000);
    if (QWidget* icon = TrayIconWindow())
        DoubleClick(icon);
    const bool maximised = WaitFor([&] { return frame->isVisible() && frame->isMaximized(); }, 5000);
    std::printf("maximised comes back maximised %d\n", hidden && maximised ? 1 : 0);
    std::fflush(stdout);

    frame->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return app.ExitInstance();
}
