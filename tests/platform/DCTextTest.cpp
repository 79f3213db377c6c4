/*
 * Checks DrawText and GetTextExtent by drawing white text on black canvases. Where the glyph
 * shapes depend on the installed font, a test draws a second canvas with text that should look the
 * same and compares the pixels, or derives its limits from the font's own metrics. The fixture
 * owns the font, and each canvas has to go through Prepare before drawing, because font, colour
 * and background mode belong to its context.
 */
#include <QFontMetrics>
#include <gtest/gtest.h>

#include "support/Canvas.h"

namespace {

constexpr COLORREF kInk = RGB(255, 255, 255);
constexpr COLORREF kBlack = RGB(0, 0, 0);

// Text drawn in white on black in a font large enough to have fully covered pixels.
class DCTextTest : public ::testing::Test {
protected:
    DCTextTest()
    {
        LOGFONT lf;
        // A negative height asks for a character height of 20 pixels, not a line height including
        // internal leading.
        lf.lfHeight = -20;
        m_font.CreateFontIndirect(&lf);
    }

    void Prepare(Canvas& canvas)
    {
        canvas.dc().SelectObject(&m_font);
        canvas.dc().SetTextColor(kInk);
        // Without this the text box would be filled as well, and the ink bounds would measure the
        // box instead of the glyphs.
        canvas.dc().SetBkMode(TRANSPARENT);
    }

    // Measures the very font that is drawn with, so the expected values hold for whichever font
    // the system supplies.
    QFontMetrics Metrics() const { return QFontMetrics(m_font.GetQFont()); }

    CFont m_font;
};

TEST_F(DCTextTest, CentredTextSitsInTheMiddleOfItsRectangle)
{
    Canvas canvas(200, 60, kBlack);
    Prepare(canvas);
    RECT rc{20, 10, 180, 50};
    const int height = canvas.dc().DrawText("HOH", &rc, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    EXPECT_EQ(height, Metrics().height());
    const RECT ink = canvas.InkBounds();
    const int leftGap = ink.left - rc.left;
    const int rightGap = rc.right - ink.right;
    // The advance width is centred, not the ink, so the side bearings of the letters and an odd
    // remainder may shift the gaps slightly.
    EXPECT_LE(std::abs(leftGap - rightGap), 3) << leftGap << " vs " << rightGap;
    // The line box (not the glyphs) is centred: its top is (40 - height) / 2 below the top.
    const int lineTop = rc.top + (rc.bottom - rc.top - Metrics().height()) / 2;
    EXPECT_GE(ink.top, lineTop);
    // These letters have no descenders, so the ink ends at the baseline, with one pixel of
    // tolerance.
    EXPECT_LE(ink.bottom, lineTop + Metrics().ascent() + 1);
    // Antialiased edges are only partly white, so one fully white pixel anywhere is enough to
    // prove the text colour.
    bool solid = false;
    for (int y = ink.top; y < ink.bottom && !solid; ++y)
        for (int x = ink.left; x < ink.right && !solid; ++x)
            solid = canvas.Pixel(x, y) == kInk;
    EXPECT_TRUE(solid) << "stems are drawn in the text colour";
}

TEST_F(DCTextTest, LeftAlignedTextStartsAtTheLeftEdgeAndIsClipped)
{
    Canvas canvas(200, 40, kBlack);
    Prepare(canvas);
    RECT rc{30, 5, 70, 35};
    canvas.dc().DrawText("HHHHHHHHHHHHHHHH", &rc, DT_VCENTER | DT_SINGLELINE);
    const RECT ink = canvas.InkBounds();
    EXPECT_GE(ink.left, 30);
    // The allowance of three pixels is for the blank space to the left of the H.
    EXPECT_LE(ink.left, 33);
    EXPECT_EQ(ink.right, 70) << "cut at the right edge";

    Canvas unclipped(200, 40, kBlack);
    Prepare(unclipped);
    unclipped.dc().DrawText("HHHHHHHHHHHHHHHH", &rc, DT_VCENTER | DT_SINGLELINE | DT_NOCLIP);
    EXPECT_GT(unclipped.InkBounds().right, 70);
}

TEST_F(DCTextTest, EndEllipsisKeepsTheLongestStartThatFitsWithThreeDots)
{
    Canvas reference(300, 40, kBlack);
    Prepare(reference);
    const SIZE fits = reference.dc().GetTextExtent("Processor...");
    // The rectangle is exactly as wide as "Processor...", so keeping even one more character, the
    // space, would no longer fit.
    RECT rc{10, 5, 10 + fits.cx, 35};
    reference.dc().DrawText("Processor...", &rc, DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);

    Canvas cut(300, 40, kBlack);
    Prepare(cut);
    cut.dc().DrawText("Processor Time Monitor", &rc, DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS);
    EXPECT_TRUE(cut.Differences(reference.End()).empty());

    Canvas whole(300, 40, kBlack);
    Prepare(whole);
    Canvas plain(300, 40, kBlack);
    Prepare(plain);
    RECT wide{10, 5, 290, 35};
    whole.dc().DrawText("Processor", &wide, DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS);
    plain.dc().DrawText("Processor", &wide, DT_VCENTER | DT_SINGLELINE);
    EXPECT_TRUE(whole.Differences(plain.End()).empty()) << "text that fits is left alone";
}

TEST_F(DCTextTest, AmpersandUnderlinesTheNextCharacterUnlessNoPrefix)
{
    RECT rc{10, 5, 190, 40};
    Canvas prefixed(200, 45, kBlack);
    Prepare(prefixed);
    // The ampersand takes up no room, so both canvases have the same letters in the same places
    // and differ only by the underline.
    prefixed.dc().DrawText("&File", &rc, DT_SINGLELINE);
    Canvas plain(200, 45, kBlack);
    Prepare(plain);
    plain.dc().DrawText("File", &rc, DT_SINGLELINE);
    const std::vector<POINT> extra = prefixed.Differences(plain.End());
    ASSERT_FALSE(extra.empty());
    // The underline is expected one row below the baseline offset, and only across the advance
    // width of the F.
    const int underlineRow = rc.top + Metrics().ascent() + 1;
    const int fWidth = Metrics().horizontalAdvance("F");
    for (POINT p : extra) {
        EXPECT_EQ(p.y, underlineRow);
        EXPECT_GE(p.x, rc.left);
        EXPECT_LT(p.x, rc.left + fWidth);
    }

    Canvas doubled(200, 45, kBlack);
    Prepare(doubled);
    // A doubled ampersand stands for one literal ampersand and underlines nothing, so it must
    // match "R&D" drawn without prefix handling.
    doubled.dc().DrawText("R&&D", &rc, DT_SINGLELINE);
    Canvas literal(200, 45, kBlack);
    Prepare(literal);
    literal.dc().DrawText("R&D", &rc, DT_SINGLELINE | DT_NOPREFIX);
    EXPECT_TRUE(doubled.Differences(literal.End()).empty());
}

TEST_F(DCTextTest, OpaqueModeFillsTheTextBoxWithTheBackgroundColour)
{
    Canvas canvas(200, 40, kBlack);
    Prepare(canvas);
    canvas.dc().SetBkMode(OPAQUE);
    canvas.dc().SetBkColor(RGB(0, 0, 200));
    RECT rc{10, 0, 190, 40};
    canvas.dc().DrawText("ab", &rc, DT_SINGLELINE);
    const SIZE box = canvas.dc().GetTextExtent("ab");
    EXPECT_EQ(canvas.Pixel(10, 0), RGB(0, 0, 200));
    // The box is half-open: its last filled column is 10 + cx - 1 and its last row cy - 1, and the
    // next ones must still be black.
    EXPECT_EQ(canvas.Pixel(10 + box.cx - 1, box.cy - 1), RGB(0, 0, 200));
    EXPECT_EQ(canvas.Pixel(10 + box.cx, 0), kBlack);
    EXPECT_EQ(canvas.Pixel(10, box.cy), kBlack);
}

TEST_F(DCTextTest, WithoutSingleLineEachLineBreakStartsALine)
{
    Canvas canvas(100, 80, kBlack);
    Prepare(canvas);
    RECT rc{0, 0, 100, 80};
    const int height = canvas.dc().DrawText("H\nH", &rc, DT_VCENTER);
    // The return value is the height of the whole text, here two lines.
    EXPECT_EQ(height, 2 * Metrics().height());
    const RECT ink = canvas.InkBounds();
    EXPECT_LT(ink.top, Metrics().height()) << "vertical centring only applies to one line";
    EXPECT_GT(ink.bottom, Metrics().height());
}

TEST_F(DCTextTest, TextExtentFollowsTheSelectedFont)
{
    Canvas canvas(10, 10);
    // Measured before any font is selected, so this uses the context's initial font, which the
    // 20-pixel font must exceed.
    const SIZE small = canvas.dc().GetTextExtent("Memory");
    canvas.dc().SelectObject(&m_font);
    const SIZE large = canvas.dc().GetTextExtent("Memory");
    EXPECT_EQ(large.cx, Metrics().horizontalAdvance("Memory"));
    EXPECT_EQ(large.cy, Metrics().height());
    EXPECT_GT(large.cx, small.cx);
    EXPECT_EQ(canvas.dc().GetTextExtent("").cx, 0);
}

}  // namespace
