// One paint of a full-screen view of 45 rows (bench/ListPaint.h): the back buffer with header,
// grid, icons, labels, both bars and the history graphs, copied to the window.
#include <benchmark/benchmark.h>

#include "ListPaint.h"
#include "ModelBench.h"

namespace {

void ListPaint(benchmark::State& state)
{
    model_bench::App();
    paint_bench::FullScreenList list;
    for (auto _ : state)
        list.Paint();
    state.counters["rows"] = list.Rows();
}
BENCHMARK(ListPaint)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
