// One refresh of the process list: over hand-built snapshots of 1,000 and 10,000 processes
// (the rows already made, every reading changed, so every row is matched, updated and re-sorted),
// and over this machine's live processes.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include <QGuiApplication>

#include "model/ProcessList.h"
#include "support/FakeListView.h"
#include "support/ModelMachine.h"
#include "support/TempSettings.h"

namespace {

QGuiApplication& App()
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    static int argc = 1;
    static char name[] = "process_list_refresh";
    static char* argv[] = {name, nullptr};
    static QGuiApplication app(argc, argv);
    return app;
}

// The idle process and `count` others with names of a few shared executables, at a given
// moment: processor times grow by a different share per process.
std::vector<BYTE> Snapshot(int count, ULONGLONG tick)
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

void HandBuiltRefresh(benchmark::State& state)
{
    App();
    const int count = static_cast<int>(state.range(0));
    const std::vector<BYTE> blocks[2] = {Snapshot(count, 1), Snapshot(count, 2)};
    ModelMachine machine(8);
    FakeListView view;
    CProcessList list(&view);
    machine.registry.ServeBlock(blocks[0]);
    list.Refresh(FALSE);  // makes the rows
    int next = 1;
    for (auto _ : state) {
        state.PauseTiming();
        machine.registry.ServeBlock(blocks[next]);
        next ^= 1;
        state.ResumeTiming();
        list.Refresh(FALSE);
    }
    if (list.GetCount() != count + 1)
        state.SkipWithError("rows were lost");
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(HandBuiltRefresh)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

void LiveRefresh(benchmark::State& state)
{
    App();
    TempSettings settings;
    ProcessOps ops;
    SetProcessOps(&ops);
    FakeListView view;
    CProcessList list(&view);
    list.Refresh(FALSE);
    for (auto _ : state)
        list.Refresh(TRUE);
    state.counters["rows"] = list.GetCount();
    SetProcessOps(nullptr);
}
BENCHMARK(LiveRefresh)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
