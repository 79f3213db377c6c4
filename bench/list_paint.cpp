// One full paint of the list on a 1920 x 1080 view showing 45 rows, each with both bars, marks
// and a full history: with the bars' sizes as they were at the last paint (between two refreshes:
// the gradient cache serves every bar), with every bar's size changed since the last paint (after
// a refresh), and with "100% Gradient". RefreshPaint/N is what a refresh paints on a quiet
// machine where N of the 45 rows got new figures: the invalidation of what changed and the paint
// of it; LiveRefreshPaint the same on this machine's own processes, refreshed once a second as at
// the Normal speed, in the stored sort (busiest first). The 90 bars' gradients alone, band by band
// and through the cache, show what the cache saves.
#include <chrono>
#include <thread>

#include <benchmark/benchmark.h>

#include "ListPaint.h"
#include "ModelBench.h"
#include "display/Gradient.h"
#include "display/GradientCache.h"
#include "model/ProcessList.h"
#include "model/ProcessOps.h"
#include "support/FakePaintedView.h"
#include "support/TempSettings.h"

namespace {

using paint_bench::kHeight;
using paint_bench::kRows;
using paint_bench::kWidth;
using paint_bench::PaintedList;

void FullPaint(benchmark::State& state)
{
    model_bench::App();
    PaintedList list;
    list.Paint();
    for (auto _ : state)
        list.Paint();
}
BENCHMARK(FullPaint)->Unit(benchmark::kMillisecond);

// Every paint after a refresh that changed every bar, with or without "100% Gradient".
void PaintAfterEveryRefresh(benchmark::State& state, BOOL fullGradient)
{
    model_bench::App();
    PaintedList list;
    list.SetFullGradient(fullGradient);
    int refresh = 0;
    for (auto _ : state) {
        state.PauseTiming();
        list.Refresh(++refresh);
        state.ResumeTiming();
        list.Paint();
    }
}

void FullPaintAfterRefresh(benchmark::State& state) { PaintAfterEveryRefresh(state, FALSE); }
BENCHMARK(FullPaintAfterRefresh)->Unit(benchmark::kMillisecond);

void FullPaintFullGradient(benchmark::State& state) { PaintAfterEveryRefresh(state, TRUE); }
BENCHMARK(FullPaintFullGradient)->Unit(benchmark::kMillisecond);

// The other rows show the same small shares as before with flat graphs; no alarm fires.
void RefreshPaint(benchmark::State& state)
{
    model_bench::App();
    PaintedList list;
    list.DisarmAlarms();
    const int busy = static_cast<int>(state.range(0));
    int refresh = 0;
    while (refresh < PaintedList::kHistoryPoints)
        list.RefreshQuietly(++refresh, busy);
    list.Paint();
    for (auto _ : state) {
        state.PauseTiming();
        list.RefreshQuietly(++refresh, busy);
        state.ResumeTiming();
        list.PaintChanges();
    }
}
BENCHMARK(RefreshPaint)->Arg(0)->Arg(5)->Arg(15)->Arg(45)->Unit(benchmark::kMillisecond);

// rows_painted: how many of the 45 visible rows had a part painted, per refresh.
void LiveRefreshPaint(benchmark::State& state)
{
    model_bench::App();
    TempSettings settings;
    CLocalMachine machine;
    ProcessOps ops(&machine);
    SetProcessOps(&ops);
    {
        FakePaintedView view(kWidth, kHeight);
        CProcessList list(&view, machine);
        list.Refresh(FALSE);
        view.Paint(&list);
        int painted = 0;
        for (auto _ : state) {
            state.PauseTiming();
            std::this_thread::sleep_for(std::chrono::seconds(1));
            list.Refresh(TRUE);
            state.ResumeTiming();
            const QRegion region = view.PaintChanges(&list);
            state.PauseTiming();
            for (int row = 0; row < kRows; ++row)
                painted += region.intersects(QRect(0, 40 + 22 * row, kWidth, 22)) ? 1 : 0;
            state.ResumeTiming();
        }
        state.counters["rows_painted"] = benchmark::Counter(painted, benchmark::Counter::kAvgIterations);
        state.counters["rows"] = list.GetCount();
    }
    SetProcessOps(nullptr);
}
BENCHMARK(LiveRefreshPaint)->Iterations(10)->Unit(benchmark::kMillisecond);

// The 90 bars of one paint: widths of every percentage, as different as after a refresh.
template <class Fill>
void Bars(benchmark::State& state, Fill fill)
{
    model_bench::App();
    CDC dc;
    dc.CreateCompatibleDC(nullptr);
    CBitmap bitmap;
    bitmap.CreateCompatibleBitmap(&dc, kWidth, kHeight);
    dc.SelectObject(&bitmap);
    const int barWidth = kWidth - 218;
    for (auto _ : state)
        for (int row = 0; row < kRows; ++row)
            for (int bar = 0; bar < 2; ++bar) {
                const int top = 40 + 22 * row + 11 * bar;
                const RECT whole{118, top, 118 + barWidth, top + 11};
                RECT filled = whole;
                filled.right = 118 + barWidth * ((row * 2 + bar) % 100 + 1) / 100;
                fill(&dc, filled, whole);
            }
}

void GradientBands(benchmark::State& state)
{
    Bars(state, [](CDC* dc, const RECT& filled, const RECT& whole) {
        DrawGradient(dc, filled, 100, RGB(255, 255, 0), RGB(255, 0, 0), FALSE, whole);
    });
}
BENCHMARK(GradientBands)->Unit(benchmark::kMicrosecond);

void GradientCached(benchmark::State& state)
{
    CGradientCache cache;
    Bars(state, [&cache](CDC* dc, const RECT& filled, const RECT& whole) {
        cache.Draw(dc, filled, 100, RGB(255, 255, 0), RGB(255, 0, 0), FALSE, whole);
    });
}
BENCHMARK(GradientCached)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
