#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "support/TrayHost.h"

namespace {

// With a notification area, the option hides the minimised window, and the icon's double click
// brings it back in the state it was hidden in: normal, or maximised.
TEST(HideWhenMinimized, HidesTheWindowAndTheIconBringsItBack)
{
    TrayHost host;
    ASSERT_TRUE(host.Started()) << host.Failure();
    QTemporaryDir home;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DISPLAY", QString::fromStdString(host.Display()));
    env.insert("QT_QPA_PLATFORM", "xcb");
    env.insert("XDG_CONFIG_HOME", home.path());
    // No session bus: the icon goes to the display's own notification area.
    env.insert("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + home.filePath("no-bus"));
    QProcess helper;
    helper.setProcessEnvironment(env);
    helper.start(QDir(VANTREL_HELPER_DIR).filePath("vt_helper_frame_tray"));
    if (!helper.waitForFinished(120000)) {
        helper.kill();
        helper.waitForFinished();
        FAIL() << "the helper did not end";
    }
    EXPECT_EQ(helper.exitCode(), 0) << helper.readAllStandardError().toStdString();
    const QStringList report = QString::fromLocal8Bit(helper.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    EXPECT_EQ(report, (QStringList{"in tray 1", "minimising hides 1", "double click shows 1",
                                   "maximised comes back maximised 1"}));
}

}  // namespace
