// The reader against machines of the test's own making: name tables, processor counts and
// blocks that a live system cannot be made to produce.

#include <gtest/gtest.h>

#include "perf/PerfData.h"
#include "support/FakeMachine.h"

using namespace fake_perf;

namespace {

// The fields of a process record that the tests compare, copied out because the walk reuses one
// PerfInstance for every step.
struct Walked {
    std::string name;
    DWORD id;
    double time;
    int position;
};

// Every call starts again at GetFirstProcess(), so a block served between two calls is seen by the
// second. The closing total is not among the results.
std::vector<Walked> WalkProcesses(CPerfData& data)
{
    std::vector<Walked> out;
    PerfInstance record;
    for (BOOL ok = data.GetFirstProcess(record); ok; ok = data.GetNextProcess(record))
        out.push_back({record.name, record.id, record.processorTime, record.position});
    return out;
}

// The parent is a position in the block's process list, counted from 0, and not a process id.
std::vector<DWORD> WalkThreads(CPerfData& data, int parent)
{
    std::vector<DWORD> ids;
    PerfInstance record;
    for (BOOL ok = data.GetFirstThread(parent, record); ok; ok = data.GetNextThread(parent, record))
        ids.push_back(record.id);
    return ids;
}

// Each entry gives name, id, processor time and start time, with missing ones left at their
// defaults. The last entry plays the total, so a walk over these three yields two records.
const std::vector<Process> kThree = {{"Idle", 0, 100}, {"init", 1, 200, 5}, {"_Total", 0, 300}};

TEST(CounterIndexTest, NamesComeFromThePerformanceKeyWhenPerflibHasAVersion)
{
    FakeMachine machine({{"6", "% Processor Time"}, {"230", "Process"}, {"232", "Thread"}});
    // The length is given because the text holds NUL characters: 1 + 1 + 7 + 1 + 1 = 11 bytes.
    // Built from the literal alone, the string would end after the "7".
    machine.SetValue(kPerflib009, "Counters", Text(std::string("7\0Process\0\0", 11)));
    CPerfData data(machine);
    data.ConnectLocal();
    EXPECT_STREQ(data.GetQueryValue(), "230 232");

    machine.SetValue(kPerflib, "Version", std::nullopt);
    // A second reader is connected after the Version is gone. The 009 table names Process as 7 and
    // has no Thread, so the missing index appears as 0 in "7 0".
    CPerfData old(machine);
    old.ConnectLocal();
    EXPECT_STREQ(old.GetQueryValue(), "7 0") << "without a Version the table is the 009 key's Counters";
}

TEST(CounterIndexTest, TableRules)
{
    // 1500 lies above Last Counter; 232 is named twice and the later name stands;
    // "% Processor Time" is named at 6 and 900 and resolves to 6 for both objects.
    FakeMachine machine({{"900", "% Processor Time"},
                              {"1500", "Process"},
                              {"230", "Process"},
                              {"232", "Old Thread"},
                              {"232", "Thread"},
                              {"6", "% PROCESSOR TIME"},
                              {"784", "ID Process"},
                              {"804", "ID Thread"}});
    // One thread under position 0, the Idle process, with id 11 and processor time 42.
    std::vector<Thread> threads = {{0, 11, 42, 1}};
    machine.ServeBlock(BuildBlock(kThree, &threads, kProcessorTime, kProcessorTime));
    CPerfData data(machine);
    data.ConnectLocal();
    // Process resolves to 230 because 1500 is out of range, and Thread to 232 because the later
    // name replaced "Old Thread". The entry at 6 is in capitals, so the time check below also
    // needs names to match without regard to case.
    EXPECT_STREQ(data.GetQueryValue(), "230 232");
    ASSERT_EQ(WalkProcesses(data).size(), 2u);
    EXPECT_EQ(WalkProcesses(data)[1].time, 200.0) << "time read through index 6";
    PerfInstance record;
    ASSERT_TRUE(data.GetFirstThread(0, record));
    EXPECT_EQ(record.processorTime, 42.0);

    // The same times are now stored under the other index. The records still come out, but a
    // counter missing under the resolved index reads as 0.
    machine.ServeBlock(BuildBlock(kThree, &threads, kProcessorTimeAgain, kProcessorTimeAgain));
    EXPECT_EQ(WalkProcesses(data)[1].time, 0.0) << "index 900 is not the one resolved";
}

TEST(CounterIndexTest, UnreadableNameTableLeavesEveryWalkEmpty)
{
    FakeMachine machine;
    machine.ServeBlock(BuildBlock(kThree, nullptr));
    // Without this value the name table cannot be read. Connecting still succeeds, but no object
    // index is resolved, so the query text is empty and the block being served is of no use to the
    // walks.
    machine.SetValue(kPerflib, "Last Counter", std::nullopt);
    CPerfData data(machine);
    EXPECT_TRUE(data.ConnectLocal());
    EXPECT_STREQ(data.GetQueryValue(), "");
    PerfInstance record;
    EXPECT_FALSE(data.GetFirstProcess(record));
    EXPECT_FALSE(data.GetFirstThread(0, record));
}

TEST(ConnectTest, ProcessorCountAndMachineName)
{
    struct Case {
        std::optional<RegValue> stored;
        int expected;
    };
    // Leading digits count and the rest is ignored, so "16 cores" gives 16. Text without digits, a
    // zero and a missing value all give 1, so the count does not fall below one.
    const Case cases[] = {
        {Text("4"), 4},       {Text("1024"), 1024}, {Text("16 cores"), 16},
        {Text("none"), 1},    {Text("0"), 1},       {std::nullopt, 1},
    };
    FakeMachine machine;
    for (const Case& c : cases) {
        machine.SetValue(kEnvironment, "NUMBER_OF_PROCESSORS", c.stored);
        // Each row gets a new reader, connected after the value has been stored.
        CPerfData data(machine);
        data.ConnectLocal();
        EXPECT_EQ(data.GetProcessorCount(), c.expected) << (c.stored ? c.stored->bytes : "missing");
    }
    CPerfData data(machine);
    data.ConnectLocal();
    const std::string name = data.GetMachineName();
    // Two backslashes and at least one character of name. This has to hold before name[2] is read,
    // and that check rules out a third backslash.
    ASSERT_GE(name.size(), 3u);
    EXPECT_EQ(name.substr(0, 2), "\\\\");
    EXPECT_NE(name[2], '\\');
    EXPECT_EQ(name.find('.'), std::string::npos) << "the host name up to its first dot";
}

TEST(SnapshotTest, BufferGrowsByStepsAndKeepsItsSize)
{
    FakeMachine machine;
    machine.ServeBlock(BuildBlock(kThree, nullptr));
    // The buffer starts at 51200 bytes and grows by 1024 for each refusal: 52224 is still below
    // 53000, 53248 is enough.
    machine.RequireSize(53000);
    CPerfData data(machine);
    data.ConnectLocal();
    ASSERT_EQ(WalkProcesses(data).size(), 2u);
    std::vector<DWORD> offered;
    for (const auto& q : machine.Queries())
        offered.push_back(q.offered);
    EXPECT_EQ(offered, (std::vector<DWORD>{51200, 52224, 53248}));
    EXPECT_EQ(data.GetBufferSize(), 53248u);

    // Cleared so that the count covers the second walk alone, which needs a single query.
    machine.ClearQueries();
    WalkProcesses(data);
    ASSERT_EQ(machine.Queries().size(), 1u);
    EXPECT_EQ(machine.Queries()[0].offered, 53248u) << "the next snapshot starts at the grown size";
}

TEST(SnapshotTest, ProcessWalkSkipsTheLastInstanceAndReadsEveryField)
{
    FakeMachine machine;
    // The values reach past what narrower types hold. The id 4000000000 would be negative as a
    // signed 32-bit number, and the time 2^32 + 5 would shrink to 5 if its high half were lost.
    // Spaces and brackets in a name have to come through unchanged.
    const std::vector<Process> processes = {{"Idle", 0, 7},
                                            {"big", 4000000000u, (1ull << 32) + 5, 123456789012ll},
                                            {"a (b) c", 12, 3},
                                            {"_Total", 0, 99}};
    machine.ServeBlock(BuildBlock(processes, nullptr));
    CPerfData data(machine);
    data.ConnectLocal();
    PerfInstance record;
    // This first record is Idle at position 0; the next call overwrites it, and "big" follows at
    // position 1.
    ASSERT_TRUE(data.GetFirstProcess(record));
    ASSERT_TRUE(data.GetNextProcess(record));
    EXPECT_EQ(record.name, "big");
    EXPECT_EQ(record.id, 4000000000u) << "identifiers are unsigned 32-bit";
    EXPECT_EQ(record.processorTime, 4294967296.0 + 5.0) << "the high half is kept";
    EXPECT_EQ(record.startTime, 123456789012ll);
    EXPECT_EQ(record.position, 1);
    ASSERT_TRUE(data.GetNextProcess(record));
    EXPECT_EQ(record.name, "a (b) c");
    EXPECT_EQ(record.position, 2);
    EXPECT_FALSE(data.GetNextProcess(record)) << "_Total is never handed out";
    // Asking again after the end still gives FALSE; the walk does not start over.
    EXPECT_FALSE(data.GetNextProcess(record));
    EXPECT_EQ(machine.Queries()[0].valueName, "230") << "the process walk asks for the Process object alone";
}

TEST(SnapshotTest, NamesAreCutToTheirLimits)
{
    FakeMachine machine;
    // 300 characters is past the process name limit, so 255 of them remain. Threads have a lower
    // limit of their own: the name of 150 below is cut to 99.
    const std::string longName(300, 'p');
    std::vector<Thread> threads = {{1, 5, 0, 1}};
    machine.ServeBlock(BuildBlock({{"Idle", 0}, {longName, 1}, {"_Total", 0}}, &threads));
    CPerfData data(machine);
    data.ConnectLocal();
    EXPECT_EQ(WalkProcesses(data)[1].name, std::string(255, 'p'));

    // Thread names: the fixture names every thread "thread", so cut one of our own making.
    CPerfBlockWriter writer;
    writer.Begin(0, 10'000'000);
    const PerfCounterSpec counters[] = {{kProcessorTime, PERF_100NSEC_TIMER, 8}, {kIdThread, PERF_COUNTER_RAWCOUNT, 4}};
    writer.BeginObject(kThread, counters);
    // The values follow the order of the counters above: processor time 0, then thread id 9.
    const ULONGLONG values[] = {0, 9};
    // The parent is given as object kProcess and position 0, which is what GetFirstThread(0)
    // matches. The block holds no Process object, and the thread is found all the same.
    writer.AddInstance(std::string(150, 't'), kProcess, 0, values);
    writer.EndObject();
    const auto bytes = writer.Finish();
    machine.ServeBlock({bytes.begin(), bytes.end()});
    PerfInstance record;
    ASSERT_TRUE(data.GetFirstThread(0, record));
    EXPECT_EQ(record.name, std::string(99, 't'));
}

TEST(SnapshotTest, ThreadWalkFindsItsParentAcrossOtherProcesses)
{
    FakeMachine machine;
    // Each pair is a parent position and a thread id. The threads of position 1 stand second,
    // fourth and last, so the walk has to step over foreign threads instead of stopping at the
    // first one.
    std::vector<Thread> threads = {{0, 10}, {1, 20}, {2, 30}, {1, 21}, {0, 11}, {1, 22}};
    machine.ServeBlock(BuildBlock(kThree, &threads));
    CPerfData data(machine);
    data.ConnectLocal();
    EXPECT_EQ(WalkThreads(data, 1), (std::vector<DWORD>{20, 21, 22}));
    EXPECT_EQ(WalkThreads(data, 2), (std::vector<DWORD>{30}));
    EXPECT_TRUE(WalkThreads(data, 7).empty()) << "no thread names position 7";
    EXPECT_EQ(machine.Queries().back().valueName, "230 232");
}

TEST(SnapshotTest, ThreadsOfAProcessFollowItsIdentifier)
{
    FakeMachine machine;
    // Process "b" has id 200 but stands at position 2, and the threads name their parent by
    // position. The reader therefore has to turn the id into a position within the same snapshot.
    const std::vector<Process> processes = {{"Idle", 0, 50}, {"a", 100}, {"b", 200}, {"_Total", 0}};
    std::vector<Thread> threads = {{2, 201, 4}, {2, 202, 6}};
    machine.ServeBlock(BuildBlock(processes, &threads));
    CPerfData data(machine);
    data.ConnectLocal();
    PerfInstance record;
    ASSERT_TRUE(data.GetFirstThreadOfProcess(200, record));
    EXPECT_EQ(machine.Queries().back().valueName, "230 232 200") << "asks for that process's threads only";
    EXPECT_EQ(record.id, 201u);
    // No id is passed here; the reader keeps the process chosen by GetFirstThreadOfProcess() until
    // the walk ends.
    ASSERT_TRUE(data.GetNextThreadOfProcess(record));
    EXPECT_EQ(record.id, 202u);
    EXPECT_FALSE(data.GetNextThreadOfProcess(record));

    PerfInstance idle;
    ASSERT_TRUE(data.FindProcessInstance(0, idle)) << "the idle process of the same snapshot";
    EXPECT_EQ(idle.name, "Idle");
    EXPECT_EQ(idle.processorTime, 50.0);
    EXPECT_FALSE(data.GetFirstThreadOfProcess(300, record)) << "a process that is gone has no threads";
}

// Blocks whose fields point outside the returned bytes. Every walk must end, and the sanitizer
// build checks that nothing outside was read.
TEST(SnapshotTest, MalformedBlocksEndTheWalk)
{
    std::vector<Thread> threads = {{1, 20}, {1, 21}};
    const std::vector<BYTE> good = BuildBlock(kThree, &threads);
    // These pointers look into the good block only to work out offsets. The first object begins at
    // HeaderLength, and its first instance lies DefinitionLength bytes after that.
    const auto* header = reinterpret_cast<const PERF_DATA_BLOCK*>(good.data());
    const size_t firstObject = header->HeaderLength;
    const auto* process = reinterpret_cast<const PERF_OBJECT_TYPE*>(good.data() + firstObject);
    const size_t firstInstance = firstObject + process->DefinitionLength;

    // Overwrites one 32-bit field in a copy, so each case differs from the good block in a single
    // place.
    auto patch = [&](size_t offset, DWORD value) {
        std::vector<BYTE> bad = good;
        std::memcpy(bad.data() + offset, &value, sizeof value);
        return bad;
    };
    // The values near 2^32 also catch sums that wrap: in 32 bits, 100 + 0xFFFFFFF0 is 84, which
    // would look like a valid offset inside the block.
    const std::vector<std::vector<BYTE>> cases = {
        std::vector<BYTE>(good.begin(), good.begin() + 40),                            // cut inside the header
        std::vector<BYTE>(good.begin(), good.begin() + firstInstance + 10),            // cut inside an instance
        patch(offsetof(PERF_DATA_BLOCK, HeaderLength), 0x7FFFFFF0),                     // first object outside
        patch(offsetof(PERF_DATA_BLOCK, NumObjectTypes), 0xFFFFFFFF),                   // more objects than present
        patch(firstObject + offsetof(PERF_OBJECT_TYPE, NumInstances), 0x7FFFFFFF),      // more instances than present
        patch(firstObject + offsetof(PERF_OBJECT_TYPE, DefinitionLength), 0xFFFFFFF0),  // instances outside
        patch(firstObject + offsetof(PERF_OBJECT_TYPE, NumCounters), 0xFFFFFFFF),       // more counters than present
        patch(firstInstance + offsetof(PERF_INSTANCE_DEFINITION, ByteLength), 0xFFFFFF00),
        patch(firstInstance + offsetof(PERF_INSTANCE_DEFINITION, NameOffset), 0xFFFFFFF0),
        patch(firstInstance + offsetof(PERF_INSTANCE_DEFINITION, ByteLength), 3),  // misaligned counter block
    };
    FakeMachine machine;
    // One reader goes through all the cases, so whatever it keeps from a bad block must not upset
    // the next walk.
    CPerfData data(machine);
    data.ConnectLocal();
    for (size_t i = 0; i < cases.size(); ++i) {
        machine.ServeBlock(cases[i]);
        // Bytes read as instances past the real ones may still yield records, but never
        // more than the block can hold.
        EXPECT_LE(WalkProcesses(data).size(), cases[i].size() / sizeof(PERF_INSTANCE_DEFINITION)) << "case " << i;
        EXPECT_LE(WalkThreads(data, 1).size(), cases[i].size() / sizeof(PERF_INSTANCE_DEFINITION)) << "case " << i;
    }
    // The same objects moved 4 bytes on: an object header holds 8-byte values, and one at a
    // multiple of 4 that is not one of 8 is not read at all.
    std::vector<BYTE> shifted = patch(offsetof(PERF_DATA_BLOCK, HeaderLength), static_cast<DWORD>(firstObject + 4));
    shifted.insert(shifted.begin() + static_cast<std::ptrdiff_t>(firstObject), 4, BYTE{0});
    // The total length is corrected too. The block is then consistent in itself, and alignment is
    // the only reason left for not reading it.
    const DWORD total = static_cast<DWORD>(shifted.size());
    std::memcpy(shifted.data() + offsetof(PERF_DATA_BLOCK, TotalByteLength), &total, sizeof total);
    // The unshifted block goes first as a control: it yields 3 - 1 = 2 records with the same
    // reader, so the empty walk afterwards is due to the shift.
    machine.ServeBlock(good);
    ASSERT_EQ(WalkProcesses(data).size(), kThree.size() - 1) << "the block as it was is read";
    machine.ServeBlock(shifted);
    EXPECT_TRUE(WalkProcesses(data).empty());
}

TEST(SnapshotTest, FailedQueryGivesNoInstances)
{
    FakeMachine machine;
    machine.ServeBlock(BuildBlock(kThree, nullptr));
    // A good block is in place, so the empty results come from the failing query alone.
    // FindProcessInstance() looks in the snapshot already taken, and here there is none.
    machine.FailQueries(ERROR_FILE_NOT_FOUND);
    CPerfData data(machine);
    data.ConnectLocal();
    PerfInstance record;
    EXPECT_FALSE(data.GetFirstProcess(record));
    EXPECT_FALSE(data.GetFirstThread(0, record));
    EXPECT_FALSE(data.FindProcessInstance(0, record));
}

}  // namespace
