#include <QDir>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "support/TrayHost.h"

namespace {

// Runs the gauge helper on the private display for these loads; its report, one line each.
QStringList RunGaugeHelper(const TrayHost& host, const QStringList& loads)
{
    QTemporaryDir noBus;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DISPLAY", QString::fromStdString(host.Display()));
    env.insert("QT_QPA_PLATFORM", "xcb");
    // No session bus: the icon must go to the XEmbed area, not to a bus-based one.
    env.insert("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + noBus.filePath("none"));
    QProcess helper;
    helper.setProcessEnvironment(env);
    helper.start(QDir(VANTREL_HELPER_DIR).filePath("vt_helper_tray_gauge"), loads);
    if (!helper.waitForFinished(120000)) {
        helper.kill();
        helper.waitForFinished();
        return {};
    }
    EXPECT_EQ(helper.exitCode(), 0) << helper.readAllStandardError().toStdString();
    return QString::fromLocal8Bit(helper.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
}

TEST(TrayWithNotificationArea, GaugeShowsAndFollowsTheLoad)
{
    TrayHost host;
    ASSERT_TRUE(host.Started()) << host.Failure();

    const QStringList report = RunGaugeHelper(host, {"0", "50", "100", "9", "91"});

    const QStringList expected = {
        "available 1",       "added 1",           "load 0 shows 110",  "load 50 shows 116",
        "load 100 shows 121", "load 9 shows 111", "load 91 shows 120", "double click shows 1",
    };
    EXPECT_EQ(report, expected);
}

}  // namespace
