#pragma once
// The list a full paint is measured on: a 1920 x 1080 view showing 45 rows of a hand-fed process
// list, each with both bars, marks and a full history, drawn by the real painter into a window
// image.

#include "support/PaintFixture.h"

namespace paint_bench {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr int kRows = 45;

// 45 rows of varied shares with a full history, the processor alarm set on a few (it fires at the
// first paint and blinks from then on, unless DisarmAlarms comes before).
class PaintedList {
public:
    PaintedList() : m_fixture(kWidth, kHeight, kRows)
    {
        for (int refresh = 0; refresh < 130; ++refresh)
            Refresh(refresh);
        for (int row = 0; row < kRows; row += 9)
            m_fixture.Row(row).SetAlarm(TRUE);
    }
    // New readings for every row: other bar widths than before.
    void Refresh(int refresh)
    {
        for (int row = 0; row < kRows; ++row)
            m_fixture.Feed(row, static_cast<DWORD>((row * 7 + refresh * 3) % 100 + 1),
                          static_cast<DWORD>((row * 5 + refresh) % 60 + 1));
    }
    // A refresh of a quiet machine: the first busy rows get new readings, the others the same
    // small shares as before. After kHistoryPoints of them the quiet rows' graphs are flat.
    void RefreshQuietly(int refresh, int busy)
    {
        for (int row = 0; row < kRows; ++row)
            if (row < busy)
                m_fixture.Feed(row, static_cast<DWORD>((row * 7 + refresh * 3) % 100 + 1),
                              static_cast<DWORD>((row * 5 + refresh) % 60 + 1));
            else
                m_fixture.Feed(row, 1, static_cast<DWORD>(row % 4 + 1));
    }
    static constexpr int kHistoryPoints = 130;
    // The alarms stay set but cannot fire, as on a machine where none has.
    void DisarmAlarms()
    {
        for (int row = 0; row < kRows; row += 9)
            m_fixture.Row(row).SetAlarmThreshold(101);
    }
    void Paint() { m_fixture.Paint(); }
    // What a refresh invalidates, then the paint of it.
    void PaintChanges() { m_fixture.view.PaintChanges(&m_fixture.list); }
    void SetFullGradient(BOOL on) { m_fixture.view.fullGradient = on; }
    int Rows() const { return m_fixture.list.GetCount(); }

private:
    PaintFixture m_fixture;
};

}  // namespace paint_bench
