// The remote source against a real pmcd of the test's own on 127.0.0.1, reading this same
// machine, so what it serves can be held against /proc.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/PcpPerfSource.h"
#include "platform/PerfTitles.h"
#include "platform/LocalMachine.h"
#include "platform/Registry.h"
#include "support/ChildProcess.h"
#include "support/PcpDaemon.h"
#include "support/PerfBlockReader.h"

namespace {

using namespace perf_title;
using Clock = std::chrono::steady_clock;

// One query as a refresh makes it: a buffer grown until the block fits.
template <class Query> ReadBlock QueryBlock(Query query, const std::string& valueName, LONG* result = nullptr)
{
    std::vector<BYTE> buffer(1024);
    DWORD size = 0;
    // Starting with this value makes the loop run at least once. The first buffer offered has 1024
    // + 4096 = 5120 bytes, the next 9216, until the answer is something other than "more data".
    LONG answer = ERROR_MORE_DATA;
    while (answer == ERROR_MORE_DATA) {
        buffer.resize(buffer.size() + 4096);
        // The size goes in as the room there is and comes back as the length of the block, so it
        // has to be set again before each try.
        size = static_cast<DWORD>(buffer.size());
        answer = query(valueName, buffer.data(), &size);
    }
    if (result)
        *result = answer;
    // After an error the reader gets an empty span, because the buffer then holds no block.
    // Callers that expect a failure look at result instead.
    return ReadPerfBlock(std::span<const BYTE>(buffer.data(), answer == ERROR_SUCCESS ? size : 0));
}

ReadBlock RemoteBlock(CPcpPerfSource& source, const std::string& valueName, LONG* result = nullptr)
{
    // Serves the answer the source already has and does not wait for a newer one. A test that
    // needs figures from after a certain moment goes through FreshBlock.
    return QueryBlock([&](const std::string& name, BYTE* data, DWORD* size) { return source.Query(name, data, size); },
                      valueName, result);
}

// This machine as it is at the call: a scan begun after it, not the newest one finished before.
ReadBlock LocalBlock(CLocalMachine& machine, const std::string& valueName)
{
    const HKEY key = machine.Key(HKEY_PERFORMANCE_DATA);
    RegRequestFreshPerformanceData(key);
    return QueryBlock(
        [key](const std::string& name, BYTE* data, DWORD* size) {
            return RegQueryValueExA(key, name.c_str(), nullptr, nullptr, data, size);
        },
        valueName);
}

// What identifies a process across reads. The start is the raw elapsed-time counter, which holds
// the moment the process began and not a running duration, so it stays equal for one process and
// differs when its id has been given to another.
struct Seen {
    std::string name;
    ULONGLONG time;
    ULONGLONG start;
};

std::map<ULONGLONG, Seen> ProcessesOf(const ReadBlock& block)
{
    std::map<ULONGLONG, Seen> seen;
    const ReadObject* processes = block.Object(kProcess);
    // Leaves out the first instance, Idle, and the last, _Total: of five instances it visits 1, 2
    // and 3. Writing i + 1 on the left avoids size() - 1, which would wrap round to a huge number
    // for an empty list. A block without the object gives an empty map.
    for (size_t i = 1; processes && i + 1 < processes->instances.size(); ++i) {
        const ReadInstance& instance = processes->instances[i];
        seen[processes->Value(instance, kIdProcess)] = {instance.name, processes->Value(instance, kProcessorTime),
                                                        processes->Value(instance, kElapsedTime)};
    }
    return seen;
}

// Reads the file as triples of name, number and unit, which suits the fields asked for here,
// MemTotal and SwapTotal. The colon belongs to the name as read, hence the one added in the
// comparison. The result is in kB, and 0 when the field was not found.
ULONGLONG MeminfoKb(const std::string& field)
{
    std::ifstream in("/proc/meminfo");
    std::string name;
    ULONGLONG value = 0;
    std::string unit;
    while (in >> name >> value >> unit)
        if (name == field + ":")
            return value;
    return 0;
}

class PcpPerfSourceTest : public testing::Test {
protected:
    // A fatal failure here makes gtest skip the test body, so no test runs against a collector
    // that did not start.
    void SetUp() override { ASSERT_TRUE(daemon.Ready()) << daemon.Failure(); }

    // A source that has had its first answer and is idle: no fetch in flight, none wanted.
    std::unique_ptr<CPcpPerfSource> AnsweringSource()
    {
        auto source = std::make_unique<CPcpPerfSource>(daemon.Address());
        // The checks in these helpers are EXPECT because gtest's ASSERT returns without a value
        // and so cannot stand in a function that has one to return.
        EXPECT_TRUE(WaitUntil([&] { return source->Answers() >= 1; }));
        EXPECT_EQ(source->Status().state, MachineState::kAnswering);
        return source;
    }

    // The block of an answer fetched after this call began: the query asks for a fetch, the
    // next query after its answer serves it.
    ReadBlock FreshBlock(CPcpPerfSource& source, const std::string& valueName)
    {
        // Counted before the query, or an answer that came quickly would already be in the count
        // and the wait would look for one more. The source should be idle: the answer to a fetch
        // already under way would raise the count too.
        const unsigned before = source.Answers();
        RemoteBlock(source, valueName);
        EXPECT_TRUE(WaitUntil([&] { return source.Answers() > before; }));
        return RemoteBlock(source, valueName);
    }

    // A collector for each test, since gtest builds the fixture anew. Sources are locals of the
    // test bodies and so are gone before it stops.
    PcpDaemon daemon;
};

TEST_F(PcpPerfSourceTest, RemoteProcessesMatchThisMachinesProcFiles)
{
    // Gives the test a process known to live through all three reads. Waiting for "ready" makes
    // sure it runs before the first of them.
    ChildProcess child("child", {"threads", "2"});
    ASSERT_EQ(child.ReadLine(), "ready");
    CLocalMachine machine;
    // The remote read is put between two local ones. Processor time does not fall while a process
    // lives, so the remote figure has to lie between the local two, and no tolerance is needed.
    const ReadBlock before = LocalBlock(machine, std::to_string(kProcess));
    auto source = AnsweringSource();
    const ReadBlock remote = FreshBlock(*source, std::to_string(kProcess));
    const ReadBlock after = LocalBlock(machine, std::to_string(kProcess));
    ASSERT_EQ(remote.error, "");
    const ReadObject* object = remote.Object(kProcess);
    ASSERT_NE(object, nullptr);
    // ProcessesOf leaves out the two ends by position, so their names are checked here.
    EXPECT_EQ(object->instances.front().name, "Idle");
    EXPECT_EQ(object->instances.back().name, "_Total");

    const auto first = ProcessesOf(before);
    const auto seen = ProcessesOf(remote);
    const auto last = ProcessesOf(after);
    ASSERT_TRUE(seen.contains(static_cast<ULONGLONG>(child.Pid())));
    int compared = 0;
    for (const auto& [pid, early] : first) {
        const auto late = last.find(pid);
        if (late == last.end() || late->second.start != early.start)
            continue;  // ended or replaced between the two local reads
        const auto found = seen.find(pid);
        ASSERT_NE(found, seen.end()) << "process " << pid << " (" << early.name << ") missing remotely";
        // A kernel worker's name follows the work it does, back and forth within milliseconds;
        // a process that started its program meanwhile (another test's child) may have shown the
        // agent its parent's arguments, which the agent keeps.
        if (!early.name.starts_with("kworker/") && early.name == late->second.name) {
            EXPECT_EQ(found->second.name, early.name) << pid;
        }
        EXPECT_EQ(found->second.start, early.start) << pid;
        // Read between the two local reads, so its processor time lies between theirs.
        EXPECT_GE(found->second.time, early.time) << pid << " " << early.name;
        EXPECT_LE(found->second.time, late->second.time) << pid << " " << early.name;
        ++compared;
    }
    // Keeps the test from passing with nothing compared, had the loop skipped its processes as
    // ended or replaced.
    EXPECT_GT(compared, 3);
    // The 2 stands for Idle and _Total. A repeated id would fall together in the map: 100
    // processes make 102 instances, but with two of them under one id the left side gives 99 + 2 =
    // 101.
    EXPECT_EQ(seen.size() + 2, object->instances.size()) << "one instance per process, ids unique";
}

TEST_F(PcpPerfSourceTest, WorkingSetsAndMemoryFiguresAreTheMachines)
{
    ChildProcess child("child", {"threads", "0"});
    ASSERT_EQ(child.ReadLine(), "ready");
    // The line gives kB after the six characters of "VmRSS:", so 2048 becomes 2,097,152 bytes. The
    // number conversion skips the blanks in front and stops before the unit.
    const auto residentBytes = [&] {
        std::ifstream status("/proc/" + std::to_string(child.Pid()) + "/status");
        for (std::string line; std::getline(status, line);)
            if (line.starts_with("VmRSS:"))
                return std::stoull(line.substr(6)) * 1024;
        // Typed like the other return, since a lambda without a declared return type must deduce
        // the same one from both.
        return 0ull;
    };
    auto source = AnsweringSource();
    const ULONGLONG before = residentBytes();
    const ReadBlock block = FreshBlock(*source, std::to_string(kProcess));
    const ULONGLONG after = residentBytes();
    const ReadObject* processes = block.Object(kProcess);
    ASSERT_NE(processes, nullptr);
    // Stays 0 when the child is not in the block, which then fails the lower bound.
    ULONGLONG workingSet = 0;
    for (const ReadInstance& instance : processes->instances)
        if (processes->Value(instance, kIdProcess) == static_cast<ULONGLONG>(child.Pid()))
            workingSet = processes->Value(instance, kWorkingSet);
    // The helper only waits, but its instrumented runtime may still touch a few pages meanwhile.
    EXPECT_GE(workingSet, std::min(before, after) * 9 / 10);
    // Multiplied before dividing, because 11 / 10 by itself is 1 in whole numbers and would leave
    // no leeway. If both reads give 2,000,000 bytes, the range allowed is 1,800,000 to 2,200,000.
    EXPECT_LE(workingSet, std::max(before, after) * 11 / 10);

    // The query named just the process object, so this also shows that the memory figures come
    // along with it.
    const ReadObject* memory = block.Object(kMemory);
    ASSERT_NE(memory, nullptr);
    ASSERT_EQ(memory->instances.size(), 1u);
    const ReadInstance& total = memory->instances[0];
    EXPECT_EQ(memory->Value(total, kPhysicalBytes), MeminfoKb("MemTotal") * 1024);
    // The paging file figure is memory and swap together: 8 GB with 2 GB of swap gives 10 GB.
    // Totals hold still and are compared exactly; the free amounts move between two reads, so they
    // are held to bounds.
    EXPECT_EQ(memory->Value(total, kPagingFileBytes), (MeminfoKb("MemTotal") + MeminfoKb("SwapTotal")) * 1024);
    EXPECT_LE(memory->Value(total, kAvailableBytes), memory->Value(total, kPhysicalBytes));
    EXPECT_LE(memory->Value(total, kPagingFileFreeBytes), memory->Value(total, kPagingFileBytes));
    EXPECT_GT(memory->Value(total, kAvailableBytes), 0u);
    EXPECT_EQ(source->ProcessorCount(), static_cast<int>(sysconf(_SC_NPROCESSORS_ONLN)));
}

TEST_F(PcpPerfSourceTest, AnAgentWithoutThreadModeGivesAProcessNoThreads)
{
    ChildProcess child("child", {"threads", "3"});
    ASSERT_EQ(child.ReadLine(), "ready");
    auto source = AnsweringSource();
    // Object numbers separated by blanks, with a process id last that limits the threads to that
    // process.
    const std::string threadsOfChild =
        std::to_string(kProcess) + " " + std::to_string(kThread) + " " + std::to_string(child.Pid());
    const ReadBlock block = FreshBlock(*source, threadsOfChild);
    ASSERT_EQ(block.error, "");
    ASSERT_NE(block.Object(kProcess), nullptr);
    const ReadObject* threads = block.Object(kThread);
    // The object has to be there and be empty, which tells "no threads known" apart from a query
    // that was not served.
    ASSERT_NE(threads, nullptr);
    EXPECT_TRUE(threads->instances.empty()) << "no thread is made up for it";
}

TEST(PcpThreadModeTest, ThreadsOfEachProcessAreListedUnderItsPosition)
{
    // Built here instead of in the fixture, whose collector is made without thread mode.
    PcpDaemon daemon(PcpDaemon::Threads::kThreadMode);
    ASSERT_TRUE(daemon.Ready()) << daemon.Failure();
    ChildProcess child("child", {"threads", "3"});
    ASSERT_EQ(child.ReadLine(), "ready");
    CPcpPerfSource source(daemon.Address());
    ASSERT_TRUE(WaitUntil([&] { return source.Answers() >= 1; }));
    // Asks for a second fetch, so the block read below is built from the second answer or a later
    // one.
    RemoteBlock(source, std::to_string(kProcess));
    ASSERT_TRUE(WaitUntil([&] { return source.Answers() >= 2; }));

    const std::string pid = std::to_string(child.Pid());
    const ReadBlock block =
        RemoteBlock(source, std::to_string(kProcess) + " " + std::to_string(kThread) + " " + pid);
    ASSERT_EQ(block.error, "");
    const ReadObject* processes = block.Object(kProcess);
    const ReadObject* threads = block.Object(kThread);
    ASSERT_NE(processes, nullptr);
    ASSERT_NE(threads, nullptr);
    // Position 0 can also mean "not found", because the child is never first in the list: Idle is.
    // The check after the loop relies on that.
    DWORD position = 0;
    for (size_t i = 0; i < processes->instances.size(); ++i)
        if (processes->Value(processes->instances[i], kIdProcess) == static_cast<ULONGLONG>(child.Pid()))
            position = static_cast<DWORD>(i);
    ASSERT_GT(position, 0u);
    // The kernel keeps one directory per thread, named by its id. The child has started its
    // threads by the time it reports ready, so the set holds still while it is compared.
    std::set<ULONGLONG> expected;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/" + pid + "/task"))
        expected.insert(std::stoull(entry.path().filename().string()));
    std::set<ULONGLONG> listed;
    for (const ReadInstance& thread : threads->instances) {
        // A thread points to its process by place in the instance list and not by id: if the child
        // is at index 11, its threads carry 11.
        EXPECT_EQ(thread.parentObjectInstance, position);
        EXPECT_EQ(threads->Value(thread, kIdProcess), static_cast<ULONGLONG>(child.Pid()));
        listed.insert(threads->Value(thread, kIdThread));
    }
    EXPECT_EQ(listed, expected);
    // Three threads started and the main one. Without the number, two sets that lacked the same
    // thread would still agree.
    EXPECT_EQ(expected.size(), 4u);
}

TEST_F(PcpPerfSourceTest, ASilentCollectorNeverHoldsTheCallerAndTurnsNotAnsweringUntilItResumes)
{
    auto source = AnsweringSource();
    const std::string processes = std::to_string(kProcess);
    daemon.Pause();
    LONG result = ERROR_SUCCESS;
    auto longest = Clock::duration::zero();
    // The first rounds may still be served from the last good answer. Each round is timed, so one
    // call that blocks shows in longest even if the others return at once.
    const bool silent = WaitUntil([&] {
        const auto start = Clock::now();
        RemoteBlock(*source, processes, &result);
        longest = std::max(longest, Clock::now() - start);
        return result == ERROR_SEM_TIMEOUT;
    });
    // Taken before the collector goes on, as an answer after that could turn the state back. The
    // assertion waits until after Resume, so a failure does not leave the collector stopped.
    const MachineStatus status = source->Status();
    daemon.Resume();
    ASSERT_TRUE(silent);
    EXPECT_EQ(status.state, MachineState::kNotAnswering);
    EXPECT_EQ(status.reason, "not answering");
    // libpcp waits 10 s for a silent pmcd; a caller that waited with it would show here.
    EXPECT_LT(longest, std::chrono::seconds(2));

    ASSERT_TRUE(WaitUntil(
        [&] {
            // The polling query is also what asks for the next fetch, so the source gets its
            // chance to recover from this loop.
            RemoteBlock(*source, processes, &result);
            return result == ERROR_SUCCESS;
        },
        std::chrono::seconds(60)));
    EXPECT_EQ(source->Status().state, MachineState::kAnswering);
    EXPECT_NE(RemoteBlock(*source, processes).Object(kProcess), nullptr);
}

// A block's PerfTime is the collector's time stamp of its answer: this machine's clock, since
// the collector runs here. While no newer answer comes, a block is built again from the same
// answer and carries the same PerfTime; the next answer's is later.
TEST_F(PcpPerfSourceTest, BlocksCarryTheirAnswersTimeStampAndARepeatedAnswerKeepsIt)
{
    const auto unitsNow = [] {
        // Microseconds times 10 are units of 100 ns, the unit of PerfTime: one second is
        // 10,000,000 of them, which is the PerfFreq checked below.
        return std::chrono::duration_cast<std::chrono::microseconds>(
                   std::chrono::system_clock::now().time_since_epoch()).count() * 10;
    };
    auto source = AnsweringSource();
    const std::string processes = std::to_string(kProcess);
    const LONGLONG before = unitsNow();
    const ReadBlock fresh = FreshBlock(*source, processes);
    const LONGLONG after = unitsNow();
    EXPECT_EQ(fresh.header.PerfFreq.QuadPart, 10'000'000);
    // The answer came between the two readings of the clock, and the block was served after it.
    EXPECT_GE(fresh.header.PerfTime.QuadPart, before - 10'000'000) << "a second of leeway for the clocks";
    EXPECT_LE(fresh.header.PerfTime.QuadPart, after);

    daemon.Pause();
    // Read after the pause, so an answer that arrived just before it is already counted.
    const unsigned answers = source->Answers();
    const ReadBlock again = RemoteBlock(*source, processes);
    // Makes a stamp taken from the clock at each query visible: the two blocks would then differ
    // by about 3,000,000 units.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const ReadBlock onceMore = RemoteBlock(*source, processes);
    EXPECT_EQ(source->Answers(), answers) << "the collector was stopped";
    daemon.Resume();
    ASSERT_EQ(again.error, "");
    ASSERT_EQ(onceMore.error, "");
    EXPECT_EQ(again.header.PerfTime.QuadPart, onceMore.header.PerfTime.QuadPart);
    // Comparing bytes is sound here because SYSTEMTIME is eight 16-bit fields with no padding
    // between them.
    EXPECT_EQ(std::memcmp(&again.header.SystemTime, &onceMore.header.SystemTime, sizeof(SYSTEMTIME)), 0);
    // Not necessarily equal: the last query in FreshBlock asks for another fetch, and its answer
    // may have come before the pause.
    EXPECT_GE(again.header.PerfTime.QuadPart, fresh.header.PerfTime.QuadPart);

    const ReadBlock later = FreshBlock(*source, processes);
    EXPECT_GT(later.header.PerfTime.QuadPart, onceMore.header.PerfTime.QuadPart);
}

TEST_F(PcpPerfSourceTest, TheStatusNamesTheMachineOnceItHasAnswered)
{
    // Made directly, since AnsweringSource would return it after the first answer and the state
    // before that is wanted too.
    CPcpPerfSource source(daemon.Address());
    EXPECT_EQ(source.Status().hostName, "");
    ASSERT_TRUE(WaitUntil([&] { return source.Answers() >= 1; }));
    char name[256] = "";
    // One byte is held back, because a name cut to fit need not be terminated; the zeroed buffer
    // then ends it.
    ASSERT_EQ(gethostname(name, sizeof name - 1), 0);
    const std::string own = source.Status().hostName;
    // The collector may give the full domain name. The dot matters: "vm" accepts "vm.example" but
    // not "vm2".
    EXPECT_TRUE(own == name || own.starts_with(std::string(name) + ".")) << own << " for " << name;
}

struct UnreachableCase {
    std::string target;
    MachineState state;
    const char* reason;
    LONG error;
};

TEST(PcpUnreachableTest, RefusedConnectionsAndBadAddressesSayWhy)
{
    int refusingPort = 0;
    // The descriptor is kept open until the loop is done, so the port stays taken while the rows
    // that use it are tried.
    const int holder = PcpDaemon::RefusingPort(refusingPort);
    ASSERT_GT(refusingPort, 0);
    const UnreachableCase cases[] = {
        {"127.0.0.1:" + std::to_string(refusingPort), MachineState::kFailed, "connection refused",
         ERROR_CONNECTION_REFUSED},
        {"127.0.0.256", MachineState::kFailed, "bad address", ERROR_INVALID_NETNAME},
        {"127.0.0.1:99999", MachineState::kFailed, "bad address", ERROR_INVALID_NETNAME},
        {"ftp://127.0.0.1", MachineState::kFailed, "bad address", ERROR_INVALID_NETNAME},
        // Not even tried: libpcp would ask for the password.
        {"127.0.0.1:" + std::to_string(refusingPort) + "?username=ann", MachineState::kFailed, "password needed",
         ERROR_ACCESS_DENIED},
    };
    for (const UnreachableCase& c : cases) {
        CPcpPerfSource source(c.target);
        // Bad addresses are waited for as well, so the test does not depend on whether they are
        // refused at once or a little later.
        EXPECT_TRUE(WaitUntil([&] { return source.Status().state != MachineState::kConnecting; })) << c.target;
        const MachineStatus status = source.Status();
        EXPECT_EQ(status.state, c.state) << c.target;
        EXPECT_EQ(status.reason, c.reason) << c.target;
        LONG result = ERROR_SUCCESS;
        RemoteBlock(source, std::to_string(kProcess), &result);
        EXPECT_EQ(result, c.error) << c.target;
        // No count instead of a guess or zero, since none of these sources ever had an answer.
        EXPECT_EQ(source.ProcessorCount(), std::nullopt);
    }
    close(holder);
}

// A port whose queue of accepted connections is full: new connections are never accepted, as
// with an address that drops every packet. libpcp gives up after its connect time-out and calls
// that refused; until then the machine is being connected to.
TEST(PcpUnreachableTest, AnAddressThatNeverAcceptsIsConnectingThenNotAnswering)
{
    const int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    // Port 0 lets the system choose a free one, which getsockname then writes back into address
    // for the fillers and the source.
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(listen(listener, 0), 0);
    ASSERT_EQ(getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length), 0);
    std::vector<int> fillers;
    for (int i = 0; i < 3; ++i) {
        // Non-blocking, because a blocking connect to a full queue would hold up the test itself.
        // Linux still queues a connection with a backlog of 0, so several are made to be sure it
        // is full.
        fillers.push_back(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
        connect(fillers.back(), reinterpret_cast<sockaddr*>(&address), sizeof address);
    }
    // Gives the fillers time to take their places before the source tries to connect.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));

    CPcpPerfSource source("127.0.0.1:" + std::to_string(ntohs(address.sin_port)));
    std::set<std::string> seen;
    const bool settled = WaitUntil([&] {
        const MachineStatus status = source.Status();
        // Recorded before the state is judged, so the reason that ends the wait is in the set as
        // well.
        seen.insert(status.reason);
        return status.state != MachineState::kConnecting;
    });
    EXPECT_TRUE(settled);
    EXPECT_EQ(source.Status().reason, "not answering");
    EXPECT_EQ(source.Status().state, MachineState::kNotAnswering);
    EXPECT_EQ(seen, (std::set<std::string>{"connecting", "not answering"})) << "never refused, never anything else";
    EXPECT_STREQ(std::getenv("PCP_CONSOLE"), "none") << "libpcp may never prompt on the terminal";
    for (const int fd : fillers)
        close(fd);
    close(listener);
}

}  // namespace

namespace {

TEST(RegistryRemoteTest, AMissingOrEmptyMachineNameConnectsNothing)
{
    // The cast gives the list a single element type. Two backslashes are the usual prefix with no
    // name after it, which counts as empty.
    for (const char* name : {static_cast<const char*>(nullptr), "", "\\\\"}) {
        HKEY key = nullptr;
        EXPECT_EQ(RegConnectRegistryA(name, HKEY_PERFORMANCE_DATA, &key), ERROR_INVALID_PARAMETER);
        EXPECT_EQ(key, nullptr);
    }
    CLocalMachine machine;
    EXPECT_EQ(RegQueryMachineStatus(machine.Key(HKEY_PERFORMANCE_DATA)).state, MachineState::kLocal);
    HKEY key = nullptr;
    HKEY notARoot = nullptr;
    // An ordinary opened key, not one of the roots. The address passed with it is well formed, so
    // the handle alone accounts for the error.
    ASSERT_EQ(RegOpenKeyExA(machine.Key(HKEY_LOCAL_MACHINE), "SYSTEM", 0, KEY_READ, &notARoot), ERROR_SUCCESS);
    EXPECT_EQ(RegConnectRegistryA("127.0.0.1", notARoot, &key), ERROR_INVALID_HANDLE);
    RegCloseKey(notARoot);
}

TEST_F(PcpPerfSourceTest, ARemoteRegistryServesNamesCountAndBlocksOfThatMachine)
{
    HKEY performance = nullptr;
    HKEY machine = nullptr;
    // One key is asked for with the backslashes and one without; both forms must reach the same
    // machine.
    ASSERT_EQ(RegConnectRegistryA(("\\\\" + daemon.Address()).c_str(), HKEY_PERFORMANCE_DATA, &performance),
              ERROR_SUCCESS);
    ASSERT_EQ(RegConnectRegistryA(daemon.Address().c_str(), HKEY_LOCAL_MACHINE, &machine), ERROR_SUCCESS);
    EXPECT_NE(performance, HKEY_PERFORMANCE_DATA);

    // The names need no answer: they are the same table as this machine's.
    std::vector<BYTE> names(4096);
    DWORD size = static_cast<DWORD>(names.size());
    // Asked before the wait for the first answer, since the names have to be there even while the
    // machine is still being connected to.
    ASSERT_EQ(RegQueryValueExA(performance, "Counter 009", nullptr, nullptr, names.data(), &size), ERROR_SUCCESS);
    const std::span<const BYTE> table = PerfNameTable();
    EXPECT_EQ(std::vector<BYTE>(names.begin(), names.begin() + size), std::vector<BYTE>(table.begin(), table.end()));

    ASSERT_TRUE(WaitUntil([&] { return RegQueryMachineStatus(performance).state == MachineState::kAnswering; }));
    // Checked without a wait of its own: a second connection might still be under way here, a
    // shared one has already answered.
    EXPECT_EQ(RegQueryMachineStatus(machine).state, MachineState::kAnswering) << "one connection for both keys";
    HKEY environment = nullptr;
    ASSERT_EQ(RegOpenKeyExA(machine, "SYSTEM\\CurrentControlSet\\Control\\Session Manager\\Environment", 0,
                            KEY_READ, &environment),
              ERROR_SUCCESS);
    char count[16] = "";
    // The earlier query left the length of the name table in it, so it is set to the room in this
    // buffer.
    size = sizeof count;
    ASSERT_EQ(RegQueryValueExA(environment, "NUMBER_OF_PROCESSORS", nullptr, nullptr, reinterpret_cast<BYTE*>(count),
                               &size),
              ERROR_SUCCESS);
    EXPECT_EQ(std::stol(count), sysconf(_SC_NPROCESSORS_ONLN));
    // A key opened below a remote root still knows which machine it belongs to.
    EXPECT_EQ(RegQueryMachineStatus(environment).state, MachineState::kAnswering);

    const ReadBlock block = QueryBlock(
        [&](const std::string& name, BYTE* data, DWORD* bytes) {
            return RegQueryValueExA(performance, name.c_str(), nullptr, nullptr, data, bytes);
        },
        std::to_string(kProcess));
    EXPECT_EQ(block.error, "");
    // The collector reads this same machine, so the running test must be among its processes.
    EXPECT_TRUE(ProcessesOf(block).contains(static_cast<ULONGLONG>(getpid())));
    RegCloseKey(environment);
    RegCloseKey(machine);
    RegCloseKey(performance);
}

}  // namespace

namespace {

TEST(PcpAuthenticatedTest, AUserWhoLogsInReadsTheProcessesAndOneWhoDoesNotIsToldWhy)
{
    PcpDaemon daemon(PcpDaemon::Threads::kProcessesOnly, PcpDaemon::Access::kAuthenticated);
    ASSERT_TRUE(daemon.Ready()) << daemon.Failure();

    CPcpPerfSource loggedIn(daemon.LoginSpec());
    ASSERT_TRUE(WaitUntil([&] { return loggedIn.Answers() >= 1; }));
    EXPECT_EQ(loggedIn.Status().state, MachineState::kAnswering) << loggedIn.Status().reason;
    const ReadBlock block = RemoteBlock(loggedIn, std::to_string(kProcess));
    EXPECT_TRUE(ProcessesOf(block).contains(static_cast<ULONGLONG>(getpid())));

    // Without logging in pmcd takes no request at all; the connection is not offered again.
    CPcpPerfSource anonymous(daemon.Address());
    ASSERT_TRUE(WaitUntil([&] { return anonymous.Status().state != MachineState::kConnecting; }));
    const MachineStatus status = anonymous.Status();
    EXPECT_EQ(status.state, MachineState::kFailed);
    // Without its first letter the word matches in either case.
    EXPECT_NE(status.reason.find("uthentication"), std::string::npos) << status.reason;
    LONG result = ERROR_SUCCESS;
    RemoteBlock(anonymous, std::to_string(kProcess), &result);
    EXPECT_NE(result, ERROR_SUCCESS);
    // No answer was counted, so the refusal itself is not taken for one.
    EXPECT_EQ(anonymous.Answers(), 0u);

    // A refused password is of no more use: the source lets go of it at once.
    const std::string wrong = daemon.Address() + "?username=" + PcpDaemon::User() + "&password=wrong&method=plain";
    CPcpPerfSource refused(wrong);
    // Shows that the string was held to begin with; otherwise the later check that it is gone
    // would prove nothing.
    EXPECT_TRUE(refused.ConnectsWith(wrong));
    ASSERT_TRUE(WaitUntil([&] { return refused.Status().state != MachineState::kConnecting; }));
    EXPECT_EQ(refused.Status().state, MachineState::kFailed);
    // Waited for, because the state may turn to failed a moment before the string is wiped.
    EXPECT_TRUE(WaitUntil([&] { return !refused.ConnectsWith(wrong); })) << "its host string was wiped";
    EXPECT_TRUE(loggedIn.ConnectsWith(daemon.LoginSpec())) << "a connection that lasts keeps its own";
}

}  // namespace
