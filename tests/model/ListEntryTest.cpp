// The row's arithmetic on readings of the test's own making: processor and memory shares, the
// averaged mode, high-water marks, the alarm and the tooltip texts.

#include <cmath>
#include <unistd.h>
#include <gtest/gtest.h>

#include "model/ListEntry.h"
#include "model/ProcessList.h"
#include "model/ThreadList.h"
#include "platform/Process.h"
#include "platform/ProcessDetails.h"
#include "support/FakeListView.h"
#include "support/ModelMachine.h"
#include "support/ChildProcess.h"

namespace {

// One process list over a machine of a given processor count, and rows of it that the test
// feeds readings by hand.
class EntryFixture {
public:
    explicit EntryFixture(int processors = 1) : machine(processors), list(&view, machine) {}

    // A row whose first reading, 0 at one second, has been its baseline; each Feed adds the
    // difference to its time, one snapshot the given seconds later, and updates it.
    CListEntry& Row(const std::string& label = "app")
    {
        rows.push_back(std::make_unique<CListEntry>(&list, label, kFakeId, ""));
        rows.back()->StartReadings(0, kSecond);
        rows.back()->Update();
        return *rows.back();
    }
    static void Feed(CListEntry& row, double difference, ULONGLONG workingSet = 0, double seconds = 1.0)
    {
        const auto later = row.GetSampleTime() + static_cast<LONGLONG>(seconds * kSecond);
        row.TakeReading(row.GetCurrentTime() + difference, workingSet, later);
        row.Update();
    }

    ModelMachine machine;
    FakeListView view;
    CProcessList list;
    std::vector<std::unique_ptr<CListEntry>> rows;
};

// The share is measured over the time that passed between the two snapshots, whatever the
// update speed, as a part of all the machine's processors.
TEST(ListEntryTest, ProcessorShareOfOneReading)
{
    struct Case {
        const char* what;
        int processors;
        int speed;
        double seconds;     // between the two snapshots
        double difference;  // of the tested reading
        DWORD expected;
    };
    const double twoTo64 = 18446744073709551616.0;
    const Case cases[] = {
        {"half a second in one on one processor", 1, kSpeedNormal, 1, 5'000'000, 50},
        {"the same on two processors", 2, kSpeedNormal, 1, 5'000'000, 25},
        {"the same in half a second", 1, kSpeedHigh, 0.5, 5'000'000, 100},
        {"in five seconds", 1, kSpeedLow, 5, 5'000'000, 10},
        {"a slow tick at High speed counts the second that passed", 1, kSpeedHigh, 1, 5'000'000, 50},
        {"one busy thread over a ten-second gap on 15 processors", 15, kSpeedNormal, 10, 10.0 * kSecond, 7},
        {"a reading that went backwards", 1, kSpeedNormal, 1, -5'000'000, 50},
        {"a half rounds up", 1, kSpeedNormal, 1, 4'950'000, 50},
        {"just under a half rounds down", 1, kSpeedNormal, 1, 4'949'999, 49},
        {"a third of three processors", 3, kSpeedNormal, 1, 5'000'000, 17},
        {"101 % keeps the previous value", 1, kSpeedNormal, 1, 10'100'000, 37},
        {"past 64 bits keeps the previous value", 1, kSpeedNormal, 1, twoTo64, 37},
        {"44 of 48 processors busy for 5 s", 48, kSpeedLow, 5, 44.0 * 5 * kSecond, 92},
        {"no time between the snapshots: a new baseline", 1, kSpeedNormal, 0, 5'000'000, 0},
        {"a clock that went back: a new baseline", 1, kSpeedNormal, -1, 5'000'000, 0},
    };
    for (const Case& c : cases) {
        EntryFixture fixture(c.processors);
        fixture.view.speed = c.speed;
        CListEntry& row = fixture.Row();
        // 37 % first, so that a fallback is told from a computed 0.
        EntryFixture::Feed(row, 37.0 * c.processors * kSecond / 100);
        ASSERT_EQ(row.GetCpu(), 37u) << c.what;
        EntryFixture::Feed(row, c.difference, 0, c.seconds);
        EXPECT_EQ(row.GetCpu(), c.expected) << c.what;
        EXPECT_EQ(row.GetPreviousCpu(), 37u) << c.what;
    }
}

// Readings that nothing measures against show 0 % and leave the averaged mode, the high-water
// mark and the alarm alone: a new row's first, and the first after RestartMeasurement.
TEST(ListEntryTest, BaselinesShowZeroAndFeedNothing)
{
    EntryFixture fixture;
    CListEntry row(&fixture.list, "app", kFakeId, "");
    row.SetStartTime(100 * kSecond);
    row.StartReadings(123.0 * kSecond, 161 * kSecond);
    row.TakeReading(123.0 * kSecond, 0, 161 * kSecond);
    row.Update();
    EXPECT_EQ(row.GetCpu(), 0u);
    EXPECT_FALSE(row.HasShare());
    EXPECT_EQ(row.GetDuration().GetTotalSeconds(), 61) << "the snapshot's time less the start";

    CListEntry& busy = fixture.Row();
    busy.SetAlarmThreshold(50);
    busy.SetAlarm(TRUE);
    EntryFixture::Feed(busy, 4'000'000);
    ASSERT_TRUE(busy.HasShare());
    // Ten seconds of pause in which the process used all of them: no share of anything seen.
    busy.RestartMeasurement();
    EntryFixture::Feed(busy, 10.0 * kSecond, 0, 10);
    EXPECT_EQ(busy.GetCpu(), 0u);
    EXPECT_FALSE(busy.HasShare());
    EXPECT_EQ(busy.GetCpuHighWater(), 40u);
    EXPECT_FALSE(busy.CheckAlarm());
    EntryFixture::Feed(busy, 3'000'000);
    EXPECT_EQ(busy.GetCpu(), 30u) << "measured again from the baseline";
    fixture.list.SetProgressive(TRUE);
    busy.RestartMeasurement();
    EntryFixture::Feed(busy, 10.0 * kSecond, 0, 10);
    EXPECT_EQ(busy.GetCpu(), 2u) << "averaged: the 40 and the 30 of thirty samples, nothing of the pause";
}

TEST(ListEntryTest, ProgressiveModeShowsTheRoundedAverageOfThirtySamples)
{
    EntryFixture fixture;
    fixture.list.SetProgressive(TRUE);
    CListEntry& row = fixture.Row();
    EntryFixture::Feed(row, 6'000'000);  // 60 %
    EXPECT_EQ(row.GetCpu(), 2u) << "60 / 30";
    for (int i = 0; i < 29; ++i)
        EntryFixture::Feed(row, 0);
    EXPECT_EQ(row.GetCpu(), 2u) << "60 and 29 samples of 0";
    EntryFixture::Feed(row, 0);
    EXPECT_EQ(row.GetCpu(), 0u) << "the 60 has left the ring";
    EXPECT_EQ(row.GetCpuHighWater(), 2u) << "the mark follows what the bar showed";

    // The ring fills whatever the mode, so switching it on averages at once.
    fixture.list.SetProgressive(FALSE);
    CListEntry& other = fixture.Row();
    for (int i = 0; i < 10; ++i)
        EntryFixture::Feed(other, 6'000'000);
    EXPECT_EQ(other.GetCpu(), 60u);
    fixture.list.SetProgressive(TRUE);
    EntryFixture::Feed(other, 6'000'000);
    EXPECT_EQ(other.GetCpu(), 22u) << "eleven samples of 60 over thirty";
}

TEST(ListEntryTest, HighWaterMarksAndHistories)
{
    EntryFixture fixture;
    CListEntry& row = fixture.Row();
    struct Step {
        double difference;
        ULONGLONG workingSet;  // of 1,000,000,000 bytes
        DWORD cpu, cpuMark, memory, memoryMark;
    };
    const Step steps[] = {
        {3'000'000, 100'000'000, 30, 30, 10, 0},   // the memory mark trails by one refresh
        {8'000'000, 400'000'000, 80, 80, 40, 10},  // the processor mark rises with the bar
        {2'000'000, 200'000'000, 20, 80, 20, 40},  // never lowered
        {0, 200'000'000, 0, 80, 20, 40},
    };
    for (size_t i = 0; i < std::size(steps); ++i) {
        EntryFixture::Feed(row, steps[i].difference, steps[i].workingSet);
        EXPECT_EQ(row.GetCpu(), steps[i].cpu) << "step " << i;
        EXPECT_EQ(row.GetCpuHighWater(), steps[i].cpuMark) << "step " << i;
        EXPECT_EQ(row.GetMemory(), steps[i].memory) << "step " << i;
        EXPECT_EQ(row.GetMemoryHighWater(), steps[i].memoryMark) << "step " << i;
    }
    const auto& cpu = row.GetCpuHistory();
    const auto& memory = row.GetMemoryHistory();
    EXPECT_EQ(std::vector<DWORD>(cpu.end() - 5, cpu.end()), (std::vector<DWORD>{0, 30, 80, 20, 0}))
        << "oldest first, newest last";
    EXPECT_EQ(std::vector<DWORD>(memory.end() - 5, memory.end()), (std::vector<DWORD>{0, 10, 40, 20, 20}));

    for (int i = 0; i < CListEntry::kHistoryLength; ++i)
        EntryFixture::Feed(row, 1'000'000, 0);
    EXPECT_EQ(cpu.front(), 10u) << "500 values kept, the oldest dropped";
    EXPECT_EQ(row.GetCpuHighWater(), 80u);
}

TEST(ListEntryTest, MemoryShareOfTheWorkingSetAndOfTheFreePageFile)
{
    struct Case {
        const char* label;
        ULONGLONG workingSet;
        ULONGLONG totalPhys, totalPage, availPage;
        DWORD expected;
    };
    const Case cases[] = {
        {"app", 250'000'000, 1'000'000'000, 1, 1, 25},
        {"app", 4'999'999, 1'000'000'000, 1, 1, 0},
        {"app", 5'000'000, 1'000'000'000, 1, 1, 1},  // a half rounds away from zero
        {"app", 0, 1'000'000'000, 1, 1, 0},
        {"app", 6'000'000'000, 16'000'000'000, 1, 1, 38},  // working sets past 32 bits
        {"app", 1'200'000'000, 1'000'000'000, 1, 1, 75},  // over 100 %: the previous share
        {"app", 250'000'000, 0, 1, 1, 75},                // no physical memory: the previous share
        {CListEntry::kFreeResourcesLabel, 999, 1, 8'000'000'000, 4'000'000'000, 50},
        {CListEntry::kFreeResourcesLabel, 0, 1, 3, 2, 67},  // a third used, in single precision
        // 0.29 times 100 is 29 in single precision, just below it in double precision.
        {CListEntry::kFreeResourcesLabel, 0, 1, 100, 71, 71},
        {CListEntry::kFreeResourcesLabel, 0, 1, 0, 0, 75},  // no page file: the previous share
        {CListEntry::kFreeResourcesLabel, 0, 1, 2, 3, 75},  // more free than there is
    };
    for (const Case& c : cases) {
        EntryFixture fixture;
        CListEntry& row = fixture.Row(c.label);
        MEMORYSTATUS status = fixture.machine.memory;
        status.dwTotalPhys = 100;
        status.dwTotalPageFile = 100;
        status.dwAvailPageFile = 75;
        fixture.machine.SetMemory(status);
        fixture.list.Refresh(FALSE);  // the list reads the figures once per refresh
        EntryFixture::Feed(row, 0, 75);
        ASSERT_EQ(row.GetMemory(), 75u) << c.label;

        status.dwTotalPhys = c.totalPhys;
        status.dwTotalPageFile = c.totalPage;
        status.dwAvailPageFile = c.availPage;
        fixture.machine.SetMemory(status);
        fixture.list.Refresh(FALSE);
        EntryFixture::Feed(row, 0, c.workingSet);
        EXPECT_EQ(row.GetMemory(), c.expected) << c.label << " " << c.workingSet;
    }
}

TEST(ListEntryTest, MemoryTooltip)
{
    EXPECT_EQ(CListEntry::FormatKilobytes(0), "0Kb");
    EXPECT_EQ(CListEntry::FormatKilobytes(10000), "10000Kb");
    EXPECT_EQ(CListEntry::FormatKilobytes(10001), "9.77Mb");
    EXPECT_EQ(CListEntry::FormatKilobytes(5ull << 30), "5242880.00Mb") << "64-bit sizes";

    // The idle row tells the page file in use, read afresh, while its bar shows the free share.
    EntryFixture fixture;
    CListEntry& idle = fixture.Row(CListEntry::kFreeResourcesLabel);
    MEMORYSTATUS status = fixture.machine.memory;
    status.dwTotalPageFile = 20'000'000;
    status.dwAvailPageFile = 20'000'000 - 10'240'000;
    fixture.machine.SetMemory(status);
    EXPECT_EQ(idle.GetMemoryTip(), "10000Kb");
    status.dwAvailPageFile -= 1024;
    fixture.machine.SetMemory(status);
    EXPECT_EQ(idle.GetMemoryTip(), "9.77Mb");

    CListEntry& unknown = fixture.Row("gone");
    EXPECT_EQ(unknown.GetMemoryTip(), "0Kb") << "a process that cannot be opened";
}

TEST(ListEntryTest, NameTooltip)
{
    EntryFixture fixture;
    CThreadList threads(&fixture.view, fixture.machine);
    CListEntry explorer(&threads, "explorer", 212, "");
    EXPECT_EQ(explorer.GetNameTip(), "[212] explorer");
    explorer.SetHung(TRUE);
    EXPECT_EQ(explorer.GetNameTip(), "[212] explorer - Not Responding");
    CListEntry thread(&threads, "0x00d4", 212, "");
    EXPECT_EQ(thread.GetNameTip(), "[212] 0x00d4");
    CListEntry big(&threads, "x", 4'000'000'000u, "");
    EXPECT_EQ(big.GetNameTip(), "[4000000000] x") << "identifiers are unsigned";

    CListEntry& unknown = fixture.Row("gone");
    EXPECT_EQ(unknown.GetNameTip(), "[5000000] gone") << "no class can be read: no priority text";
}

// The priority class is read when the tip is built, so the tip names the class of the moment;
// each part comes after " - ", never run together with the name.
TEST(ListEntryTest, NameTooltipNamesTheCurrentPriorityClass)
{
    EntryFixture fixture;
    ChildProcess child("child");
    ASSERT_EQ(child.ReadLine(), "ready");
    const auto pid = static_cast<DWORD>(child.Pid());
    CListEntry row(&fixture.list, "perf_child", pid, "");
    row.SetProcess(CProcessIdentity(pid, child.StartTime()));
    const std::string head = "[" + std::to_string(pid) + "] perf_child";
    ASSERT_TRUE(GetProcessOps()->SetPriority(pid, IDLE_PRIORITY_CLASS));
    EXPECT_EQ(row.GetNameTip(), head + " - Idle Priority");
    row.SetHung(TRUE);
    EXPECT_EQ(row.GetNameTip(), head + " - Idle Priority - Not Responding");
    EXPECT_EQ(row.GetPriorityClass(), IDLE_PRIORITY_CLASS);
    row.SetEnding();
    EXPECT_EQ(row.GetNameTip(), head + " - Idle Priority - Not Responding - Ending");
    row.SetProcess(CProcessIdentity(pid, child.StartTime()));
    EXPECT_EQ(row.GetNameTip(), head + " - Idle Priority - Not Responding") << "a process taking a row over is not ending";
}

// The working set in the tooltip: one decimal, in the largest unit that still shows at least 1.
TEST(ListEntryTest, WorkingSetSizesInKilobytesMegabytesOrGigabytes)
{
    const struct {
        ULONGLONG bytes;
        const char* shown;
    } cases[] = {
        {0, "0.0 KB"},
        {512, "0.5 KB"},
        {1024, "1.0 KB"},
        {832'000, "812.5 KB"},
        {1'048'524, "1023.9 KB"},
        {1'048'525, "1.0 MB"},  // 1023.95 KB shows as 1024.0 KB: the next unit instead
        {1ull << 20, "1.0 MB"},
        {96'783'155, "92.3 MB"},
        {(1ull << 30) - 1, "1.0 GB"},
        {1'610'612'736, "1.5 GB"},
        {5000ull << 30, "5000.0 GB"},  // no unit above gigabytes
    };
    for (const auto& c : cases)
        EXPECT_EQ(CListEntry::FormatSize(c.bytes), c.shown) << c.bytes;

    EntryFixture fixture;
    CListEntry& row = fixture.Row("gone");
    EntryFixture::Feed(row, 0, 96'783'155);
    EXPECT_EQ(row.GetMemoryTip(), "92.30Mb - Working Set 92.3 MB") << "a process that cannot be opened: the last figure";
}

// The who and what of the row's process as /proc gives them; after it has ended, the last ones
// read, never another process's.
TEST(ListEntryTest, NameTooltipDetailsOfTheRowsProcess)
{
    EntryFixture fixture;
    ChildProcess child("child", {"--title", "two\nlines\n"});
    ASSERT_EQ(child.ReadLine(), "ready");
    const auto pid = static_cast<DWORD>(child.Pid());
    CListEntry row(&fixture.list, "child", pid, "");
    row.SetStartTime(child.StartTime());
    row.SetProcess(CProcessIdentity(pid, child.StartTime()));
    const std::optional<std::time_t> started = StartedAt(child.StartTime());
    ASSERT_TRUE(started.has_value());
    const std::string expected = UserName(geteuid()) + " - Started " + LocalDateTime(*started) + "\n" +
                                 ChildProcess::HelperPath("child") + " --title two\\nlines\\n";
    EXPECT_EQ(row.GetNameTipDetails(), expected);
    child.Stop();
    EXPECT_EQ(row.GetNameTipDetails(), expected) << "the last ones read";
    EXPECT_TRUE(row.IsStale());

    CThreadList threads(&fixture.view, fixture.machine);
    CListEntry thread(&threads, "0x00d4", 212, "");
    EXPECT_EQ(thread.GetNameTipDetails(), "") << "a thread has none of its own";
}

TEST(ListEntryTest, AlarmStaysFiredOnceItHasFired)
{
    EntryFixture fixture;
    CListEntry& row = fixture.Row();
    row.SetAlarmThreshold(50);
    EntryFixture::Feed(row, 6'000'000);
    EXPECT_FALSE(row.CheckAlarm()) << "not armed";
    row.SetAlarm(TRUE);
    EntryFixture::Feed(row, 4'900'000);
    EXPECT_FALSE(row.CheckAlarm()) << "49 % is below the threshold";
    EntryFixture::Feed(row, 5'000'000);
    EXPECT_TRUE(row.CheckAlarm()) << "50 % reaches it";
    row.SetAlarm(FALSE);
    EntryFixture::Feed(row, 0);
    EXPECT_TRUE(row.CheckAlarm()) << "cancelling does not clear a fired alarm";
    EXPECT_TRUE(row.IsAlarmFired());
}

TEST(ListEntryTest, StaleRowForgetsItsWindowAndSelectionInvalidatesOnce)
{
    EntryFixture fixture;
    fixture.view.mainWindow = HWND(77);
    CListEntry& row = fixture.Row();
    row.SetWindow(HWND(77));
    EXPECT_FALSE(row.GetWindow()) << "the program's own main window is never kept";
    row.SetWindow(HWND(78));
    EXPECT_EQ(row.GetWindow(), HWND(78));
    row.MarkStale(FALSE);
    EXPECT_FALSE(row.IsStale());
    row.MarkStale(TRUE);
    EXPECT_TRUE(row.IsStale());
    EXPECT_FALSE(row.GetWindow());

    const int before = fixture.view.invalidations;
    row.Select();
    row.Select();
    EXPECT_TRUE(row.IsSelected());
    EXPECT_EQ(fixture.view.invalidations, before + 1) << "selecting a selected row changes nothing";
    row.Deselect();
    row.Deselect();
    EXPECT_FALSE(row.IsSelected());
    EXPECT_EQ(fixture.view.invalidations, before + 2);
}

}  // namespace
