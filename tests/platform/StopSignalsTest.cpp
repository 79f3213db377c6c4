#include <signal.h>

#include <QTest>
#include <gtest/gtest.h>

#include "platform/StopSignals.h"

namespace {

// Each signal that asks the program to end reaches the callback from the event loop, once per
// delivery, instead of ending the process; afterwards the signal has its old handling again.
TEST(StopSignals, EachSignalReachesTheCallbackFromTheEventLoop)
{
    for (int signal : {SIGTERM, SIGHUP, SIGINT}) {
        int stops = 0;
        {
            CStopSignals stopSignals([&stops] { ++stops; });
            ASSERT_TRUE(stopSignals.Install()) << signal;
            EXPECT_FALSE(stopSignals.Install()) << "installed once";
            raise(signal);
            EXPECT_EQ(stops, 0) << "nothing runs inside the handler";
            EXPECT_TRUE(QTest::qWaitFor([&stops] { return stops == 1; }, 5000)) << signal;
            raise(signal);
            EXPECT_TRUE(QTest::qWaitFor([&stops] { return stops == 2; }, 5000)) << signal;
        }
        struct sigaction now = {};
        sigaction(signal, nullptr, &now);
        EXPECT_EQ(now.sa_handler, SIG_DFL) << signal;
    }
}

}  // namespace
