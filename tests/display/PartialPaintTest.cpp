// Paints of part of the view: what the painter says changed after each kind of change, that the
// window then shows exactly what a paint of the whole view shows, that rows which did not change
// are left alone, and that the layer of background, header and grid follows the colours, the
// size and the list.

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "settings/Settings.h"
#include "model/RowFilter.h"
#include "model/ThreadList.h"
#include "support/PaintFixture.h"

namespace {

using paint_reference::Region;

constexpr int kWidth = 735;
constexpr int kHeight = 304;  // 11 visible rows

// The parts of a visible row: the left part (icon, label, marks), the bars with their frames and
// marks, the graph down to the next row's top line.
QRect LeftPart(int row) { return QRect(0, 40 + 22 * row, 104, 22); }
QRect BarsPart(int row) { return QRect(116, 40 + 22 * row, kWidth - 96 - 116, 22); }
QRect GraphPart(int row) { return QRect(kWidth - 100, 40 + 22 * row, 80, 23); }

QRegion Whole() { return QRegion(0, 0, kWidth, kHeight); }

// Shows the rows whose label has no "1" in it.
class WithoutOnes : public IRowFilter {
public:
    bool Shows(const CListEntry& entry) const override { return entry.Label().find('1') == std::string::npos; }
};

int DifferingPixels(const QImage& a, const QImage& b)
{
    int count = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            count += a.pixel(x, y) != b.pixel(x, y);
    return count;
}

// 14 rows with readings of their own, one selected, one with an alarm that cannot fire, one hung
// and one stale, painted once whole.
class PartialPaintTest : public ::testing::Test {
protected:
    PartialPaintTest() : f(kWidth, kHeight, 14)
    {
        for (int refresh = 0; refresh < 3; ++refresh)
            FeedAll(refresh);
        f.Row(1).Select();
        f.Row(2).SetAlarmThreshold(101);
        f.Row(2).SetAlarm(TRUE);
        f.Row(8).SetHung(TRUE);
        f.Row(9).MarkStale(TRUE);
        f.Paint();
    }

    void FeedAll(int refresh)
    {
        for (int row = 0; row < 14; ++row)
            f.Feed(row, static_cast<DWORD>((row * 13 + refresh * 7) % 90 + 1), static_cast<DWORD>(row % 7 + 1));
    }

    // What a paint of the whole view shows now, in a window of its own. A fired alarm's marker
    // shows the phase the window shows: this paint moves it, as every paint does.
    QImage WholePaint()
    {
        for (int row = 0; row < f.list.GetCount(); ++row)
            if (f.Row(row).IsAlarmFired())
                f.Row(row).SetBlinkPhase(!f.Row(row).GetBlinkPhase());
        Canvas reference(kWidth, kHeight, FakePaintedView::kUnpainted);
        f.view.painter.Draw(&reference.dc(), &f.list);
        return reference.End().copy();
    }

    PaintFixture f;
};

TEST_F(PartialPaintTest, NothingChangedPaintsNothing)
{
    EXPECT_TRUE(f.view.painter.Changes(&f.list).isEmpty());
    f.Feed(10, f.Row(10).GetCpu(), f.Row(10).GetMemory());  // the same shares: only the graph moves
    EXPECT_EQ(f.view.painter.Changes(&f.list), QRegion(GraphPart(10)));
    f.view.PaintChanges(&f.list);
    EXPECT_TRUE(f.view.painter.Changes(&f.list).isEmpty()) << "painted, so shown";
}

// Every kind of change, one after the other, each painted only where the painter says: the
// window is then the paint of the whole view, pixel for pixel.
TEST_F(PartialPaintTest, PaintsOfWhatChangedAddUpToAPaintOfTheWholeView)
{
    const WithoutOnes filter;
    struct Step {
        const char* what;
        std::function<void()> change;
    };
    const std::vector<Step> steps = {
        {"one row's new reading", [&] { f.Feed(3, 77, 40); }},
        {"only a graph moved", [&] { f.Feed(10, f.Row(10).GetCpu(), f.Row(10).GetMemory()); }},
        {"only a label", [&] { f.Row(5).SetLabel("p5 renamed"); }},
        {"a fired alarm", [&] { f.Row(2).SetAlarmThreshold(0); }},
        {"a refresh of every row", [&] { FeedAll(4); }},
        {"bars gone", [&] { f.Feed(4, 0, 0); }},
        {"another row selected", [&] { f.Row(1).Deselect(); f.Row(7).Select(); }},
        {"hung and back", [&] { f.Row(8).SetHung(FALSE); f.Row(5).SetHung(TRUE); }},
        {"stale", [&] { f.Row(6).MarkStale(TRUE); }},
        {"asked to end", [&] { f.Row(7).SetEnding(); }},
        {"a new label", [&] { f.Row(0).SetLabel("a much longer name than fits"); }},
        {"scrolled", [&] { f.view.topRow = 2; }},
        {"scrolled back", [&] { f.view.topRow = 0; }},
        {"high-water marks", [&] { f.list.SetHiWatermark(!f.list.GetHiWatermark()); }},
        {"100% Gradient", [&] { f.view.fullGradient = TRUE; }},
        {"Relative Memory", [&] { f.view.relativeMemory = TRUE; }},
        {"the largest working set grew", [&] { f.FeedWorkingSet(11, 5, 3 * f.Row(11).GetWorkingSet()); }},
        {"rows found", [&] { f.list.SetRowFilter(&filter); }},
        {"find box emptied", [&] { f.list.SetRowFilter(nullptr); }},
        {"bar colours", [&] { f.SetBarColours(colour_keys::kMemoryLo, colour_keys::kMemoryHi, RGB(0, 0, 200), RGB(0, 200, 200)); }},
        {"rows gone", [&] {
             for (int row = 5; row < 14; ++row)
                 f.Row(row).MarkStale(TRUE);
             f.list.ClearStale(nullptr);
         }},
    };
    for (const Step& step : steps) {
        step.change();
        const QRegion painted = f.view.PaintChanges(&f.list);
        EXPECT_FALSE(painted.isEmpty()) << step.what;
        const QImage partial = f.view.window->image().copy();
        const QImage whole = WholePaint();
        ASSERT_EQ(partial, whole) << step.what << ": " << DifferingPixels(partial, whole) << " pixels differ";
    }
}

// A row whose figures change is painted again and is right; a row that did not change is not
// painted at all: what the test wrote over it stays.
TEST_F(PartialPaintTest, OnlyTheRowThatChangedIsPainted)
{
    const QImage before = WholePaint();
    constexpr COLORREF kScribble = RGB(0xFE, 0x01, 0xFE);
    for (int row : {3, 6})
        f.view.window->dc().FillSolidRect(0, 40 + 22 * row + 2, kWidth - 20, 18, kScribble);
    f.Feed(3, 55, 20);
    const QRegion painted = f.view.PaintChanges(&f.list);
    EXPECT_EQ(painted, QRegion(BarsPart(3)) + GraphPart(3)) << "new bars and a graph that moved";

    const QImage whole = WholePaint();
    EXPECT_EQ(Region(f.view.window->image(), RECT{0, 62, kWidth, 62 + 23 * 2}),
              Region(whole, RECT{0, 62, kWidth, 62 + 23 * 2}))
        << "the row and its neighbours' shared lines as a whole paint draws them";
    EXPECT_NE(Region(before, RECT{0, 106, kWidth, 128}), Region(whole, RECT{0, 106, kWidth, 128}));
    EXPECT_EQ(f.Pixel(300, 40 + 22 * 6 + 10), kScribble) << "row 6 did not change and was not painted";
}

// A fired alarm's marker blinks at every paint of its row, and only a paint that shows it moves it.
TEST_F(PartialPaintTest, AFiredAlarmsRowIsPaintedAtEveryRefreshAndBlinks)
{
    f.Row(4).SetAlarmThreshold(1);
    f.Row(4).SetAlarm(TRUE);
    const RECT dot{94, 40 + 22 * 4 + 10, 104, 40 + 22 * 4 + 20};
    std::vector<QImage> dots;
    std::vector<BOOL> phases;
    for (int paint = 0; paint < 3; ++paint) {
        EXPECT_EQ(f.view.PaintChanges(&f.list), QRegion(LeftPart(4))) << "paint " << paint;
        dots.push_back(Region(f.view.window->image(), dot));
        phases.push_back(f.Row(4).GetBlinkPhase());
    }
    EXPECT_NE(phases[0], phases[1]);
    EXPECT_NE(phases[1], phases[2]);
    EXPECT_NE(dots[0], dots[1]);
    EXPECT_EQ(dots[0], dots[2]);

    // A paint of the row's graph alone leaves the phase and the marker as they were.
    f.view.painter.Draw(&f.view.window->dc(), &f.list, QRegion(kWidth - 100, 40 + 22 * 4, 80, 22));
    EXPECT_EQ(f.Row(4).GetBlinkPhase(), phases[2]);
    EXPECT_EQ(Region(f.view.window->image(), dot), dots[2]);
}

// The layer of background, header and grid is drawn again for new colours, a new size and
// another list, and the whole view is then painted with it.
TEST_F(PartialPaintTest, TheLayerFollowsColoursSizeAndList)
{
    constexpr COLORREF kNewGrid = RGB(0x11, 0x99, 0x22);
    constexpr COLORREF kNewBack = RGB(0x22, 0x11, 0x33);
    PaintFixture::SetColour(colour_keys::kGrid, kNewGrid);
    PaintFixture::SetColour(colour_keys::kBack, kNewBack);
    f.view.painter.LoadColours();
    EXPECT_EQ(f.view.painter.Changes(&f.list), Whole());
    f.view.PaintChanges(&f.list);
    EXPECT_EQ(f.Pixel(kWidth - 20, 300 - 50), kNewGrid) << "closing line";
    EXPECT_EQ(f.Pixel(kWidth - 20, 20), kNewBack) << "header";
    EXPECT_EQ(f.view.window->image(), WholePaint());

    f.view.Resize(900, 400);
    EXPECT_EQ(f.view.painter.Changes(&f.list), QRegion(0, 0, 900, 400));
    f.view.PaintChanges(&f.list);
    EXPECT_EQ(f.Pixel(880, 100), kNewGrid) << "closing line of the new width";
    EXPECT_EQ(f.Pixel(kWidth - 20, 100), kNewBack) << "no grid line left of the old width";
    EXPECT_EQ(f.view.window->InkBounds().right, 900);
    for (int y = 0; y < 400; ++y)
        for (int x = 0; x < 900; ++x)
            ASSERT_NE(f.Pixel(x, y), FakePaintedView::kUnpainted) << x << ", " << y;

    CThreadList threads(&f.view, f.machine);
    threads.SetOwner(&f.Row(0));
    EXPECT_EQ(f.view.painter.Changes(&threads), QRegion(0, 0, 900, 400)) << "another list, another header";
    f.view.PaintChanges(&threads);
    EXPECT_TRUE(f.view.painter.Changes(&threads).isEmpty());
    threads.SetOwner(&f.Row(1));
    EXPECT_EQ(f.view.painter.Changes(&threads), QRegion(0, 0, 900, 400)) << "the title is the process's label";
}

// After an outline animation the screen shows the animation's last picture, so the next paint
// is of the whole view.
TEST_F(PartialPaintTest, AnAnimationIsFollowedByAPaintOfTheWholeView)
{
    const POINT origin = f.view.ClientToScreen(POINT{0, 0});
    f.view.AnimateRect(RECT{origin.x, origin.y, origin.x + kWidth, origin.y + kHeight},
                       RECT{origin.x + 300, origin.y + 150, origin.x + 300, origin.y + 150}, 0, FALSE);
    ASSERT_FALSE(f.view.frames.empty());
    EXPECT_EQ(f.view.painter.Changes(&f.list), Whole());
}

}  // namespace
