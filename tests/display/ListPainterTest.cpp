// The painter's whole-view work on its back buffer: background, header, percentage grid, which
// rows it draws and hits, the buffer across size changes, and the outline animation over the
// last picture.

#include <gtest/gtest.h>

#include "settings/Settings.h"
#include "model/ThreadList.h"
#include "platform/ImageList.h"
#include "support/PaintFixture.h"

namespace {

using namespace paint_reference;

// The painter's back colour when the settings hold none, and the colour the tests here expect
// wherever nothing is drawn, except where one sets its own.
constexpr COLORREF kBack = RGB(0, 0, 0);

// Scans one pixel line from the left edge, so a vertical line one pixel wide adds exactly one to
// the result.
int CountInRow(const PaintFixture& f, int y, int width, COLORREF colour)
{
    int count = 0;
    for (int x = 0; x < width; ++x)
        count += f.Pixel(x, y) == colour;
    return count;
}

// A client 735 wide makes the bars 517 pixels wide, so the grid's positions need truncating;
// 304 high leaves room for 11 rows.
TEST(ListPainterTest, GridLinesAndLabelsForAKnownWidth)
{
    PaintFixture f(735, 304, 0);
    const QImage& picture = f.Paint();
    const COLORREF grid = PaintFixture::kGrid;
    // The y of the lowest horizontal line: (304 - 40) / 22 - 1 gives 11 rows, and 40 + 22 * 11 is
    // 282.
    const int bottom = 40 + 22 * 11;

    struct Line {
        int percent;
        // Truncated, not rounded: 5 % gives 25.85 + 116 = 141.85 and so 141, where rounding would
        // give 142.
        int x;  // trunc(percent * 517 / 100 + 116)
    };
    for (const Line line : {Line{0, 116}, Line{5, 141}, Line{10, 167}, Line{50, 374}, Line{95, 607}, Line{100, 633}}) {
        for (int y = 40; y < bottom; ++y)
            ASSERT_EQ(f.Pixel(line.x, y), grid) << line.percent << "% at y " << y;
        // One pixel further down than bottom, because bottom itself still belongs to the last
        // horizontal line.
        EXPECT_EQ(f.Pixel(line.x, bottom + 1), kBack) << line.percent << "%";
    }
    // y 100 lies between the horizontal lines at 84 and 106, so only vertical lines are counted:
    // one for each 5 % from 0 to 100, and the one at 715.
    EXPECT_EQ(CountInRow(f, 100, 735, grid), 22) << "21 percentage lines and the closing line";
    for (int y = 40; y < bottom; ++y)
        ASSERT_EQ(f.Pixel(715, y), grid) << "closing line at y " << y;

    // x 120 lies between the 0 % line at 116 and the 5 % line at 141, so every grid pixel met on
    // the way down belongs to a horizontal line.
    int horizontal = 0;
    for (int y = 40; y < 304; ++y)
        horizontal += f.Pixel(120, y) == grid;
    EXPECT_EQ(horizontal, 12) << "one more horizontal line than rows";
    // y 62 is the second horizontal line, 40 + 22. It starts on the 0 % line and runs up to the
    // closing line, with background on either side.
    EXPECT_EQ(f.Pixel(116, 62), grid);
    EXPECT_EQ(f.Pixel(714, 62), grid);
    EXPECT_EQ(f.Pixel(115, 62), kBack);
    EXPECT_EQ(f.Pixel(716, 62), kBack);

    // Labels every 10 %, centred on trunc(percent * 517 / 100 + 118) and not cut to their
    // 24-pixel band, so "100%" reads whole; 48 pixels around the centre hold all of a label.
    for (int percent = 0; percent <= 100; percent += 10) {
        const int centre = static_cast<int>(percent * 517 / 100.0 + 118);
        // Neighbouring centres are 51 or 52 pixels apart, so a region 48 wide never takes in part
        // of the next label.
        const RECT around{centre - 24, 20, centre + 24, 40};
        // The band from 12 to 36 has its middle at 24, which is where the centre falls in the
        // region cut from the picture. DT_NOCLIP lets a wide label run over both sides of the
        // band.
        const QImage expected = Text(48, 20, kBack, std::to_string(percent) + "%", RECT{12, 0, 36, 20},
                                     DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOCLIP, DefaultFont(), grid);
        EXPECT_EQ(Region(picture, around), expected) << percent << "%";
    }
}

TEST(ListPainterTest, FewerRowsShortenTheGrid)
{
    PaintFixture f(735, 84, 0);  // (84 - 40) / 22 - 1: one row
    f.Paint();
    // The 50 % line, followed over its last pixel inside the row, the row's bottom line and the
    // first pixel below the grid.
    EXPECT_EQ(f.Pixel(374, 61), PaintFixture::kGrid);
    EXPECT_EQ(f.Pixel(374, 62), PaintFixture::kGrid) << "the row's bottom line";
    EXPECT_EQ(f.Pixel(374, 63), kBack);
    // Between two percentage lines only the row's top and bottom lines show. A second row would
    // have put more grid below y 62.
    EXPECT_EQ(f.Pixel(120, 40), PaintFixture::kGrid);
    EXPECT_EQ(f.Pixel(120, 62), PaintFixture::kGrid);
    EXPECT_EQ(f.Pixel(120, 70), kBack);
}

// The header shows the list's icon at its own size and its title, in the list's text colour.
TEST(ListPainterTest, HeaderShowsTheListsIconAndTitle)
{
    PaintFixture f(735, 304, 1);
    CThreadList threads(&f.view, f.machine);
    threads.SetOwner(&f.Row(0));
    // The casts give both elements one type, which the braced list needs to be deduced.
    for (CBaseList* list : {static_cast<CBaseList*>(&f.list), static_cast<CBaseList*>(&threads)}) {
        const QImage& picture = f.view.Paint(list);
        const QImage icon = IconImage(list->GetIcon());
        // Stops here on a missing icon, since the sizes of everything compared next come from it.
        ASSERT_FALSE(icon.isNull());
        // The icon is drawn over the back colour, so pixels it leaves uncovered match the header
        // behind it.
        Canvas expectedIcon(icon.width(), icon.height(), kBack);
        expectedIcon.dc().DrawIcon(0, 0, list->GetIcon());
        EXPECT_EQ(Region(picture, RECT{5, 5, 5 + icon.width(), 5 + icon.height()}), expectedIcon.End())
            << list->GetTitle();

        // Left of the first percentage label, the title is all there is.
        const QImage title = Text(300, 26, kBack, list->GetTitle(), RECT{0, 0, 300, 26}, DT_VCENTER | DT_SINGLELINE,
                                  DefaultFont(), PaintFixture::kText);
        // The region ends at 106 because the 0 % label's band begins there: its centre is 118 and
        // the band reaches 12 pixels to each side.
        EXPECT_EQ(Region(picture, RECT{37, 5, 106, 31}), Region(title, RECT{0, 0, 69, 26})) << list->GetTitle();
        // Above the labels, which start at y 20, and to the right of the title.
        EXPECT_EQ(f.Pixel(400, 10), kBack);
    }
}

TEST(ListPainterTest, EveryPixelIsPaintedInTheBackColourAcrossSizeChanges)
{
    PaintFixture f(640, 480, 3);
    PaintFixture::SetColour(colour_keys::kBack, RGB(0x30, 0x20, 0x10));
    // The painter is told to read the settings again before the new colour is expected of it.
    f.view.painter.LoadColours();
    EXPECT_EQ(f.view.painter.GetBackColour(), RGB(0x30, 0x20, 0x10));
    EXPECT_EQ(f.view.painter.GetGridColour(), PaintFixture::kGrid);
    // Growing and then shrinking makes the buffer follow the view both ways.
    for (const SIZE size : {SIZE{640, 480}, SIZE{900, 700}, SIZE{300, 200}}) {
        f.view.Resize(size.cx, size.cy);
        const QImage& picture = f.Paint();
        // The canvas holds nothing but the unpainted colour, so a difference at every pixel, 60000
        // of them at 300 x 200, means that none was left unpainted.
        EXPECT_EQ(Canvas(size.cx, size.cy, FakePaintedView::kUnpainted).Differences(picture).size(),
                  static_cast<size_t>(size.cx * size.cy))
            << size.cx << " x " << size.cy;
        EXPECT_EQ(f.Pixel(size.cx - 1, size.cy - 1), RGB(0x30, 0x20, 0x10));
        EXPECT_EQ(f.Pixel(size.cx - 20, 50), PaintFixture::kGrid) << "closing line of this width";
    }
}

TEST(ListPainterTest, ColoursDefaultWhenTheSettingsHaveNone)
{
    ModelMachine machine;
    // Nothing is stored and LoadColours is not called, so these are the colours a new view starts
    // with.
    FakePaintedView view(100, 100);
    EXPECT_EQ(view.painter.GetBackColour(), RGB(0, 0, 0));
    EXPECT_EQ(view.painter.GetGridColour(), RGB(0x80, 0x80, 0x80));
}

// A stored back or grid colour that is damaged, or the palette's "Automatic", paints that
// colour's default, as every other colour of the set does.
TEST(ListPainterTest, DamagedAndAutomaticBackAndGridColoursPaintTheirDefaults)
{
    PaintFixture f(735, 304, 0);
    constexpr COLORREF kDefaultGrid = RGB(0x80, 0x80, 0x80);
    // Each value goes into both keys, so one paint checks both defaults.
    for (const char* stored : {"zzzzzzzz", "-1", "FF000000", "12345", "0080808"}) {
        for (const char* key : {colour_keys::kBack, colour_keys::kGrid})
            WriteProfileString(colour_keys::kSection, key, stored);
        f.view.painter.LoadColours();
        f.Paint();
        EXPECT_EQ(f.Pixel(400, 10), kBack) << "back " << stored;
        // The closing line, at a y between two horizontal lines.
        EXPECT_EQ(f.Pixel(735 - 20, 100), kDefaultGrid) << "grid " << stored;
    }
}

// Names are data: an "&" in a row's label or the list's title is drawn, never an underline.
TEST(ListPainterTest, AmpersandsInLabelsAndTitlesShowAsTheyAre)
{
    PaintFixture f(735, 304, std::vector<std::string>{"nobody&method"});
    CThreadList threads(&f.view, f.machine);
    threads.SetOwner(&f.Row(0));
    // The thread list takes its title from its owner's label, which is how the "&" gets into the
    // header.
    ASSERT_EQ(threads.GetTitle(), "nobody&method");
    const UINT label = DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS;
    const QImage literal =
        Text(84, 22, kBack, "nobody&method", RECT{0, 0, 84, 22}, label | DT_NOPREFIX, DefaultFont(), PaintFixture::kText);
    // Shows that the two ways of drawing differ at this size. If they did not, the comparison
    // below would pass with or without DT_NOPREFIX.
    ASSERT_NE(literal, Text(84, 22, kBack, "nobody&method", RECT{0, 0, 84, 22}, label, DefaultFont(), PaintFixture::kText));
    const int y = f.RowTop(0);
    EXPECT_EQ(Region(f.Paint(), RECT{20, y, 104, y + 22}), literal);

    // Laid out in 300 pixels but drawn on a canvas 69 wide, so the title is cut where the compared
    // region ends and not shortened.
    const QImage title = Text(69, 26, kBack, "nobody&method", RECT{0, 0, 300, 26},
                              DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX, DefaultFont(), PaintFixture::kText);
    EXPECT_EQ(Region(f.view.Paint(&threads), RECT{37, 5, 106, 31}), title);
}

// 30 rows, room for 10, scrolled to row 5: rows 5 to 14 are laid out, drawn and hit, no others.
class VisibleRowsTest : public ::testing::Test {
protected:
    VisibleRowsTest() : f(735, 290, 30)
    {
        // Row i gets i + 1 percent of processor time, so every row's bar has a length of its own
        // and a row drawn in the wrong place shows.
        for (int i = 0; i < 30; ++i)
            f.Feed(i, static_cast<DWORD>(i + 1), 0);
        f.view.topRow = 5;
        // One row in view and the first one below it, so that blinking can be compared between the
        // two.
        for (int i : {6, 15})
            f.Row(i).SetAlarm(TRUE);  // a threshold of 0 fires at once
    }
    PaintFixture f;
};

TEST_F(VisibleRowsTest, OnlyVisibleRowsAreDrawn)
{
    // A rectangle that no layout produces, put into the rows just above and just below the visible
    // ones. It survives only if they are not laid out.
    const RECT sentinel{1, 2, 3, 4};
    f.Row(4).m_rcCpu = sentinel;
    f.Row(15).m_rcCpu = sentinel;
    f.Paint();
    const COLORREF shadow = GetSysColor(COLOR_BTNSHADOW);
    for (int position = 5; position < 15; ++position) {
        // Row 5 shows 6 %: 517 * 6 / 100 is 31.02, so its line is at 118 + 31 = 149.
        const int right = 118 + static_cast<int>(517 * (position + 1) / 100.0);  // the bar's right frame line
        // Below where the high-water mark covers the frame.
        EXPECT_EQ(f.Pixel(right, f.RowTop(position) + 8), shadow) << "row " << position;
    }
    // The tenth row's bottom line is at 40 + 22 * 10 = 260, so the empty part starts one pixel
    // below it.
    for (int y = 261; y < 290; ++y)
        for (int x = 0; x < 735; ++x)
            ASSERT_EQ(f.Pixel(x, y), kBack) << x << ", " << y;
    EXPECT_TRUE(EqualRect(&f.Row(4).m_rcCpu, &sentinel)) << "rows out of view are not laid out";
    EXPECT_TRUE(EqualRect(&f.Row(15).m_rcCpu, &sentinel));
    // Painting a row whose alarm has fired flips its phase, so one paint turns it on.
    EXPECT_TRUE(f.Row(6).GetBlinkPhase());
    EXPECT_FALSE(f.Row(15).GetBlinkPhase()) << "a row out of view does not blink";
}

TEST_F(VisibleRowsTest, OnlyVisibleRowsAreHit)
{
    const int top7 = f.RowTop(7);
    EXPECT_EQ(f.list.HitTest(POINT{50, top7 + 5}, 2), &f.Row(7));
    // This and the next check are opposite corners of the left part: x 0 to 117 and the row's 22
    // lines are inside, x 118 is not.
    EXPECT_EQ(f.list.HitTest(POINT{0, top7}, 2), &f.Row(7));
    EXPECT_EQ(f.list.HitTest(POINT{117, top7 + 21}, 2), &f.Row(7));
    EXPECT_EQ(f.list.HitTest(POINT{118, top7 + 5}, 2), nullptr) << "the bars are not the row's left part";
    EXPECT_EQ(f.list.HitTest(POINT{50, 30}, 2), nullptr) << "the header";
    EXPECT_EQ(f.list.HitTest(POINT{50, 265}, 2), nullptr) << "below the last visible row";
    // The label starts at x 20, after the icon, so x 10 hits the row for part 2 but not for part
    // 0.
    EXPECT_EQ(f.list.HitTest(POINT{10, top7 + 5}, 0), nullptr) << "part 0 is the label only";
    EXPECT_EQ(f.list.HitTest(POINT{30, top7 + 5}, 0), &f.Row(7));

    const int top8 = f.RowTop(8);
    EXPECT_EQ(f.list.HitTestBar(POINT{300, top8 + 15}), &f.Row(8)) << "the memory half";
    EXPECT_EQ(f.list.HitTestBar(POINT{300, top8 + 5}), nullptr) << "the processor half";
    // The bars end before 118 + 517 = 635, so 634 is the last x that hits.
    EXPECT_EQ(f.list.HitTestBar(POINT{634, top8 + 15}), &f.Row(8));
    EXPECT_EQ(f.list.HitTestBar(POINT{635, top8 + 15}), nullptr);

    struct Part {
        int part;
        RECT rect;
    };
    // The same bounds as the hits above, with right and bottom exclusive. Parts 1 and 2 share one
    // rectangle.
    for (const Part p : {Part{0, RECT{20, top7, 104, top7 + 22}}, Part{1, RECT{0, top7, 118, top7 + 22}},
                         Part{2, RECT{0, top7, 118, top7 + 22}}}) {
        const RECT rc = f.Row(7).GetRect(p.part);
        EXPECT_TRUE(EqualRect(&rc, &p.rect)) << "part " << p.part;
    }
    const RECT none{};
    // The nearest rows out of view on both sides: they have an empty rectangle, and CalcLayout
    // reports that there is nothing to lay out.
    for (int position : {4, 15}) {
        const RECT rc = f.Row(position).GetRect(2);
        EXPECT_TRUE(EqualRect(&rc, &none)) << "row " << position;
        EXPECT_FALSE(f.Row(position).CalcLayout());
    }
}

TEST(ListPainterTest, OutlineAnimationDrawsOverTheLastPicture)
{
    PaintFixture f(640, 480, 3);
    // AnimateRect takes screen coordinates, so the client's rectangle is moved by its origin.
    const POINT origin = f.view.ClientToScreen(POINT{0, 0});
    const RECT screen{origin.x, origin.y, origin.x + 640, origin.y + 480};
    // Without width or height, so the outline shrinks from the whole view to a point in its
    // middle.
    const RECT centre{origin.x + 320, origin.y + 240, origin.x + 320, origin.y + 240};

    f.view.AnimateRect(screen, centre, 0, FALSE);
    EXPECT_TRUE(f.view.frames.empty()) << "nothing painted yet, nothing to draw on";

    // A copy, because Paint returns a reference and the picture has to be compared after the
    // animation has drawn.
    const QImage painted = f.Paint().copy();
    f.view.AnimateRect(screen, centre, 0, FALSE);
    // 28 steps of two frames each: even indexes show the outline, odd ones the picture with it
    // taken away again.
    ASSERT_EQ(f.view.frames.size(), 2u * 28);
    for (size_t i = 1; i < f.view.frames.size(); i += 2)
        ASSERT_EQ(f.view.frames[i], painted) << "frame " << i << " removed again";
    const QImage& first = f.view.frames[0];
    // The four corners and a point on the top edge. The outline inverts what is under it, and the
    // mask leaves alpha out of the comparison.
    for (const POINT p : {POINT{0, 0}, POINT{639, 0}, POINT{0, 479}, POINT{639, 479}, POINT{320, 0}})
        EXPECT_EQ(first.pixel(p.x, p.y) & 0xFFFFFF, ~painted.pixel(p.x, p.y) & 0xFFFFFF) << p.x << ", " << p.y;
    // The outline is one pixel thick, so the pixel diagonally inside the corner is untouched.
    EXPECT_EQ(first.pixel(1, 1), painted.pixel(1, 1));
    const QImage& second = f.view.frames[2];  // 17 and 9 pixels further in
    EXPECT_EQ(second.pixel(17, 9) & 0xFFFFFF, ~painted.pixel(17, 9) & 0xFFFFFF);
    // The first outline has left no trace where the second one is drawn.
    EXPECT_EQ(second.pixel(0, 0), painted.pixel(0, 0));

    f.Feed(0, 40, 0);
    f.Paint();
    // At 640 wide the bars have 640 - 218 = 422 pixels, and 40 % of that is 168.8, cut to 168.
    EXPECT_EQ(f.Pixel(118 + 168, f.RowTop(0) + 5), GetSysColor(COLOR_BTNSHADOW)) << "painting goes on as before";
}

}  // namespace
