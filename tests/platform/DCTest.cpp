/*
 * Draws through CDC onto small in-memory canvases and then checks individual pixels, blocks of one
 * colour and the bounds of everything that differs from the ground. The rectangles are half-open,
 * so a right or bottom edge names the first pixel outside. Pens, raster operations, saved state,
 * 3-D frames, focus rectangles and block copies are each pinned to exact coordinates. Tests that
 * need system colours go through a fixture that swaps the application palette and puts it back
 * afterwards. Objects selected into a context are locals declared after the canvas, so they are
 * destroyed before it while still selected.
 */
#include <QGuiApplication>
#include <QPalette>
#include <gtest/gtest.h>

#include "support/Canvas.h"

namespace {

constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kGreen = RGB(0, 255, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);
// Each channel is 255 minus that of the ground, so 0xDF, 0xBF, 0x9F goes with a ground of 0x20,
// 0x40, 0x60. The three channels differ, so swapped channels would show as well. This has to
// change together with the default ground of Canvas.
constexpr COLORREF kInverse = RGB(0xDF, 0xBF, 0x9F);  // the canvas ground inverted

TEST(DCRectangleTest, OutlineLiesOnTheOuterPixelsAndTheBrushFillsInside)
{
    Canvas canvas(20, 20);
    CPen pen(PS_SOLID, 1, kRed);
    CBrush brush(kBlue);
    CDC& dc = canvas.dc();
    dc.SelectObject(&pen);
    dc.SelectObject(&brush);
    ASSERT_TRUE(dc.Rectangle(2, 3, 10, 12));
    // Right and bottom are exclusive: for (2, 3, 10, 12) the last outline column is x = 9 and the
    // last row is y = 11.
    for (POINT corner : {POINT{2, 3}, POINT{9, 3}, POINT{2, 11}, POINT{9, 11}})
        EXPECT_EQ(canvas.Pixel(corner.x, corner.y), kRed) << corner.x << "," << corner.y;
    // The one-pixel outline leaves x 3..8 and y 4..10 for the brush, which is 3, 4, 9, 11 in
    // half-open form.
    EXPECT_TRUE(canvas.AllOf(RECT{3, 4, 9, 11}, kBlue));
    EXPECT_EQ(canvas.InkBounds().right, 10);
    EXPECT_EQ(canvas.InkBounds().bottom, 12);
    EXPECT_EQ(canvas.InkBounds().left, 2);
    EXPECT_EQ(canvas.InkBounds().top, 3);
}

TEST(DCRectangleTest, NullPenFillsOnePixelLessEachWay)
{
    Canvas canvas(20, 20);
    CBrush brush(kGreen);
    CDC& dc = canvas.dc();
    dc.SelectStockObject(NULL_PEN);
    dc.SelectObject(&brush);
    // The gradient bands rely on this: (x, top, xe + 1, bottom) fills x..xe and top..bottom-2.
    dc.Rectangle(4, 5, 9, 16);
    // With a one-pixel pen, (4, 5, 9, 16) would reach x = 8 and y = 15. Without a pen the fill
    // stops one short of that, at x = 7 and y = 14.
    EXPECT_TRUE(canvas.AllOf(RECT{4, 5, 8, 15}, kGreen));
    const RECT ink = canvas.InkBounds();
    EXPECT_EQ(ink.right, 8);
    EXPECT_EQ(ink.bottom, 15);
}

TEST(DCRectangleTest, NullBrushLeavesTheInsideAndWidePensCentreOnTheOutline)
{
    Canvas canvas(30, 30);
    CPen wide(PS_SOLID, 3, kRed);
    CDC& dc = canvas.dc();
    dc.SelectObject(&wide);
    dc.SelectStockObject(NULL_BRUSH);
    dc.Rectangle(5, 5, 20, 20);
    // The outline runs along x and y = 5 and 19. A pen three wide adds one pixel on either side,
    // giving bands over 4..6 and 18..20 and leaving 7..17 untouched.
    EXPECT_TRUE(canvas.AllOf(RECT{4, 4, 21, 7}, kRed)) << "top band over rows 4..6";
    EXPECT_TRUE(canvas.AllOf(RECT{4, 18, 21, 21}, kRed)) << "bottom band over rows 18..20";
    EXPECT_TRUE(canvas.AllOf(RECT{7, 7, 18, 18}, canvas.ground()));
    // Columns 3 and 21 are the first ones outside the left and right bands.
    EXPECT_TRUE(canvas.IsGround(3, 10));
    EXPECT_TRUE(canvas.IsGround(21, 10));
}

TEST(DCRasterOpTest, NotInvertsEachOutlinePixelOnceSoTwiceRestores)
{
    Canvas canvas(40, 40);
    CDC& dc = canvas.dc();
    // The deep copy keeps later drawing from changing the reference picture.
    const QImage before = canvas.image().copy();
    // SetROP2 returns the mode it replaces, which also shows that a new context starts with
    // R2_COPYPEN.
    EXPECT_EQ(dc.SetROP2(R2_NOT), R2_COPYPEN);
    dc.SelectStockObject(NULL_BRUSH);
    dc.Rectangle(5, 6, 30, 25);
    // The corners are the critical pixels: if two sides both drew a corner, it would be inverted
    // twice and look like plain ground.
    EXPECT_EQ(canvas.Pixel(5, 6), kInverse);
    EXPECT_EQ(canvas.Pixel(29, 24), kInverse);
    EXPECT_EQ(canvas.Pixel(29, 6), kInverse);
    EXPECT_TRUE(canvas.IsGround(10, 10));
    EXPECT_TRUE(canvas.IsGround(30, 24));
    dc.Rectangle(5, 6, 30, 25);
    // A polyline draws each joint once, so inverting it twice also restores every pixel.
    for (int pass = 0; pass < 2; ++pass) {
        // Each pass needs its own MoveTo, because the pass before leaves the position at (38, 2).
        // LineTo leaves out its end point, so the joint (20, 30) is drawn by the second segment
        // alone.
        dc.MoveTo(2, 35);
        dc.LineTo(20, 30);
        dc.LineTo(38, 38);
        dc.LineTo(38, 2);
    }
    EXPECT_TRUE(canvas.Differences(before).empty());
}

TEST(DCRasterOpTest, MergePenOrsThePenIntoThePixels)
{
    // A black ground makes the OR easy to read: merging a pen colour with zero gives the pen
    // colour itself.
    Canvas canvas(20, 4, RGB(0, 0, 0));
    CDC& dc = canvas.dc();
    CPen red(PS_SOLID, 1, kRed);
    CPen green(PS_SOLID, 1, kGreen);
    dc.SelectObject(&red);
    dc.MoveTo(0, 1);
    // Red covers x 0..9 and green x 5..14, so pixel 2 is red only, pixel 7 is in the overlap and
    // pixel 12 is green only.
    dc.LineTo(10, 1);
    EXPECT_EQ(dc.SetROP2(R2_MERGEPEN), R2_COPYPEN);
    dc.SelectObject(&green);
    dc.MoveTo(5, 1);
    dc.LineTo(15, 1);
    EXPECT_EQ(canvas.Pixel(2, 1), kRed);
    EXPECT_EQ(canvas.Pixel(7, 1), RGB(255, 255, 0)) << "green over red merges to yellow";
    EXPECT_EQ(canvas.Pixel(12, 1), kGreen);
    EXPECT_EQ(dc.GetROP2(), R2_MERGEPEN);
    // A refused mode returns 0 and must leave the current one in force, which the next line
    // confirms.
    EXPECT_EQ(dc.SetROP2(99), 0) << "unknown modes are refused";
    EXPECT_EQ(dc.GetROP2(), R2_MERGEPEN);
}

TEST(DCRasterOpTest, FillsIgnoreTheRasterOperation)
{
    Canvas canvas(10, 10);
    CDC& dc = canvas.dc();
    // If the fills obeyed R2_NOT, they would leave the inverted ground instead of green and blue.
    dc.SetROP2(R2_NOT);
    dc.FillSolidRect(1, 1, 3, 3, kGreen);
    CBrush blue(kBlue);
    const RECT rc{5, 5, 8, 8};
    dc.FillRect(&rc, &blue);
    EXPECT_TRUE(canvas.AllOf(RECT{1, 1, 4, 4}, kGreen));
    EXPECT_TRUE(canvas.AllOf(rc, kBlue));
    // The area is already blue here, so a hollow brush that painted would show up as a change of
    // colour.
    dc.FillRect(&rc, static_cast<CBrush*>(CGdiObject::FromStock(NULL_BRUSH)));
    EXPECT_TRUE(canvas.AllOf(rc, kBlue)) << "a hollow brush fills nothing";
}

TEST(DCLineTest, LinesStopBeforeTheirEndPoint)
{
    // One line with pixels that must be drawn and the end point that must not be. The cases run
    // right, left, down and diagonally, because the omitted pixel depends on the direction and is
    // not always the right or bottom one.
    struct Case {
        POINT from, to;
        std::vector<POINT> drawn;
        POINT notDrawn;
    };
    const Case cases[] = {
        {{2, 5}, {8, 5}, {{2, 5}, {7, 5}}, {8, 5}},
        {{8, 6}, {2, 6}, {{8, 6}, {3, 6}}, {2, 6}},
        {{4, 1}, {4, 9}, {{4, 1}, {4, 8}}, {4, 9}},
        {{0, 0}, {4, 4}, {{0, 0}, {1, 1}, {2, 2}, {3, 3}}, {4, 4}},
    };
    for (const Case& c : cases) {
        // A new canvas for each case keeps the pixels of one line from being taken for those of
        // another.
        Canvas canvas(12, 12);
        CPen pen(PS_SOLID, 1, kRed);
        canvas.dc().SelectObject(&pen);
        canvas.dc().MoveTo(c.from.x, c.from.y);
        canvas.dc().LineTo(c.to.x, c.to.y);
        for (POINT p : c.drawn)
            EXPECT_EQ(canvas.Pixel(p.x, p.y), kRed) << p.x << "," << p.y;
        EXPECT_TRUE(canvas.IsGround(c.notDrawn.x, c.notDrawn.y));
    }
}

TEST(DCLineTest, CurrentPositionFollowsAndNullPenOnlyMoves)
{
    Canvas canvas(12, 12);
    CDC& dc = canvas.dc();
    CPen pen(PS_SOLID, 1, kRed);
    // MoveTo returns the position it replaces, and a new context starts at (0, 0).
    const POINT start = dc.MoveTo(3, 3);
    EXPECT_EQ(start.x, 0);
    EXPECT_EQ(start.y, 0);
    dc.SelectStockObject(NULL_PEN);
    dc.LineTo(3, 8);
    // A canvas without any ink reports a right bound of 0, which serves as the test for "empty".
    EXPECT_TRUE(canvas.InkBounds().right == 0) << "nothing drawn";
    dc.SelectObject(&pen);
    dc.LineTo(9, 8);
    EXPECT_EQ(canvas.Pixel(3, 8), kRed) << "the line starts where the null pen moved to";
    // The position ends up on the end point (9, 8) although that pixel itself was not drawn.
    const POINT last = dc.MoveTo(0, 0);
    EXPECT_EQ(last.x, 9);
    EXPECT_EQ(last.y, 8);
}

TEST(DCLineTest, WidePenDrawsACentredBand)
{
    Canvas canvas(30, 30);
    CPen mark(PS_SOLID, 3, kGreen);
    canvas.dc().SelectObject(&mark);
    canvas.dc().MoveTo(10, 4);
    canvas.dc().LineTo(10, 14);
    // Three pixels centred on x = 10 cover 9..11. The ends are flat: the band begins at y = 4 and
    // stops before y = 14, with no extra length from the pen's width.
    EXPECT_TRUE(canvas.AllOf(RECT{9, 4, 12, 14}, kGreen));
    const RECT ink = canvas.InkBounds();
    EXPECT_EQ(ink.left, 9);
    EXPECT_EQ(ink.right, 12);
    EXPECT_EQ(ink.top, 4);
    EXPECT_EQ(ink.bottom, 14);
}

TEST(DCStateTest, SelectionsHandBackThePreviousObjectAndSaveRestores)
{
    Canvas canvas(10, 10);
    CDC& dc = canvas.dc();
    CPen red(PS_SOLID, 1, kRed);
    CPen* first = dc.SelectObject(&red);
    // The first selection hands back the pen a new context begins with, the stock black one.
    EXPECT_EQ(first, CGdiObject::FromStock(BLACK_PEN));
    CPen unmade;
    EXPECT_EQ(dc.SelectObject(&unmade), nullptr) << "an object never created is not selected";
    // Getting the red pen back here also proves that the refused selection before it changed
    // nothing.
    EXPECT_EQ(dc.SelectStockObject(NULL_PEN), &red);
    // Through the base class pointer the context still has to replace its pen and hand back the
    // previous pen.
    EXPECT_EQ(dc.SelectObject(static_cast<CGdiObject*>(&red)), CGdiObject::FromStock(NULL_PEN));

    // Levels count from 1. The state saved here is the red pen, R2_COPYPEN, text colour 0 and
    // OPAQUE, which the checks after the restore look for.
    const int level = dc.SaveDC();
    EXPECT_EQ(level, 1);
    dc.SetROP2(R2_NOT);
    dc.SetTextColor(kBlue);
    dc.SetBkMode(TRANSPARENT);
    dc.SelectStockObject(NULL_PEN);
    // This makes level 2 the highest one, so asking for level 3 below must fail and leave both
    // saves in place.
    dc.SaveDC();
    dc.SetROP2(R2_MERGEPEN);
    EXPECT_FALSE(dc.RestoreDC(3));
    // Restoring level 1 skips over level 2 and drops it too, so the stack is empty afterwards.
    EXPECT_TRUE(dc.RestoreDC(level));
    EXPECT_EQ(dc.GetROP2(), R2_COPYPEN);
    EXPECT_EQ(dc.GetTextColor(), 0u);
    EXPECT_EQ(dc.GetBkMode(), OPAQUE);
    EXPECT_EQ(dc.SelectStockObject(NULL_PEN), &red);
    // A negative argument counts back from the latest save, so -1 has nothing left to restore.
    EXPECT_FALSE(dc.RestoreDC(-1)) << "the later save went with the earlier one";
}

TEST(DCStateTest, DeletingASelectedPenKeepsTheContextDrawing)
{
    Canvas canvas(10, 10);
    CDC& dc = canvas.dc();
    {
        // The inner scope destroys the pen while it is selected. The lines drawn afterwards must
        // still come out red, so the context may not depend on the CPen object staying alive.
        CPen red(PS_SOLID, 1, kRed);
        dc.SelectObject(&red);
    }
    dc.MoveTo(0, 0);
    dc.LineTo(5, 0);
    EXPECT_EQ(canvas.Pixel(2, 0), kRed);
}

TEST(DCFrameTest, Draw3dRectGivesTheFarCornersToTheBottomRightColour)
{
    Canvas canvas(20, 20);
    const RECT rc{3, 4, 13, 10};
    // The first colour is for the top and left sides, the second for the bottom and right. With
    // right = 13 and bottom = 10 the far sides are x = 12 and y = 9, so the top side ends at x =
    // 11 and the left side at y = 8.
    canvas.dc().Draw3dRect(&rc, kGreen, kRed);
    EXPECT_EQ(canvas.Pixel(3, 4), kGreen);
    EXPECT_EQ(canvas.Pixel(11, 4), kGreen);
    EXPECT_EQ(canvas.Pixel(12, 4), kRed) << "top-right corner";
    EXPECT_EQ(canvas.Pixel(3, 8), kGreen);
    EXPECT_EQ(canvas.Pixel(3, 9), kRed) << "bottom-left corner";
    EXPECT_EQ(canvas.Pixel(12, 9), kRed);
    EXPECT_TRUE(canvas.AllOf(RECT{4, 5, 12, 9}, canvas.ground()));
    const RECT ink = canvas.InkBounds();
    EXPECT_TRUE(EqualRect(&ink, &rc));
}

// A palette with a colour of its own for each role the 3-D frames use.
class PaletteFixture : public ::testing::Test {
protected:
    // All six values differ, so a frame drawn with the wrong role gives a wrong pixel instead of
    // passing by chance.
    static constexpr COLORREF kFace = RGB(200, 200, 200);
    static constexpr COLORREF kText = RGB(1, 1, 1);
    static constexpr COLORREF kShadow = RGB(100, 100, 100);
    static constexpr COLORREF kDarkShadow = RGB(30, 30, 30);
    static constexpr COLORREF kLight = RGB(220, 220, 220);
    static constexpr COLORREF kHighlight = RGB(250, 250, 250);

    void SetUp() override
    {
        // The palette belongs to the whole application, so it has to be saved before the change or
        // later tests would run with these colours.
        m_saved = QGuiApplication::palette();
        QPalette palette = m_saved;
        // QPalette::All sets the active, inactive and disabled groups alike, so the expected
        // colours do not depend on the group that is read.
        palette.setColor(QPalette::All, QPalette::Button, ToQColor(kFace));
        palette.setColor(QPalette::All, QPalette::ButtonText, ToQColor(kText));
        palette.setColor(QPalette::All, QPalette::Dark, ToQColor(kShadow));
        palette.setColor(QPalette::All, QPalette::Shadow, ToQColor(kDarkShadow));
        palette.setColor(QPalette::All, QPalette::Midlight, ToQColor(kLight));
        palette.setColor(QPalette::All, QPalette::Light, ToQColor(kHighlight));
        QGuiApplication::setPalette(palette);
    }
    // GoogleTest also runs this after a failed ASSERT in the test body, so the old palette comes
    // back in that case too.
    void TearDown() override { QGuiApplication::setPalette(m_saved); }

    QPalette m_saved;
};

TEST_F(PaletteFixture, DrawEdgeLaysItsBordersFromTheOutsideIn)
{
    // The expected colours of one edge style. Without an inner border the last two colours are
    // unused, and the pixel inside the outer border must be ground.
    struct Case {
        UINT edge;
        COLORREF outerTopLeft, outerBottomRight;
        bool hasInner;
        COLORREF innerTopLeft, innerBottomRight;
    };
    const Case cases[] = {
        {EDGE_SUNKEN, kShadow, kHighlight, true, kDarkShadow, kLight},
        {EDGE_RAISED, kLight, kDarkShadow, true, kHighlight, kShadow},
        {BDR_RAISEDINNER, kHighlight, kShadow, false, 0, 0},
        {BDR_SUNKENOUTER, kShadow, kHighlight, false, 0, 0},
    };
    for (const Case& c : cases) {
        Canvas canvas(20, 20);
        // For this rectangle the outer border has its corners at (2, 2) and (13, 11), the inner
        // one at (3, 3) and (12, 10). Pixel (4, 4) is then the first inside, and BF_RECT alone
        // does not fill it.
        RECT rc{2, 2, 14, 12};
        ASSERT_TRUE(canvas.dc().DrawEdge(&rc, c.edge, BF_RECT));
        EXPECT_EQ(canvas.Pixel(2, 2), c.outerTopLeft) << c.edge;
        EXPECT_EQ(canvas.Pixel(13, 11), c.outerBottomRight) << c.edge;
        if (c.hasInner) {
            EXPECT_EQ(canvas.Pixel(3, 3), c.innerTopLeft) << c.edge;
            EXPECT_EQ(canvas.Pixel(12, 10), c.innerBottomRight) << c.edge;
            EXPECT_TRUE(canvas.IsGround(4, 4));
        } else {
            EXPECT_TRUE(canvas.IsGround(3, 3)) << c.edge;
        }
        // Only BF_ADJUST would shrink the rectangle to the area inside the edge, and it is not
        // passed here.
        const RECT original{2, 2, 14, 12};
        EXPECT_TRUE(EqualRect(&rc, &original)) << "the rectangle is left as it was";
    }
}

TEST_F(PaletteFixture, DrawFrameControlDrawsTheDownArrowButton)
{
    RECT rc{0, 0, 16, 16};
    // Scans row by row from the top, so the first match is the leftmost pixel of the highest row
    // in that colour, or (-1, -1) if there is none. It works only for a colour that the frame
    // around the arrow does not use.
    auto arrowTop = [](const Canvas& canvas, COLORREF colour) {
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x)
                if (canvas.Pixel(x, y) == colour)
                    return POINT{x, y};
        return POINT{-1, -1};
    };
    Canvas normal(16, 16);
    ASSERT_TRUE(normal.dc().DrawFrameControl(&rc, DFC_SCROLL, DFCS_SCROLLDOWN));
    EXPECT_EQ(normal.Pixel(3, 3), kFace);
    EXPECT_EQ(normal.Pixel(0, 0), kLight) << "raised edge";
    const POINT top = arrowTop(normal, kText);
    ASSERT_GE(top.x, 0);
    // The arrow points down: its widest row is its first, its tip one pixel wide below.
    EXPECT_EQ(normal.Pixel(top.x + 6, top.y), kText);
    // The first row runs from top.x to top.x + 6, so the tip lies under its middle, three rows
    // down. The face colour to its left shows that the tip is narrow.
    EXPECT_EQ(normal.Pixel(top.x + 3, top.y + 3), kText);
    EXPECT_EQ(normal.Pixel(top.x + 2, top.y + 3), kFace);

    Canvas pushed(16, 16);
    ASSERT_TRUE(pushed.dc().DrawFrameControl(&rc, DFC_SCROLL, DFCS_SCROLLDOWN | DFCS_PUSHED));
    // A pushed button moves its arrow one pixel right and down.
    const POINT pushedTop = arrowTop(pushed, kText);
    EXPECT_EQ(pushedTop.x, top.x + 1);
    EXPECT_EQ(pushedTop.y, top.y + 1);
    EXPECT_EQ(pushed.Pixel(0, 0), kShadow) << "flat pushed frame";

    Canvas inactive(16, 16);
    ASSERT_TRUE(inactive.dc().DrawFrameControl(&rc, DFC_SCROLL, DFCS_SCROLLDOWN | DFCS_INACTIVE));
    EXPECT_EQ(arrowTop(inactive, kText).x, -1) << "no text-coloured arrow";
    EXPECT_EQ(inactive.Pixel(top.x, top.y), kShadow);
    // The highlight copy is offset by (1, 1), so its first row ends at top.x + 7, one column
    // beyond the shadow-coloured arrow, where nothing covers it.
    EXPECT_EQ(inactive.Pixel(top.x + 7, top.y + 1), kHighlight) << "embossed shadow one pixel lower right";

    Canvas other(16, 16);
    // Another control type, or a scroll button without DFCS_SCROLLDOWN, is refused, and a refusal
    // must not draw anything.
    EXPECT_FALSE(other.dc().DrawFrameControl(&rc, 1, 0));
    EXPECT_FALSE(other.dc().DrawFrameControl(&rc, DFC_SCROLL, 0));
    EXPECT_TRUE(other.InkBounds().right == 0);
}

TEST(DCFrameTest, FocusRectInvertsEverySecondOutlinePixelAndUndoesItself)
{
    Canvas canvas(20, 20);
    const QImage before = canvas.image().copy();
    const RECT rc{2, 3, 12, 9};
    canvas.dc().DrawFocusRect(&rc);
    // The inverted outline pixels are those with an even x + y: (3, 3), (5, 3), (2, 4), (10, 8)
    // and (11, 7) qualify, while (2, 3) and (4, 3) do not. The pattern thus depends on position,
    // not on where a side starts.
    EXPECT_EQ(canvas.Pixel(3, 3), kInverse);
    EXPECT_TRUE(canvas.IsGround(2, 3));
    EXPECT_EQ(canvas.Pixel(5, 3), kInverse);
    EXPECT_TRUE(canvas.IsGround(4, 3));
    EXPECT_EQ(canvas.Pixel(2, 4), kInverse);
    EXPECT_EQ(canvas.Pixel(10, 8), kInverse) << "bottom row";
    EXPECT_EQ(canvas.Pixel(11, 7), kInverse) << "right column";
    EXPECT_TRUE(canvas.IsGround(5, 5)) << "inside untouched";
    const RECT ink = canvas.InkBounds();
    EXPECT_TRUE(ink.left >= 2 && ink.right <= 12 && ink.top >= 3 && ink.bottom <= 9);
    // The same pixels are inverted again, so a second call with an unchanged rectangle erases the
    // first.
    canvas.dc().DrawFocusRect(&rc);
    EXPECT_TRUE(canvas.Differences(before).empty());
}

TEST(DCBlitTest, BitBltCopiesABlockAndStretchBltScalesByNearestPixel)
{
    Canvas source(8, 8, RGB(0, 0, 0));
    // FillSolidRect takes a width and height, so red covers x 2..3 and green x 4..5, both in rows
    // 2..3.
    source.dc().FillSolidRect(2, 2, 2, 2, kRed);
    source.dc().FillSolidRect(4, 2, 2, 2, kGreen);
    Canvas target(20, 20);
    ASSERT_TRUE(target.dc().BitBlt(10, 10, 4, 2, &source.dc(), 2, 2, SRCCOPY));
    EXPECT_TRUE(target.AllOf(RECT{10, 10, 12, 12}, kRed));
    EXPECT_TRUE(target.AllOf(RECT{12, 10, 14, 12}, kGreen));
    const RECT ink = target.InkBounds();
    const RECT expected{10, 10, 14, 12};
    EXPECT_TRUE(EqualRect(&ink, &expected));

    // Going from 4x2 to 8x4 turns each source pixel into a 2x2 block. Red must end sharply at x =
    // 3 and green begin at x = 4; a smoothing filter would mix the two at the seam.
    ASSERT_TRUE(target.dc().StretchBlt(0, 0, 8, 4, &source.dc(), 2, 2, 4, 2, SRCCOPY));
    EXPECT_TRUE(target.AllOf(RECT{0, 0, 4, 4}, kRed));
    EXPECT_TRUE(target.AllOf(RECT{4, 0, 8, 4}, kGreen));

    EXPECT_FALSE(target.dc().BitBlt(0, 0, 2, 2, &source.dc(), 0, 0, 0x00660046)) << "only SRCCOPY";
    // A context with no image behind it cannot be a source, so the copy must fail.
    CDC nothing;
    EXPECT_FALSE(target.dc().BitBlt(0, 0, 2, 2, &nothing, 0, 0, SRCCOPY));
}

TEST(DCBlitTest, BlockMovedWithinOneImageReadsTheSourceFirst)
{
    Canvas canvas(10, 3, RGB(0, 0, 0));
    CDC& dc = canvas.dc();
    // Each pixel gets its own red value, 0, 10, 20 up to 50, so every copied pixel can be traced
    // to its source.
    for (int x = 0; x < 6; ++x)
        dc.FillSolidRect(x, 0, 1, 1, RGB(static_cast<BYTE>(10 * x), 0, 0));
    // Source x 0..5 and target x 2..7 overlap. Copying pixel by pixel from the left would
    // overwrite x = 2 with 0 before reading it, giving 0, 10, 0, 10 instead of 0, 10, 20, 30.
    ASSERT_TRUE(dc.BitBlt(2, 0, 6, 1, &dc, 0, 0, SRCCOPY));
    for (int x = 0; x < 6; ++x)
        EXPECT_EQ(canvas.Pixel(x + 2, 0), RGB(static_cast<BYTE>(10 * x), 0, 0)) << x;
}

}  // namespace
