// The view at its High speed while windows stop answering: every one is marked in time, and the
// refresh goes on ticking while their pings are out.

#include <csignal>
#include <memory>

#include <QElapsedTimer>

#include "display/ViewTesting.h"
#include "support/ChildProcess.h"
#include "support/X11TestDisplay.h"

namespace {

constexpr int kHighSpeedMs = 500;
constexpr int kPingTimeoutMs = 1000;  // "Unresponsive Processes" on
constexpr int kClientsOfEachKind = 10;

class HungWindowsView : public ViewTest {
protected:
    void SetUp() override
    {
        if (!m_display.Open())
            GTEST_SKIP() << "no X display to test with";
        std::vector<fake_perf::Process> processes{{"Idle", 0, 0, 0}};
        for (int i = 0; i < 2 * kClientsOfEachKind; ++i) {
            const bool ping = i < kClientsOfEachKind;
            m_clients.push_back(std::make_unique<ClientWindow>(
                ping ? std::vector<std::string>{} : std::vector<std::string>{"--no-ping"}));
            ASSERT_TRUE(m_clients.back()->window);
            const pid_t pid = m_clients.back()->process.Pid();
            processes.push_back({ping ? "pinged" : "unpinged", static_cast<DWORD>(pid), 0,
                                 static_cast<ULONGLONG>(ChildProcess::StartTimeOf(pid))});
        }
        machine.Serve(processes);
        Open(640, HeightForRows(25), false);
        view->GetProcessList().SetShowUnresponsive(TRUE);
        view->SetUpdateSpeed(kSpeedHigh);
    }

    int Ticks() const { return static_cast<int>(frame.durations.size()); }

    CListEntry* RowOf(const ClientWindow& client) const
    {
        for (CListEntry* row : view->GetProcessList().Entries())
            if (row->GetId() == client.Pid())
                return row;
        return nullptr;
    }

    TestDisplay m_display;
    std::vector<std::unique_ptr<ClientWindow>> m_clients;
};

TEST_F(HungWindowsView, StoppedWindowsAreMarkedWhileTheRefreshKeepsItsPace)
{
    // Long enough for every pinged window to have answered once.
    QTest::qWait(3 * kHighSpeedMs);
    for (const auto& client : m_clients) {
        ASSERT_NE(RowOf(*client), nullptr);
        ASSERT_EQ(RowOf(*client)->GetWindow(), client->window);
        ASSERT_FALSE(RowOf(*client)->IsHung()) << "answering while it runs";
    }
    for (const auto& client : m_clients)
        client->process.Signal(SIGSTOP);
    const int ticksBefore = Ticks();

    // The tick (counted from the stop) at which each row was first seen marked, 0 for never.
    std::vector<int> markedAt(m_clients.size(), 0);
    QElapsedTimer watch;
    watch.start();
    while (watch.elapsed() < 6 * kHighSpeedMs) {
        QTest::qWait(10);
        for (size_t i = 0; i < m_clients.size(); ++i)
            if (!markedAt[i] && RowOf(*m_clients[i])->IsHung())
                markedAt[i] = Ticks() - ticksBefore;
    }
    // Had a tick waited out the time-out of each newly stopped window, one tick would have
    // taken ten seconds.
    EXPECT_GE(Ticks() - ticksBefore, 4) << "of the 6 a High speed gives in that time";
    // The time-out (two ticks) and one refresh more, counted from the last tick before the stop.
    const int pingedDeadline = kPingTimeoutMs / kHighSpeedMs + 1;
    for (size_t i = 0; i < m_clients.size(); ++i) {
        const bool pinged = static_cast<int>(i) < kClientsOfEachKind;
        EXPECT_GE(markedAt[i], 1) << "client " << i << " marked";
        EXPECT_LE(markedAt[i], pinged ? pingedDeadline : 1)
            << "client " << i << (pinged ? ", pinged" : ", stopped, no ping");
        EXPECT_NE(RowOf(*m_clients[i])->GetNameTip().find(" - Not Responding"), std::string::npos);
    }
    for (const auto& client : m_clients)
        client->process.Signal(SIGCONT);
}

}  // namespace
