// The whole program, as main runs it, on an X server of the test's own under faults from
// outside: very few file descriptors, and a notification area that goes away. It must go on
// refreshing and show what it can; the probe inside it reports what the process list holds
// against /proc.
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <sys/resource.h>

#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "support/ChildProcess.h"
#include "support/HelperQProcess.h"
#include "support/PrivateXServer.h"
#include "support/TrayHost.h"

namespace {

constexpr int kStartMs = 120000;  // a sanitizer build reads every process's icon at its start

// The "rows ..." report of the probe as name -> value.
std::map<std::string, long> ParseRows(const std::string& line)
{
    std::map<std::string, long> values;
    std::istringstream words(line);
    std::string name;
    long value = 0;
    while (words >> name >> value)
        values[name] = value;
    return values;
}

// The process list of this refresh has a row for every process that lived through it, once.
void ExpectRowsFollowProc(const std::string& report)
{
    const std::map<std::string, long> rows = ParseRows(report);
    ASSERT_TRUE(rows.count("rows")) << report;
    EXPECT_GT(rows.at("current"), 1) << report;
    EXPECT_EQ(rows.at("missing"), 0) << "every process alive before and after the refresh is in it: " << report;
    EXPECT_EQ(rows.at("duplicated"), 0) << report;
    EXPECT_EQ(rows.at("stray"), 0) << report;
}

// The probe program on a display, with its own settings home and no session bus.
class ProgramOnDisplay {
public:
    ProgramOnDisplay(const std::vector<std::string>& displayEnvironment, const QTemporaryDir& home)
    {
        std::vector<std::string> env = displayEnvironment;
        env.push_back("QT_QPA_PLATFORM=xcb");
        env.push_back("XDG_CONFIG_HOME=" + home.path().toStdString());
        env.push_back("DBUS_SESSION_BUS_ADDRESS=unix:path=" + home.filePath("no-bus").toStdString());
        program.setProcessEnvironment(HelperEnvironment(env));
        program.setWorkingDirectory(home.path());
    }
    ~ProgramOnDisplay() { EndHelper(program); }

    void Start() { program.start(QString::fromStdString(ChildProcess::HelperPath("app_probe")), {}); }
    std::string Ask(const std::string& command, int timeoutMs = 60000)
    {
        program.write((command + "\n").c_str());
        return ReadHelperLine(program, timeoutMs);
    }
    // Closes the main window as its close box does; the exit status, or -1 when it does not end.
    int Close()
    {
        program.write("close\n");
        if (!program.waitForFinished(60000))
            return -1;
        return program.exitStatus() == QProcess::NormalExit ? program.exitCode() : -1;
    }

    QProcess program;
};

// "Max open files" of a running process: its soft and hard limit as /proc shows them.
std::string OpenFilesLimit(qint64 pid)
{
    std::ifstream limits("/proc/" + std::to_string(pid) + "/limits");
    for (std::string line; std::getline(limits, line);)
        if (line.rfind("Max open files", 0) == 0) {
            std::istringstream words(line.substr(14));
            std::string soft, hard;
            words >> soft >> hard;
            return soft + " " + hard;
        }
    return {};
}

TEST(ProgramUnderFaults, SixtyFourOpenFilesStillShowEveryProcess)
{
    PrivateXServer server;
    ASSERT_TRUE(server.Started()) << server.Failure();
    QTemporaryDir home;
    ProgramOnDisplay program(server.Environment(), home);
    // Soft and hard limit both: the program may raise its soft limit as far as the hard one.
    program.program.setChildProcessModifier([] {
        const rlimit few{64, 64};
        setrlimit(RLIMIT_NOFILE, &few);
    });
    program.Start();
    ASSERT_EQ(ReadHelperLine(program.program, kStartMs), "running")
        << program.program.readAllStandardError().toStdString();
    EXPECT_EQ(OpenFilesLimit(program.program.processId()), "64 64");
    const std::string report = program.Ask("rows 3", kStartMs);
    ExpectRowsFollowProc(report);
    EXPECT_EQ(program.Close(), 0) << program.program.readAllStandardError().toStdString();
}

TEST(ProgramUnderFaults, NotificationAreaGoingAwayLeavesTheProgramRunning)
{
    TrayHost host;
    ASSERT_TRUE(host.Started()) << host.Failure();
    QTemporaryDir home;
    ProgramOnDisplay program({"DISPLAY=" + host.Display(), "PATH=/usr/bin:/bin"}, home);
    program.Start();
    ASSERT_EQ(ReadHelperLine(program.program, kStartMs), "running")
        << program.program.readAllStandardError().toStdString();
    ASSERT_EQ(program.Ask("tray"), "tray 1") << "the icon is in the area";
    ExpectRowsFollowProc(program.Ask("rows 1", kStartMs));

    host.RemovePanel();
    ExpectRowsFollowProc(program.Ask("rows 3", kStartMs));
    EXPECT_EQ(program.program.state(), QProcess::Running);
    EXPECT_EQ(program.Close(), 0) << program.program.readAllStandardError().toStdString();
}

}  // namespace
