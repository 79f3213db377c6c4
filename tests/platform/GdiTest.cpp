/*
 * Pins down what callers of the GDI-style layer rely on: integer scaling, rectangle arithmetic,
 * colour packing, system colours read from the Qt palette, and the life cycle of pens, brushes and
 * fonts. The scaling, rectangle and colour tests work on literal values and need no setup. The
 * system colour test replaces the application-wide palette in its fixture and puts it back
 * afterwards. The font tests compare against the application font and real font metrics, so a
 * QGuiApplication has to exist before they run.
 */
#include <climits>

#include <QFontInfo>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QPalette>
#include <gtest/gtest.h>

#include "platform/Gdi.h"

namespace {

TEST(MulDivTest, RoundsHalvesAwayFromZeroAndReportsFailureAsMinusOne)
{
    struct Case {
        int number, numerator, denominator, expected;
    };
    // Signs matter to the rounding: adding half the divisor and truncating would turn -3 * 1 / 2
    // into (-3 + 1) / 2 = -1, not the -2 expected here. The failure value -1 is also a possible
    // true result, as for -1 * 1 / 1, so a caller cannot tell the two apart from the return value
    // alone.
    const Case cases[] = {
        {1, 1, 2, 1},          // 0.5 up
        {3, 1, 2, 2},          // 1.5 up
        {-3, 1, 2, -2},        // -1.5 away from zero
        {5, 1, -2, -3},        // -2.5 away from zero, negative divisor
        {-7, -1, 2, 4},        // 3.5, both factors negative
        {2, 1, 3, 1},          // 0.67 to nearest
        {1, 1, 3, 0},          // 0.33 to nearest
        {581, 33, 100, 192},   // a bar's filled width: 191.73
        {581, 50, 100, 291},   // 290.5 up
        {0, 5, 7, 0},
        {INT_MAX, INT_MAX, INT_MAX, INT_MAX},  // the product needs 64 bits
        {1000000, 1000000, 1000, 1000000000},
        {7, 1, 0, -1},         // no divisor
        {INT_MAX, 2, 1, -1},   // does not fit
        {INT_MIN, 2, 1, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MulDiv(c.number, c.numerator, c.denominator), c.expected)
            << c.number << " * " << c.numerator << " / " << c.denominator;
}

TEST(RectTest, EdgesAreHalfOpenAndEmptyRectanglesAddNothing)
{
    // Left and top belong to the rectangle, right and bottom do not: x runs from 10 to 29 and y
    // from 20 to 39. Rectangles that share an edge therefore never share a pixel.
    const RECT rc{10, 20, 30, 40};
    EXPECT_TRUE(PtInRect(&rc, POINT{10, 20}));
    EXPECT_TRUE(PtInRect(&rc, POINT{29, 39}));
    EXPECT_FALSE(PtInRect(&rc, POINT{30, 39}));
    EXPECT_FALSE(PtInRect(&rc, POINT{29, 40}));
    EXPECT_FALSE(PtInRect(&rc, POINT{9, 25}));

    const RECT empty{};
    // One side of zero length is enough to make a rectangle empty, whatever the other side is.
    const RECT flat{0, 0, 118, 0};
    EXPECT_TRUE(IsRectEmpty(&empty));
    EXPECT_TRUE(IsRectEmpty(&flat));
    EXPECT_FALSE(IsRectEmpty(&rc));
    EXPECT_FALSE(PtInRect(&empty, POINT{0, 0}));

    // An empty operand is left out of the union. Taking the plain minimum and maximum with {0, 0,
    // 0, 0} would drag the corner to the origin and give {0, 0, 30, 40}.
    RECT joined;
    EXPECT_TRUE(UnionRect(&joined, &rc, &empty));
    EXPECT_TRUE(EqualRect(&joined, &rc));
    const RECT other{0, 25, 12, 50};
    EXPECT_TRUE(UnionRect(&joined, &rc, &other));
    // The smaller left and top and the larger right and bottom: min(10, 0), min(20, 25), max(30,
    // 12), max(40, 50).
    const RECT expected{0, 20, 30, 50};
    EXPECT_TRUE(EqualRect(&joined, &expected));
    // With nothing to join the result is false, but the output is still written: joined held {0,
    // 20, 30, 50} until this call and is empty after it.
    EXPECT_FALSE(UnionRect(&joined, &empty, &flat));
    EXPECT_TRUE(IsRectEmpty(&joined));

    RECT bar{118, 40, 200, 51};
    // Each edge moves outwards by the amount, so the width grows by twice that, from 82 to 84.
    InflateRect(&bar, 1, 1);
    const RECT widened{117, 39, 201, 52};
    EXPECT_TRUE(EqualRect(&bar, &widened));
    // Negative amounts shrink, which undoes the step above. The offset then moves top and bottom
    // alike, 40 to 62 and 51 to 73, and keeps the size.
    InflateRect(&bar, -1, -1);
    OffsetRect(&bar, 0, 22);
    const RECT nextRow{118, 62, 200, 73};
    EXPECT_TRUE(EqualRect(&bar, &nextRow));
}

TEST(ColourTest, ColorRefKeepsRedInTheLowByte)
{
    // Three different channel values make any swap visible. Qt's own packed QRgb has red in the
    // high colour byte, so a COLORREF has to go through ToQColor and FromQColor rather than be
    // used as a QRgb.
    const COLORREF orange = RGB(255, 128, 1);
    EXPECT_EQ(orange, 0x000180FFu);
    const QColor q = ToQColor(orange);
    EXPECT_EQ(q.red(), 255);
    EXPECT_EQ(q.green(), 128);
    EXPECT_EQ(q.blue(), 1);
    EXPECT_EQ(FromQColor(q), orange);
}

// Sets a palette in which every role has its own colour, and puts the old one back.
class SysColourTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The palette belongs to the whole process, so it is kept here for TearDown; otherwise
        // later tests would run with these colours.
        m_saved = QGuiApplication::palette();
        QPalette palette = m_saved;
        for (const auto& [role, colour] : m_roles)
            palette.setColor(QPalette::All, role, ToQColor(colour));
        QGuiApplication::setPalette(palette);
    }
    void TearDown() override { QGuiApplication::setPalette(m_saved); }

    QPalette m_saved;
    // No two roles share a colour, so an index that reads the wrong role gives a wrong value
    // instead of passing by chance.
    const std::vector<std::pair<QPalette::ColorRole, COLORREF>> m_roles = {
        {QPalette::Button, RGB(1, 2, 3)},     {QPalette::ButtonText, RGB(4, 5, 6)},
        {QPalette::Dark, RGB(7, 8, 9)},       {QPalette::Midlight, RGB(10, 11, 12)},
        {QPalette::Light, RGB(13, 14, 15)},   {QPalette::WindowText, RGB(16, 17, 18)},
        {QPalette::Highlight, RGB(19, 20, 21)}, {QPalette::Shadow, RGB(22, 23, 24)},
    };
};

TEST_F(SysColourTest, EachIndexReadsItsPaletteRole)
{
    EXPECT_EQ(GetSysColor(COLOR_BTNFACE), RGB(1, 2, 3));
    EXPECT_EQ(GetSysColor(COLOR_BTNTEXT), RGB(4, 5, 6));
    EXPECT_EQ(GetSysColor(COLOR_BTNSHADOW), RGB(7, 8, 9));
    EXPECT_EQ(GetSysColor(COLOR_3DLIGHT), RGB(10, 11, 12));
    EXPECT_EQ(GetSysColor(COLOR_BTNHIGHLIGHT), RGB(13, 14, 15));
    EXPECT_EQ(GetSysColor(COLOR_WINDOWTEXT), RGB(16, 17, 18));
    EXPECT_EQ(GetSysColor(COLOR_HIGHLIGHT), RGB(19, 20, 21));
    EXPECT_EQ(GetSysColor(COLOR_3DDKSHADOW), RGB(22, 23, 24));
    // An unknown index gives 0, the same value as black.
    EXPECT_EQ(GetSysColor(999), 0u);
}

TEST(GdiObjectTest, ObjectsAreCreatedOnceAndStockObjectsCannotBeDeleted)
{
    CPen pen;
    EXPECT_FALSE(pen.IsCreated());
    EXPECT_TRUE(pen.CreatePen(PS_SOLID, 0, RGB(1, 2, 3)));
    EXPECT_EQ(pen.GetWidth(), 1) << "width 0 draws one pixel wide";
    // The refused call must also leave the existing pen as it was, which the colour check after it
    // confirms.
    EXPECT_FALSE(pen.CreatePen(PS_SOLID, 3, 0)) << "a created pen cannot be re-made";
    EXPECT_EQ(pen.GetColor(), RGB(1, 2, 3));
    // Deleting empties the object, so a second delete has nothing to do and reports false, and the
    // same object can be created anew.
    EXPECT_TRUE(pen.DeleteObject());
    EXPECT_FALSE(pen.DeleteObject());
    EXPECT_TRUE(pen.CreatePen(PS_SOLID, 3, RGB(9, 9, 9)));
    EXPECT_EQ(pen.GetWidth(), 3);
    CPen dashed;
    EXPECT_FALSE(dashed.CreatePen(2, 1, 0)) << "only solid and null pens exist";

    for (int index : {NULL_PEN, NULL_BRUSH, BLACK_PEN, WHITE_BRUSH, DEFAULT_GUI_FONT}) {
        CGdiObject* stock = CGdiObject::FromStock(index);
        ASSERT_NE(stock, nullptr) << index;
        EXPECT_TRUE(stock->IsCreated());
        // The refusal has to leave the object usable, hence the second IsCreated check: code that
        // deletes whatever pen or brush it holds does no harm to a stock one.
        EXPECT_FALSE(stock->DeleteObject()) << index;
        EXPECT_TRUE(stock->IsCreated());
    }
    // The cast is unchecked, so the type has to match the index asked for.
    EXPECT_TRUE(static_cast<CBrush*>(CGdiObject::FromStock(NULL_BRUSH))->IsHollow());
    EXPECT_EQ(static_cast<CPen*>(CGdiObject::FromStock(NULL_PEN))->GetStyle(), PS_NULL);
    EXPECT_EQ(CGdiObject::FromStock(3), nullptr);
}

TEST(FontTest, DefaultGuiFontRoundTripsThroughItsDescription)
{
    auto* gui = static_cast<CFont*>(CGdiObject::FromStock(DEFAULT_GUI_FONT));
    LOGFONT lf;
    ASSERT_EQ(gui->GetLogFont(&lf), static_cast<int>(sizeof(LOGFONT)));
    const QFontInfo guiInfo(QGuiApplication::font());
    // A negative height means character height in pixels: a 13-pixel font is described as -13.
    EXPECT_EQ(lf.lfHeight, -guiInfo.pixelSize());
    EXPECT_EQ(lf.lfWeight, FW_NORMAL);

    CFont label;
    ASSERT_TRUE(label.CreateFontIndirect(&lf));
    // QFontInfo describes the font actually found, not the one requested, so both sides are
    // compared after font matching.
    EXPECT_EQ(QFontInfo(label.GetQFont()).family(), guiInfo.family());
    EXPECT_EQ(QFontInfo(label.GetQFont()).pixelSize(), guiInfo.pixelSize());

    lf.lfWeight = FW_BOLD;
    CFont bold;
    ASSERT_TRUE(bold.CreateFontIndirect(&lf));
    EXPECT_TRUE(QFontInfo(bold.GetQFont()).bold());
    EXPECT_GT(QFontMetrics(bold.GetQFont()).horizontalAdvance("Processes"),
              QFontMetrics(label.GetQFont()).horizontalAdvance("Processes"));
    LOGFONT back;
    bold.GetLogFont(&back);
    EXPECT_EQ(back.lfWeight, FW_BOLD);
}

TEST(FontTest, HeightSignChoosesCharacterOrCellHeight)
{
    struct Case {
        int height;
        int weight;
        BYTE underline;
    };
    for (const Case& c : {Case{21, FW_BOLD, 1}, Case{19, FW_BOLD, 0}, Case{17, FW_BOLD, 0},
                          Case{15, FW_THIN, 0}}) {
        CFont font;
        ASSERT_TRUE(font.CreateFont(c.height, 0, 0, 0, c.weight, 0, c.underline, 0, 0, 0, 0, 2, 6, "Arial"));
        const QFontMetrics metrics(font.GetQFont());
        // A positive height is that of the whole cell, ascent plus descent, so the pixel size has
        // to be derived from the font's metrics. Rounding to whole pixels accounts for the
        // tolerance of 1.
        EXPECT_NEAR(metrics.ascent() + metrics.descent(), c.height, 1) << "cell height " << c.height;
        EXPECT_EQ(font.GetQFont().underline(), c.underline != 0);
        EXPECT_EQ(font.GetQFont().weight(), c.weight);
    }
    LOGFONT lf;
    // Negative: the characters themselves are 20 pixels, with no allowance for the cell around
    // them.
    lf.lfHeight = -20;
    CFont pixels;
    ASSERT_TRUE(pixels.CreateFontIndirect(&lf));
    EXPECT_EQ(QFontInfo(pixels.GetQFont()).pixelSize(), 20);
    EXPECT_EQ(QFontInfo(pixels.GetQFont()).family(), QFontInfo(QGuiApplication::font()).family())
        << "an empty face is the default family";
}

}  // namespace
