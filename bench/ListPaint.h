#pragma once
// The list a full paint is measured on: a 1920 x 1080 view showing 45 rows of a hand-fed process
// list, each with both bars, marks and a full history, drawn by the real painter into a window
// image.

#include "support/PaintFixture.h"

namespace paint_bench {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr int kRows = 45;

// 45 rows of varied shares with a full history, the processor alarm set on a few.
class PaintedList {
public:
    PaintedList() : fixture_(kWidth, kHeight, kRows)
    {
        for (int refresh = 0; refresh < 130; ++refresh)
            Refresh(refresh);
        for (int row = 0; row < kRows; row += 9)
            fixture_.Row(row).SetAlarm(TRUE);
    }
    // New readings for every row: other bar widths than before.
    void Refresh(int refresh)
    {
        for (int row = 0; row < kRows; ++row)
            fixture_.Feed(row, static_cast<DWORD>((row * 7 + refresh * 3) % 100 + 1),
                          static_cast<DWORD>((row * 5 + refresh) % 60 + 1));
    }
    void Paint() { fixture_.Paint(); }
    void SetFullGradient(BOOL on) { fixture_.view.fullGradient = on; }
    int Rows() const { return fixture_.list.GetCount(); }

private:
    PaintFixture fixture_;
};

}  // namespace paint_bench
