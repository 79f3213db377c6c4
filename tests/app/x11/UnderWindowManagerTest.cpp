// The whole program as a user meets it under a window manager (openbox on an X server of the
// test's own), worked with real input from the server's test extension: the splash above the
// main window, a restore that keeps the frame on the screen, the full-screen button whole on
// the screen, dialogs without a maximise box, and options that outlive an end without a close.
#include <signal.h>

#include <memory>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include "display/QuillonView.h"
#include "res/Images.h"
#include "support/HelperQProcess.h"
#include "support/WindowManagerHost.h"

namespace {

constexpr int kStartMs = 60000;

// Pixels of the two pictures that differ in colour.
int DifferingPixels(const QImage& shown, const QImage& expected)
{
    if (shown.size() != expected.size())
        return shown.width() * shown.height() + 1;
    int differing = 0;
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x)
            differing += (shown.pixel(x, y) ^ expected.pixel(x, y)) & 0xFFFFFF ? 1 : 0;
    return differing;
}

class UnderWindowManager : public testing::Test {
protected:
    void SetUp() override
    {
        if (!WindowManagerHost::Missing().empty())
            GTEST_SKIP() << WindowManagerHost::Missing();
        host = std::make_unique<WindowManagerHost>();
        ASSERT_TRUE(host->Started()) << host->Failure();
        program.setProcessEnvironment(HelperEnvironment(
            {"DISPLAY=" + host->Display(), "PATH=/usr/bin:/bin", "QT_QPA_PLATFORM=xcb",
             "XDG_CONFIG_HOME=" + home.path().toStdString(),
             "DBUS_SESSION_BUS_ADDRESS=unix:path=" + home.filePath("no-bus").toStdString()}));
        program.setWorkingDirectory(home.path());
    }

    void TearDown() override { EndHelper(program); }

    // Starts the program and waits for its main window; 0 when it does not come.
    xcb_window_t StartProgram()
    {
        program.start(QDir(VANTREL_BINARY_DIR).filePath("vantrel"), {});
        return program.waitForStarted() ? host->FindWindow("Vantrel") : 0;
    }

    // Whether the splash picture shows in the middle of the screen.
    bool SplashShown() const
    {
        const QImage picture = LoadBitmapResource(SPLASH_BITMAP).convertToFormat(QImage::Format_RGB32);
        QRect area(QPoint(0, 0), picture.size());
        area.moveCenter(host->Screen().center());
        return DifferingPixels(host->Grab(area), picture) == 0;
    }

    bool WaitUntil(const std::function<bool()>& done, int ms = 10000) const
    {
        return QTest::qWaitFor(done, ms);
    }

    // Presses the keys one after the other, as a user types them.
    void Keys(const QStringList& keys) const
    {
        for (const QString& key : keys) {
            host->XDoTool({"key", key});
            QTest::qWait(300);
        }
    }

    QString Stored() const
    {
        QFile file(home.filePath("Carvenholt/Vantrel.conf"));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

    std::unique_ptr<WindowManagerHost> host;
    QTemporaryDir home;
    QProcess program;
};

// The splash shows above the main window; the first click on the main window only takes it away
// (the File menu does not open, so "x" does not exit); the next click opens the menu.
TEST_F(UnderWindowManager, TheSplashIsAboveTheMainWindowAndTheFirstClickOnlyClosesIt)
{
    const xcb_window_t window = StartProgram();
    ASSERT_NE(window, 0u) << program.readAllStandardError().toStdString();
    ASSERT_TRUE(WaitUntil([this] { return SplashShown(); }, 2000)) << "the splash is not on top";
    host->XDoTool({"mousemove", "--window", QString::number(window), "14", "10", "click", "1"});
    EXPECT_TRUE(WaitUntil([this] { return !SplashShown(); }, 2000));
    Keys({"x"});
    QTest::qWait(500);
    ASSERT_EQ(program.state(), QProcess::Running) << "the first click opened the File menu";

    host->XDoTool({"mousemove", "--window", QString::number(window), "14", "10", "click", "1"});
    QTest::qWait(500);
    Keys({"x"});
    EXPECT_TRUE(program.state() == QProcess::NotRunning || program.waitForFinished(30000))
        << "the second click opens the File menu";
}

// Un-maximised on the first run, the window takes a rectangle smaller than the screen, with its
// whole frame, title bar included, on the screen. (Where it lies on a screen this small is the
// window manager's choice: the window is barely smaller than it.)
TEST_F(UnderWindowManager, ARestoreKeepsTheWholeFrameOnTheScreen)
{
    const xcb_window_t window = StartProgram();
    ASSERT_NE(window, 0u) << program.readAllStandardError().toStdString();
    ASSERT_TRUE(WaitUntil([&] { return host->Geometry(window).width() == host->Screen().width(); }))
        << "the first run opens maximised";
    host->ChangeState(window, false, "_NET_WM_STATE_MAXIMIZED_VERT", "_NET_WM_STATE_MAXIMIZED_HORZ");
    ASSERT_TRUE(WaitUntil([&] { return host->Geometry(window).width() < host->Screen().width(); }));
    QTest::qWait(1500);
    const QRect frame = host->FrameOf(window);
    const QRect client = host->Geometry(window);
    EXPECT_TRUE(host->Screen().contains(frame)) << frame.x() << "," << frame.y() << " " << frame.width() << "x"
                                                << frame.height();
    EXPECT_GT(client.top(), frame.top()) << "the title bar is above the client, on the screen";
    EXPECT_LT(client.width(), host->Screen().width()) << "not the whole screen";
}

// In full-screen mode the floating button's window, frame included, is on the screen and clear
// of the view's scroll bar along the right edge.
TEST_F(UnderWindowManager, TheFullScreenButtonIsWholeOnTheScreenAndClearOfTheScrollBar)
{
    ASSERT_NE(StartProgram(), 0u) << program.readAllStandardError().toStdString();
    Keys({"shift", "alt+v", "f"});
    const xcb_window_t bar = host->FindWindow("Full Screen");
    ASSERT_NE(bar, 0u);
    QTest::qWait(1000);
    const QRect frame = host->FrameOf(bar);
    EXPECT_TRUE(host->Screen().contains(frame)) << frame.x() << "," << frame.y() << " " << frame.width() << "x"
                                                << frame.height();
    EXPECT_LT(frame.right(), host->Screen().right() + 1 - CQuillonView::kScrollBarWidth);
}

// A modal dialog may be closed but not maximised.
TEST_F(UnderWindowManager, TheAboutDialogOffersNoMaximiseBox)
{
    ASSERT_NE(StartProgram(), 0u) << program.readAllStandardError().toStdString();
    Keys({"shift", "alt+h", "a"});
    const xcb_window_t dialog = host->FindWindow("About Vantrel");
    ASSERT_NE(dialog, 0u);
    QTest::qWait(500);
    const QStringList actions = host->AllowedActions(dialog);
    EXPECT_TRUE(actions.contains("_NET_WM_ACTION_CLOSE")) << actions.join(' ').toStdString();
    EXPECT_FALSE(actions.contains("_NET_WM_ACTION_MAXIMIZE_HORZ")) << actions.join(' ').toStdString();
    EXPECT_FALSE(actions.contains("_NET_WM_ACTION_MAXIMIZE_VERT")) << actions.join(' ').toStdString();
}

// An option set with the keyboard is kept when the program is ended by a signal (which closes
// the window as its close box does) and when its X server goes away.
TEST_F(UnderWindowManager, AnOptionOutlivesSignalsAndTheServerGoingAway)
{
    struct Case {
        const char* name;
        int signal;  // 0: the server goes away
    };
    for (const Case c : {Case{"SIGTERM", SIGTERM}, Case{"SIGHUP", SIGHUP}, Case{"server gone", 0}}) {
        QFile::remove(home.filePath("Carvenholt/Vantrel.conf"));
        ASSERT_NE(StartProgram(), 0u) << c.name << program.readAllStandardError().toStdString();
        Keys({"shift", "alt+l", "s", "n"});
        if (c.signal) {
            kill(static_cast<pid_t>(program.processId()), c.signal);
        } else {
            host->StopServer();
        }
        ASSERT_TRUE(program.waitForFinished(kStartMs)) << c.name;
        EXPECT_TRUE(Stored().contains("Sort%20Type=1")) << c.name << "\n" << Stored().toStdString();
        if (c.signal) {
            EXPECT_EQ(program.exitStatus(), QProcess::NormalExit) << c.name;
            EXPECT_EQ(program.exitCode(), 0) << c.name << program.readAllStandardError().toStdString();
            EXPECT_TRUE(Stored().contains("Show=3")) << c.name << ": the placement is written as closing writes it";
        }
    }
}

}  // namespace
