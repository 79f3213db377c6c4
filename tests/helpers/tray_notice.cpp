// Puts the icon in the notification area of the display it is started on, arms the alarm of a
// burning child's row in a live process list whose alarms go to the icon, and reports what the
// desktop was shown.
//
// Usage: vt_helper_tray_notice CHILD   (with QT_QPA_PLATFORM=xcb and DISPLAY set), CHILD being
// the tests' child program, which it runs from a copy of its own.
// Prints "added 0|1", "fired 0|1", "notices N" (how many the list asked for), "notice TEXT" (the
// notification the icon last sent, empty for none), "balloon 0|1" (a window at the icon showed
// that text) and "rings N" (how many refreshes rang the bell).

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QSystemTrayIcon>

#include "dialogs/AlarmNotice.h"
#include "dialogs/SystemTray.h"
#include "model/ProcessList.h"
#include "model/ProcessOps.h"
#include "res/Images.h"
#include "support/BurningChild.h"
#include "support/FakeListView.h"
#include "support/QuietMachine.h"
#include "support/TempSettings.h"
#include "support/TrayTesting.h"

using namespace tray_testing;

namespace {

// A window Qt shows for a notification at the icon, holding the text.
bool BalloonShows(const QString& text)
{
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (!widget->isVisible())
            continue;
        for (const QLabel* label : widget->findChildren<QLabel*>())
            if (label->text() == text)
                return true;
    }
    return false;
}

// The icon's notice, counted.
class CountingNotice : public IAlarmSink {
public:
    explicit CountingNotice(CAlarmNotice& notice) : m_notice(notice) {}
    void AlarmFired(const CListEntry& entry) override
    {
        ++count;
        m_notice.AlarmFired(entry);
    }
    int count = 0;

private:
    CAlarmNotice& m_notice;
};

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    TempSettings settings;
    WaitFor([] { return QSystemTrayIcon::isSystemTrayAvailable(); }, 20000);
    QMainWindow mainWindow;
    CSystemTray tray(&mainWindow);
    HICON appIcon = LoadResourceIcon(IDI_VANTREL);
    std::printf("added %d\n", tray.AddToTray(WM_USER + 10, "Vantrel", appIcon, 107) ? 1 : 0);

    ProcessOps ops;
    SetProcessOps(&ops);
    QuietMachine machine;
    const BurningChild burner(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString(), "vtnoticeburner");
    FakeListView view;
    CAlarmNotice shown(tray);
    CountingNotice notice(shown);
    bool fired = false;
    {
        CProcessList list(&view, machine);
        list.SetAlarmSink(&notice);
        if (burner.Burning()) {
            list.Refresh(FALSE);
            if (CListEntry* row = burner.RowIn(list)) {
                row->SetAlarmThreshold(1);
                row->SetAlarm(TRUE);
                for (int i = 0; i < 6; ++i) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(300));
                    list.Refresh(FALSE);
                    QApplication::processEvents();
                }
                fired = row->IsAlarmFired();
            }
        }
    }
    const QString text = QString::fromUtf8(tray.Record().szInfo);
    std::printf("fired %d\n", fired ? 1 : 0);
    std::printf("notices %d\n", notice.count);
    std::printf("notice %s\n", tray.Record().szInfo);
    std::printf("balloon %d\n", !text.isEmpty() && WaitFor([&] { return BalloonShows(text); }, 5000) ? 1 : 0);
    std::printf("rings %d\n", machine.rings);
    std::fflush(stdout);

    SetProcessOps(nullptr);
    tray.RemoveFromTray();
    DestroyIcon(appIcon);
    return 0;
}
