// The model's refreshes: the process list over hand-built snapshots of 1,000 and 10,000 processes
// (the rows already made, every reading changed, so every row is matched, updated and re-sorted:
// the model alone); the process list of this machine through every layer (snapshot, working
// sets, match, update, sort); the thread list of this program's own process, with ten threads,
// against its floor (that process's stat, its threads' stat files kept open and the task folder
// listed, and /proc/stat, read and parsed); and a first refresh of this machine that makes every
// row with its path, window and icon. Run it under an X server (xvfb-run) for the window search
// to take part.
#include <benchmark/benchmark.h>

#include "FloorReader.h"
#include "display/FindFilter.h"
#include "ModelBench.h"

namespace {

using namespace floor_bench;
using namespace model_bench;

// The rows numbered for the view as every re-sort numbers them: all of them, or those a filter shows.
void RefreshHandBuilt(benchmark::State& state, const IRowFilter* filter)
{
    App();
    const int count = static_cast<int>(state.range(0));
    HandBuiltLists lists(count);
    lists.List().SetRowFilter(filter);
    for (auto _ : state) {
        state.PauseTiming();
        lists.NextSnapshot();
        state.ResumeTiming();
        lists.List().Refresh(FALSE);
    }
    if (lists.List().GetCount() != count + 1)
        state.SkipWithError("rows were lost");
    state.counters["shown"] = lists.List().GetRowCount();
    state.SetItemsProcessed(state.iterations() * count);
}

void HandBuiltRefresh(benchmark::State& state) { RefreshHandBuilt(state, nullptr); }
BENCHMARK(HandBuiltRefresh)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// With text in the find box that names one of the shared executables, as a user looks for one.
void HandBuiltRefreshFound(benchmark::State& state)
{
    CFindFilter filter;
    filter.SetText(QStringLiteral("WORKER1"));
    RefreshHandBuilt(state, &filter);
}
BENCHMARK(HandBuiltRefreshFound)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

void LiveRefresh(benchmark::State& state)
{
    App();
    LiveMachine machine;
    CProcessList list(&machine.view, machine);
    list.Refresh(FALSE);
    for (auto _ : state)
        RefreshWithItsScan(list);
    state.counters["rows"] = list.GetCount();
}
BENCHMARK(LiveRefresh)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

void ThreadListRefresh(benchmark::State& state)
{
    App();
    TenThreads threadsToShow;
    LiveMachine machine;
    CProcessList processes(&machine.view, machine);
    processes.Refresh(FALSE);
    const std::unique_ptr<CThreadList> threads = OwnThreadList(&machine.view, processes);
    threads->Refresh(FALSE);
    for (auto _ : state)
        threads->Refresh(TRUE);
    if (threads->GetCount() < 10)
        state.SkipWithError("not the ten threads of this process");
    state.counters["rows"] = threads->GetCount();
}
BENCHMARK(ThreadListRefresh)->Unit(benchmark::kMillisecond);

void ThreadListFloor(benchmark::State& state)
{
    TenThreads threadsToShow;
    ThreadFloor floor;
    floor.Round();
    for (auto _ : state)
        benchmark::DoNotOptimize(floor.Round());
}
BENCHMARK(ThreadListFloor)->Unit(benchmark::kMillisecond);

// A new list each time: every process of the machine gets its row, path, window and icon.
void FirstRefresh(benchmark::State& state)
{
    App();
    LiveMachine machine;
    int rows = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto list = std::make_unique<CProcessList>(&machine.view, machine);
        state.ResumeTiming();
        list->Refresh(FALSE);
        state.PauseTiming();
        // The first refresh waits for a scan of its moment and asks for the next refresh's: that
        // one is not counted, but finished before the next list is timed.
        WaitForTheScans(machine);
        rows = list->GetCount();
        list.reset();
        state.ResumeTiming();
    }
    state.counters["rows"] = rows;
}
BENCHMARK(FirstRefresh)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

}  // namespace

BENCHMARK_MAIN();
