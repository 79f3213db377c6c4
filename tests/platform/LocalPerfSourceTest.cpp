// This machine's source as the registry serves it: the lists' scans on a thread of the source's
// own, answered from the newest scan of the same request finished; everything else on the
// caller's thread.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/LocalPerfSource.h"
#include "platform/PerfTitles.h"
#include "support/ChildProcess.h"
#include "support/Fifo.h"
#include "support/PerfBlockReader.h"
#include "support/ProcFixture.h"

namespace {

using namespace perf_title;

const std::string kProcessList = std::to_string(kProcess);

// A query as a refresh makes it: the size first, then the block.
ReadBlock QueryBlock(CLocalPerfSource& source, const std::string& name)
{
    DWORD size = 0;
    ReadBlock block;
    if (const LONG result = source.Query(name, nullptr, &size); result != ERROR_SUCCESS) {
        block.error = "query failed: " + std::to_string(result);
        return block;
    }
    std::vector<BYTE> bytes(size);
    if (const LONG result = source.Query(name, bytes.data(), &size); result != ERROR_SUCCESS) {
        block.error = "retry failed: " + std::to_string(result);
        return block;
    }
    return ReadPerfBlock(bytes);
}

std::vector<std::string> ProcessNames(const ReadBlock& block)
{
    const ReadObject* processes = block.Object(kProcess);
    return processes ? processes->Names() : std::vector<std::string>{};
}

LONGLONG PerfTime(const ReadBlock& block)
{
    const ReadObject* processes = block.Object(kProcess);
    return processes ? processes->perfTime : -1;
}

bool Contains(const std::vector<std::string>& names, const std::string& name)
{
    return std::find(names.begin(), names.end(), name) != names.end();
}

// Waits for a condition that another thread brings about; false when it never came.
bool WaitUntil(const std::function<bool()>& condition)
{
    for (int i = 0; i < 1000; ++i) {
        if (condition())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return condition();
}

bool TaskExists(pid_t tid) { return std::filesystem::exists("/proc/self/task/" + std::to_string(tid)); }

TEST(LocalPerfSource, TheListsAreScannedByTheSourcesThreadEverythingElseByTheCaller)
{
    ChildProcess child("child");
    ASSERT_EQ(child.ReadLine(), "ready");
    CLocalPerfSource source;
    const ReadBlock processes = QueryBlock(source, kProcessList);
    ASSERT_EQ(processes.error, "");
    const pid_t scanner = source.LastScannedBy();
    EXPECT_NE(scanner, gettid()) << "not read on the caller's thread";
    EXPECT_TRUE(TaskExists(scanner)) << "a thread of this process";
    EXPECT_EQ(processes.Object(kThread), nullptr);
    ULONGLONG bytes = 0;
    EXPECT_TRUE(source.ScannedWorkingSet(static_cast<DWORD>(child.Pid()), bytes)) << "the served scan's statm";
    EXPECT_GT(bytes, 0u);

    // The first query of another request waits for a scan of it: the process list's is never
    // served for the thread list, nor the other way round.
    const std::string oneProcess = kProcessList + " " + std::to_string(kThread) + " " + std::to_string(child.Pid());
    const ReadBlock threads = QueryBlock(source, oneProcess);
    ASSERT_EQ(threads.error, "");
    EXPECT_EQ(source.LastScannedBy(), scanner) << "one process's threads are read by the scanning thread too";
    ASSERT_NE(threads.Object(kThread), nullptr);
    EXPECT_EQ(threads.Object(kThread)->instances.size(), 1u);
    const ReadBlock back = QueryBlock(source, kProcessList);
    ASSERT_EQ(back.error, "");
    EXPECT_EQ(back.Object(kThread), nullptr) << "a scan of the process list";
    EXPECT_EQ(source.LastScannedBy(), scanner) << "one scanning thread for every refresh";

    const std::string everyThread = kProcessList + " " + std::to_string(kThread);
    ASSERT_EQ(QueryBlock(source, everyThread).error, "");
    EXPECT_EQ(source.LastScannedBy(), gettid()) << "the threads of every process are read at once";
    std::this_thread::sleep_for(std::chrono::milliseconds(CProcPerfSource::kScannedMemoryFreshMs + 50));
    EXPECT_FALSE(source.ScannedWorkingSet(static_cast<DWORD>(child.Pid()), bytes)) << "too old to be this refresh's";
}

// The scan a query asks for is of the moment after it; the query itself is served the scan
// before, and the same one again while no newer scan has finished, with the same time.
// A source on a tree of files, with one process, once its first query has been answered.
class LocalPerfSourceOnFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        fixture.Write("uptime", "1.00 0.00\n");
        fixture.AddProcess({20, "first", 1, 1, 5});
        first = QueryBlock(source, kProcessList);
        ASSERT_EQ(first.error, "");
        ASSERT_TRUE(Contains(ProcessNames(first), "first")) << "the first query waits for the first scan";
    }

    ProcFixture fixture;
    CLocalPerfSource source{fixture.Root()};
    ReadBlock first;
};

TEST_F(LocalPerfSourceOnFiles, AQueryIsServedTheNewestFinishedScanAndAfterRequestFreshOneOfThatMoment)
{

    fixture.AddProcess({21, "second", 1, 1, 6});
    fixture.Write("uptime", "2.00 0.00\n");
    const ReadBlock again = QueryBlock(source, kProcessList);
    EXPECT_FALSE(Contains(ProcessNames(again), "second")) << "asked for, not waited for";
    EXPECT_EQ(PerfTime(again), PerfTime(first)) << "the same scan, with its own time";
    ASSERT_TRUE(WaitUntil([&] { return source.FinishedScans() == 2; }));
    const ReadBlock next = QueryBlock(source, kProcessList);
    EXPECT_TRUE(Contains(ProcessNames(next), "second"));
    EXPECT_EQ(PerfTime(next), PerfTime(first) + 10'000'000) << "the moment that scan began";

    fixture.AddProcess({22, "third", 1, 1, 7});
    source.RequestFresh();
    const ReadBlock fresh = QueryBlock(source, kProcessList);
    EXPECT_TRUE(Contains(ProcessNames(fresh), "third")) << "a scan begun after the request";
    const ReadBlock after = QueryBlock(source, kProcessList);
    EXPECT_EQ(PerfTime(after), PerfTime(fresh)) << "only the one query waits";
}

// While the scanning thread is held inside a scan (here by an uptime that is a FIFO nobody
// writes), a query still answers at once, from the scan before.
TEST_F(LocalPerfSourceOnFiles, AQueryNeverWaitsForAScanInProgress)
{
    std::filesystem::remove(fixture.Path("uptime"));
    const Fifo uptime(fixture.Path("uptime"));
    ASSERT_TRUE(uptime.Made());
    fixture.AddProcess({21, "second", 1, 1, 6});
    const std::optional<ReadBlock> held = uptime.ReadWithoutWaiting([&] { return QueryBlock(source, kProcessList); });
    ASSERT_TRUE(held.has_value()) << "the query waited for the scan it asked for";
    EXPECT_EQ(held->error, "");
    EXPECT_EQ(PerfTime(*held), PerfTime(first));
    EXPECT_FALSE(Contains(ProcessNames(*held), "second"));
    EXPECT_EQ(source.FinishedScans(), 1u) << "the scan asked for cannot finish before the FIFO is written";

    // Let the scan go: the writer's open meets the scanning thread's.
    const int writer = open(uptime.Path().c_str(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(writer, 0);
    EXPECT_EQ(write(writer, "3.00 0.00\n", 10), 10);
    close(writer);
    ASSERT_TRUE(WaitUntil([&] { return source.FinishedScans() == 2; }));
    std::filesystem::remove(fixture.Path("uptime"));
    fixture.Write("uptime", "4.00 0.00\n");
    const ReadBlock released = QueryBlock(source, kProcessList);
    EXPECT_EQ(PerfTime(released), 30'000'000);
    EXPECT_TRUE(Contains(ProcessNames(released), "second"));
}

// The scanning thread ends with the source, scan or no scan.
TEST(LocalPerfSource, TheScanningThreadEndsWithTheSource)
{
    std::optional<CLocalPerfSource> source(std::in_place);
    ASSERT_EQ(QueryBlock(*source, kProcessList).error, "");
    const pid_t scanner = source->LastScannedBy();
    ASSERT_TRUE(TaskExists(scanner));
    // One more scan asked for and perhaps under way when the end comes.
    ASSERT_EQ(QueryBlock(*source, kProcessList).error, "");
    source.reset();
    EXPECT_TRUE(WaitUntil([&] { return !TaskExists(scanner); })) << "the thread has ended";
}

}  // namespace
