#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

const QString kAppId = "org.example.Vantrel";

QString DesktopFile(const QString& name)
{
    return QDir(VANTREL_SOURCE_DIR).filePath("src/res/desktop/" + name);
}

struct ToolRun {
    int exitCode = -1;
    QString output;
};

ToolRun RunTool(const QString& program, const QStringList& args)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, args);
    if (!process.waitForFinished(120000)) {
        process.kill();
        process.waitForFinished();
        return {};
    }
    const int code = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return {code, QString::fromLocal8Bit(process.readAll())};
}

TEST(DesktopFiles, PassTheirValidators)
{
    const ToolRun entry = RunTool("desktop-file-validate", {DesktopFile(kAppId + ".desktop")});
    EXPECT_EQ(entry.exitCode, 0) << entry.output.toStdString();
    EXPECT_EQ(entry.output, "") << "warnings count as faults here";

    const ToolRun metainfo = RunTool("appstreamcli", {"validate", "--no-net", DesktopFile(kAppId + ".metainfo.xml")});
    EXPECT_EQ(metainfo.exitCode, 0) << metainfo.output.toStdString();
}

TEST(DesktopFiles, EntryStartsTheProgramWithItsIcon)
{
    QFile file(DesktopFile(kAppId + ".desktop"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly | QIODevice::Text));
    const QStringList lines = QString::fromUtf8(file.readAll()).split('\n');
    EXPECT_EQ(lines.first(), "[Desktop Entry]");
    EXPECT_TRUE(lines.contains("Exec=vantrel"));
    EXPECT_TRUE(lines.contains("Icon=" + kAppId));
    EXPECT_TRUE(lines.contains("Categories=System;Monitor;"));
}

TEST(DesktopFiles, InstallPutsEveryPieceInItsPlace)
{
    QTemporaryDir prefix;
    ASSERT_TRUE(prefix.isValid());
    const ToolRun install = RunTool("cmake", {"--install", VANTREL_BINARY_DIR, "--prefix", prefix.path()});
    ASSERT_EQ(install.exitCode, 0) << install.output.toStdString();

    const QDir root(prefix.path());
    EXPECT_TRUE(QFileInfo(root.filePath("bin/vantrel")).isExecutable());
    EXPECT_TRUE(QFileInfo::exists(root.filePath("share/applications/" + kAppId + ".desktop")));
    EXPECT_TRUE(QFileInfo::exists(root.filePath("share/metainfo/" + kAppId + ".metainfo.xml")));
    for (int size : {16, 32, 48, 64, 128, 256}) {
        const QString icon = root.filePath(QString("share/icons/hicolor/%1x%1/apps/%2.png").arg(size).arg(kAppId));
        EXPECT_EQ(QImage(icon).size(), QSize(size, size)) << icon.toStdString();
    }
}

}  // namespace
