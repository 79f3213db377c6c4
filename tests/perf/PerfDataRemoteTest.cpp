// The reader connected to a remote machine, which here is this machine seen through the test's
// own pmcd on 127.0.0.1: the same walks over blocks that came through Performance Co-Pilot.
#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <string>
#include <thread>

#include "perf/PerfData.h"
#include "support/ChildProcess.h"
#include "support/PcpDaemon.h"

namespace {

// Takes one complete process walk, keyed by id. A repeated id would replace the earlier record, so
// the map cannot show duplicates. It is empty when the first step already fails.
std::map<DWORD, PerfInstance> Walk(CPerfData& reader)
{
    std::map<DWORD, PerfInstance> seen;
    PerfInstance record;
    for (BOOL more = reader.GetFirstProcess(record); more; more = reader.GetNextProcess(record))
        seen[record.id] = record;
    return seen;
}

TEST(PerfDataRemoteTest, ARemoteMachineIsWalkedLikeThisOne)
{
    // Declared before the readers, so it is destroyed after them and the daemon outlives the
    // remote connection.
    PcpDaemon daemon;
    ASSERT_TRUE(daemon.Ready()) << daemon.Failure();
    ChildProcess child("child", {"threads", "1"});
    ASSERT_EQ(child.ReadLine(), "ready");
    CLocalMachine thisMachine;
    CPerfData local(thisMachine);
    local.ConnectLocal();
    CPerfData remote(thisMachine);
    remote.ConnectMachine("\\\\" + daemon.Address());
    EXPECT_TRUE(remote.IsRemote());
    EXPECT_FALSE(local.IsRemote());
    EXPECT_EQ(remote.GetMachineName(), "\\\\" + daemon.Address());
    EXPECT_STREQ(remote.GetQueryValue(), local.GetQueryValue()) << "the same counter names";
    EXPECT_EQ(local.GetMachineStatus().state, MachineState::kLocal);

    // Each try replaces the map, so what remains is the walk that found the child. The machine's
    // status and processor count are checked only after this wait, because connecting does not
    // mean that an answer has come.
    std::map<DWORD, PerfInstance> seen;
    ASSERT_TRUE(WaitUntil([&] {
        seen = Walk(remote);
        return seen.contains(static_cast<DWORD>(child.Pid()));
    }));
    EXPECT_EQ(remote.GetMachineStatus().state, MachineState::kAnswering);
    EXPECT_EQ(remote.GetProcessorCount(), local.GetProcessorCount()) << "read once the machine had answered";
    // This walk is later than the remote one, so equality is asked only of what stays put while
    // the child waits: its name and start time.
    const std::map<DWORD, PerfInstance> here = Walk(local);
    // The wait has shown that this key exists, so operator[] adds no blank record. On the local
    // map, at() throws if the child is absent.
    const PerfInstance& there = seen[static_cast<DWORD>(child.Pid())];
    EXPECT_EQ(there.name, here.at(static_cast<DWORD>(child.Pid())).name);
    EXPECT_EQ(there.startTime, here.at(static_cast<DWORD>(child.Pid())).startTime);
    EXPECT_GT(there.workingSet, 0u);
    EXPECT_EQ(here.at(static_cast<DWORD>(child.Pid())).workingSet, 0u) << "this machine's blocks carry none";
    EXPECT_TRUE(seen.contains(0)) << "the idle process";

    MEMORYSTATUS status{};
    ASSERT_TRUE(remote.GetMemoryStatus(status));
    MEMORYSTATUS machine{};
    GlobalMemoryStatus(&machine);
    // The totals are compared exactly, while the load changes between two readings and is only
    // held to its upper bound of 100.
    EXPECT_EQ(status.dwTotalPhys, machine.dwTotalPhys);
    EXPECT_EQ(status.dwTotalPageFile, machine.dwTotalPageFile);
    EXPECT_LE(status.dwMemoryLoad, 100u);
    EXPECT_FALSE(local.GetMemoryStatus(status));

    // The thread walk of a process: empty, since this agent does not run in thread mode.
    PerfInstance thread;
    EXPECT_FALSE(remote.GetFirstThreadOfProcess(static_cast<DWORD>(child.Pid()), thread));
    PerfInstance process;
    // The process is still found after its thread walk came back empty, so an empty walk alone
    // does not mean that the process has ended.
    EXPECT_TRUE(remote.FindProcessInstance(static_cast<DWORD>(child.Pid()), process));

    // Back to this machine: its own name and blocks again.
    remote.ConnectLocal();
    EXPECT_FALSE(remote.IsRemote());
    EXPECT_EQ(remote.GetMachineName(), local.GetMachineName());
    // The same reader answered this call while it was remote; after switching back it has to
    // refuse, as the local reader did above.
    EXPECT_FALSE(remote.GetMemoryStatus(status));
    EXPECT_TRUE(Walk(remote).contains(static_cast<DWORD>(child.Pid())));
}

TEST(PerfDataRemoteTest, AnUnreachableMachineGivesNoInstancesAndSaysWhy)
{
    int port = 0;
    // The call fills in port, and the descriptor it returns stays open until the end of the test,
    // while the reader tries that port.
    const int holder = PcpDaemon::RefusingPort(port);
    CLocalMachine machine;
    CPerfData reader(machine);
    const std::string address = "127.0.0.1:" + std::to_string(port);
    reader.ConnectMachine(address + "?username=ann&password=s3cret&method=plain");
    // The address was passed without backslashes, so two are put in front. Only the password pair
    // is dropped; the options on either side of it stay in order.
    EXPECT_EQ(reader.GetMachineName(), "\\\\" + address + "?username=ann&method=plain") << "shown without the password";
    ASSERT_TRUE(WaitUntil([&] { return reader.GetMachineStatus().state == MachineState::kFailed; }));
    EXPECT_EQ(reader.GetMachineStatus().reason, "connection refused");
    PerfInstance record;
    EXPECT_FALSE(reader.GetFirstProcess(record));
    // With no answer the count is 1 rather than 0.
    EXPECT_EQ(reader.GetProcessorCount(), 1);
    close(holder);
}

}  // namespace
