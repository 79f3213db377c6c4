#pragma once
// What the model's benchmarks share: the GUI application object that icons need (offscreen
// unless a display is chosen), hand-built snapshots of a given number of processes, and the
// lists of this machine with the process operations in place.

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <QGuiApplication>

#include "model/ProcessList.h"
#include "model/ProcessOps.h"
#include "model/ThreadList.h"
#include "platform/LocalMachine.h"
#include "support/FakeListView.h"
#include "support/ModelMachine.h"
#include "support/TempSettings.h"

namespace model_bench {

inline QGuiApplication& App()
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    static int argc = 1;
    static char name[] = "vantrel_bench";
    static char* argv[] = {name, nullptr};
    static QGuiApplication app(argc, argv);
    return app;
}

// The idle process and `count` others with names of a few shared executables, at a given
// moment: processor times grow by a different share per process.
inline std::vector<BYTE> HandBuiltSnapshot(int count, ULONGLONG tick)
{
    std::vector<fake_perf::Process> processes;
    processes.reserve(static_cast<size_t>(count) + 2);
    processes.push_back({"Idle", 0, tick * 5'000'000});
    for (int i = 0; i < count; ++i) {
        const auto id = kFakeId + static_cast<DWORD>(i);
        processes.push_back({"worker" + std::to_string(i % 50), id, tick * static_cast<ULONGLONG>(i % 97) * 1000,
                             static_cast<ULONGLONG>(i)});
    }
    processes.push_back({"_Total", 0, 0});
    return fake_perf::BuildBlock(processes, nullptr);
}

// The process list of a model machine over hand-built snapshots that alternate between two
// moments, so every row is matched, changes its reading and is re-sorted at each refresh.
class HandBuiltLists {
public:
    explicit HandBuiltLists(int count)
        : m_blocks{HandBuiltSnapshot(count, 1), HandBuiltSnapshot(count, 2)}, m_machine(8), m_list(&m_view, m_machine)
    {
        m_machine.ServeBlock(m_blocks[0]);
        m_list.Refresh(FALSE);  // makes the rows
    }
    // Serves the other moment to the next refresh.
    void NextSnapshot()
    {
        m_next ^= 1;
        m_machine.ServeBlock(m_blocks[m_next]);
    }
    CProcessList& List() { return m_list; }

private:
    std::vector<BYTE> m_blocks[2];
    ModelMachine m_machine;
    FakeListView m_view;
    CProcessList m_list;
    int m_next = 0;
};

// This machine, its process operations and a settings store of its own, for live lists.
class LiveMachine : public CLocalMachine {
public:
    LiveMachine() { SetProcessOps(&m_ops); }
    ~LiveMachine() { SetProcessOps(nullptr); }
    LiveMachine(const LiveMachine&) = delete;
    LiveMachine& operator=(const LiveMachine&) = delete;

    FakeListView view;

private:
    TempSettings m_settings;
    ProcessOps m_ops{this};
};

// A process-list refresh as the program's costs it: the rest of the refresh on this thread and
// the one scan it asks the performance source's own thread for (which the next refresh shows),
// waited for here so that it is counted with the process's processor time and does not run on
// into whatever is measured next.
inline void WaitForTheScans(const CLocalMachine& machine)
{
    const auto deadline = std::chrono::steady_clock::now() + CLocalPerfSource::kFreshWithin;
    while (!machine.Scans().ScannedEveryRequest() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::microseconds(200));
}

inline void RefreshWithItsScan(CProcessList& list, BOOL autoClear = TRUE)
{
    list.Refresh(autoClear);
    WaitForTheScans(list.GetMachine());
}

// A thread list following this program's own process, whose row comes from a process list.
inline std::unique_ptr<CThreadList> OwnThreadList(CListView* view, CProcessList& processes)
{
    auto threads = std::make_unique<CThreadList>(view, processes.GetMachine());
    for (CListEntry* entry : processes.Entries())
        if (entry->GetId() == static_cast<DWORD>(getpid()) && !entry->IsStale())
            threads->SetOwner(entry);
    return threads;
}

}  // namespace model_bench
