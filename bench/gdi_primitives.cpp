// What the drawing calls of one list paint cost on a 1920 x 1080 back buffer: each benchmark runs
// the calls of one kind that a paint of 45 rows makes (gradient bands, bar frames and texts,
// history lines with the merge operation, labels), so the painter's cost can be read against
// the floor of its primitives.
#include <benchmark/benchmark.h>

#include <QGuiApplication>

#include "platform/DC.h"

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr int kRows = 45;

// A memory context with a back buffer of the full-screen size.
struct BackBuffer {
    BackBuffer()
    {
        dc.CreateCompatibleDC(nullptr);
        bitmap.CreateCompatibleBitmap(&dc, kWidth, kHeight);
        dc.SelectObject(&bitmap);
    }
    CDC dc;
    CBitmap bitmap;
};

QGuiApplication& App()
{
    static int argc = 1;
    static char name[] = "gdi_primitives";
    static char* argv[] = {name, nullptr};
    static QGuiApplication app(argc, argv);
    return app;
}

// Two bars of 100 bands each per row, each band its own brush, as the gradient routine fills.
void GradientBands(benchmark::State& state)
{
    App();
    BackBuffer buffer;
    buffer.dc.SelectStockObject(NULL_PEN);
    const int barWidth = kWidth - 218;
    for (auto _ : state) {
        for (int row = 0; row < kRows; ++row)
            for (int bar = 0; bar < 2; ++bar) {
                const int top = 40 + 22 * row + 11 * bar;
                for (int band = 0; band < 100; ++band) {
                    CBrush brush(RGB(static_cast<BYTE>(band * 2), 255, 0));
                    CBrush* old = buffer.dc.SelectObject(&brush);
                    const int x = 118 + band * barWidth / 100;
                    buffer.dc.Rectangle(x, top, x + barWidth / 100 + 1, top + 11);
                    buffer.dc.SelectObject(old);
                }
            }
    }
    state.SetItemsProcessed(state.iterations() * kRows * 200);
}
BENCHMARK(GradientBands)->Unit(benchmark::kMillisecond);

// The two history lines of every row: 125 points each, merged into what is there.
void HistoryLines(benchmark::State& state)
{
    App();
    BackBuffer buffer;
    CPen green(PS_SOLID, 1, RGB(0, 255, 0));
    CPen red(PS_SOLID, 1, RGB(255, 0, 0));
    buffer.dc.SetROP2(R2_MERGEPEN);
    const int left = kWidth - 100;
    for (auto _ : state) {
        for (int row = 0; row < kRows; ++row) {
            const int bottom = 40 + 22 * row + 22;
            for (CPen* pen : {&green, &red}) {
                buffer.dc.SelectObject(pen);
                buffer.dc.MoveTo(left, bottom - 5);
                for (int k = 1; k < 125; ++k)
                    buffer.dc.LineTo(left + 4 * k * 80 / 500, bottom - (k * 7 + row) % 22);
            }
        }
    }
    state.SetItemsProcessed(state.iterations() * kRows * 250);
}
BENCHMARK(HistoryLines)->Unit(benchmark::kMillisecond);

// Every row's label, cut with an ellipsis, and its two bar texts, centred.
void RowTexts(benchmark::State& state)
{
    App();
    BackBuffer buffer;
    buffer.dc.SetBkMode(TRANSPARENT);
    for (auto _ : state) {
        for (int row = 0; row < kRows; ++row) {
            const int top = 40 + 22 * row;
            RECT label{20, top, 104, top + 22};
            buffer.dc.DrawText("gnome-shell-calendar-server", &label, DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS);
            RECT cpu{118, top, 800, top + 11};
            buffer.dc.DrawText("37%", &cpu, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
            RECT memory{118, top + 11, 400, top + 22};
            buffer.dc.DrawText("12%", &memory, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
        }
    }
    state.SetItemsProcessed(state.iterations() * kRows * 3);
}
BENCHMARK(RowTexts)->Unit(benchmark::kMillisecond);

// The background fill and the copy of the whole buffer to the window.
void FillAndBlit(benchmark::State& state)
{
    App();
    BackBuffer buffer;
    BackBuffer window;
    for (auto _ : state) {
        buffer.dc.FillSolidRect(0, 0, kWidth, kHeight, RGB(0, 0, 0));
        window.dc.BitBlt(0, 0, kWidth, kHeight, &buffer.dc, 0, 0, SRCCOPY);
    }
}
BENCHMARK(FillAndBlit)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
