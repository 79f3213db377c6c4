/*
 * Tests a single colour button: its size, its drawing, and the signals it sends while its popup is
 * open. The fixture puts a blue button with a yellow caption on a window and records each of five
 * signals as a tuple in one list, so tests can compare content and order together. Drawing is
 * checked on pixels of a rendered image, with system colours that can be told apart. A session
 * opens the popup by a click, sends it keys, and ends in "closed" followed by "chosen" or
 * "cancelled".
 */
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include <QApplication>
#include <gtest/gtest.h>

#include "dialogs/ColourPicker.h"
#include "dialogs/DialogTesting.h"
#include "platform/Metrics.h"

using namespace dialog_testing;

namespace {

using Notice = std::tuple<std::string, COLORREF, int>;

// Side of the square arrow button, never below 10. With a metric of 17 the side is 17; with a
// metric of 8 it is 10.
int ArrowSide()
{
    return std::max(10, GetSystemMetrics(SM_CXHTHUMB));
}

class ColourPickerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        window.setGeometry(50, 60, 300, 120);
        // The height of 10 is too small on purpose: the button needs the arrow side plus 4, which
        // is at least 14, and has to correct it itself.
        picker.setGeometry(20, 30, 120, 10);
        picker.SetFillColour(RGB(0, 0, 255));
        picker.SetCaptionColour(RGB(255, 255, 0));
        // Builds one handler per signal. The inner lambda keeps only the pointer to the name,
        // which is enough because the names are string literals.
        const auto record = [this](const char* name) {
            return [this, name](COLORREF colour, int id) { notices.emplace_back(name, colour, id); };
        };
        // Connected after the colours are set, so the list starts with what the test itself
        // causes.
        QObject::connect(&picker, &CColourPicker::ColourOpened, record("opened"));
        QObject::connect(&picker, &CColourPicker::ColourPreview, record("preview"));
        QObject::connect(&picker, &CColourPicker::ColourClosed, record("closed"));
        QObject::connect(&picker, &CColourPicker::ColourChosen, record("chosen"));
        QObject::connect(&picker, &CColourPicker::ColourCancelled, record("cancelled"));
        window.show();
    }
    void TearDown() override
    {
        // The handlers write to notices, which is destroyed before picker. A popup left open is
        // therefore removed here, while the fixture is still whole.
        delete ActivePopup();
        FlushDeletes();
    }

    // Gives null if the click opened nothing. Once the popup has ended it deletes itself, so the
    // result is good only until then.
    CColourPopup* OpenPopup()
    {
        Click(&picker, picker.rect().center());
        return ActivePopup();
    }

    // Right and bottom are exclusive. With a side of 17 the button is 120 by 21, and the arrow is
    // (101,2)-(118,19), inside the two-pixel sunken edge.
    RECT ArrowRect() const
    {
        const int side = ArrowSide();
        return {picker.width() - side - 2, 2, picker.width() - 2, picker.height() - 2};
    }

    // The colours found inside a rectangle of the picker's current drawing.
    std::set<QRgb> ColoursIn(const RECT& r)
    {
        const QImage shot = Shot(&picker);
        std::set<QRgb> found;
        for (int y = r.top; y < r.bottom; ++y) {
            // The alpha byte is forced to opaque, because QColor::rgb() always gives alpha 255 and
            // the values are compared whole.
            for (int x = r.left; x < r.right; ++x)
                found.insert(shot.pixel(x, y) | 0xFF000000u);
        }
        return found;
    }
    // The part left of the arrow. Its right side is the arrow's left side, 101 in the example of
    // ArrowRect(), so the two share no pixel.
    RECT Swatch() const { return {2, 2, picker.width() - 2 - ArrowSide(), picker.height() - 2}; }

    // Declared first, so it is in force before the widgets are built and until they are gone.
    DistinctSystemColours colours;
    QWidget window;
    // Destroyed before window, its parent, so the window no longer has it as a child to delete.
    CColourPicker picker{1018, "Low", &window};
    std::vector<Notice> notices;
};

// InflateRect with negative amounts moves all four sides inwards. The rectangle is passed by
// value, so the caller's stays as it was.
RECT Shrunk(RECT rect, int by)
{
    InflateRect(&rect, -by, -by);
    return rect;
}

bool Has(const std::set<QRgb>& found, const QColor& colour)
{
    return found.count(colour.rgb()) > 0;
}

TEST_F(ColourPickerTest, SizesItselfByTheArrow)
{
    // With an arrow side of 17 this means a height of 21 and a minimum width of 38.
    EXPECT_EQ(picker.height(), ArrowSide() + 4);
    EXPECT_EQ(picker.minimumWidth(), 2 * (ArrowSide() + 2));
    EXPECT_EQ(picker.width(), 120) << "a wider button keeps its width";
    EXPECT_EQ(picker.pos(), QPoint(20, 30));
}

TEST_F(ColourPickerTest, StartsWithTheButtonColoursAndEditsTheFill)
{
    CColourPicker fresh(1019, "High");
    EXPECT_EQ(fresh.GetFillColour(), GetSysColor(COLOR_BTNFACE));
    EXPECT_EQ(fresh.GetCaptionColour(), GetSysColor(COLOR_BTNTEXT));
    // SetPickedColour writes to the fill or the caption depending on the pick mode, and a new
    // button starts with the fill. The odd greys 9 and 7 show which one was written.
    fresh.SetPickedColour(RGB(9, 9, 9));
    EXPECT_EQ(fresh.GetFillColour(), RGB(9, 9, 9));
    EXPECT_EQ(fresh.GetPickedColour(), RGB(9, 9, 9));
    fresh.SetPickMode(PICK_CAPTION);
    fresh.SetPickedColour(RGB(7, 7, 7));
    EXPECT_EQ(fresh.GetCaptionColour(), RGB(7, 7, 7));
    EXPECT_EQ(fresh.GetFillColour(), RGB(9, 9, 9));
    EXPECT_EQ(fresh.GetPickedColour(), RGB(7, 7, 7));
}

TEST_F(ColourPickerTest, DrawsSunkenSwatchCaptionAndArrow)
{
    const QImage shot = Shot(&picker);
    const int w = picker.width();
    const int h = picker.height();
    EXPECT_EQ(PixelAt(shot, 0, 0), Sys(COLOR_BTNSHADOW));
    EXPECT_EQ(PixelAt(shot, 1, 1), Sys(COLOR_3DDKSHADOW));
    EXPECT_EQ(PixelAt(shot, w - 1, h - 1), Sys(COLOR_BTNHIGHLIGHT));
    EXPECT_EQ(PixelAt(shot, w - 2, h - 2), Sys(COLOR_3DLIGHT));
    EXPECT_EQ(PixelAt(shot, 2, 2), Rgb(RGB(0, 0, 255)));
    // Filled as a rectangle without outline: one pixel short on the right and at the bottom.
    EXPECT_EQ(PixelAt(shot, Swatch().right - 2, h - 4), Rgb(RGB(0, 0, 255)));
    // With an arrow side of 17, Swatch().right is 101: column 99 is still blue and column 100 is
    // not.
    EXPECT_NE(PixelAt(shot, Swatch().right - 1, h - 4), Rgb(RGB(0, 0, 255)));

    const RECT arrow = ArrowRect();
    EXPECT_EQ(PixelAt(shot, arrow.left, arrow.top), Sys(COLOR_3DLIGHT)) << "a raised arrow button";
    EXPECT_EQ(PixelAt(shot, arrow.right - 1, arrow.bottom - 1), Sys(COLOR_3DDKSHADOW));
    // Two pixels are taken off each side to leave out the raised edge. Comparing the whole set
    // also proves that no third colour is drawn inside.
    const std::set<QRgb> glyph = ColoursIn(Shrunk(arrow, 2));
    EXPECT_EQ(glyph, (std::set<QRgb>{Sys(COLOR_BTNFACE).rgb(), Sys(COLOR_BTNTEXT).rgb()}));

    const std::set<QRgb> swatch = ColoursIn(Swatch());
    EXPECT_TRUE(Has(swatch, Rgb(RGB(255, 255, 0)))) << "the caption in its colour";
}

TEST_F(ColourPickerTest, AutomaticColoursDrawAsFaceAndBlack)
{
    // CLR_DEFAULT stands for "Automatic" and is no colour to paint with, so the button has to
    // substitute one for each part.
    picker.SetFillColour(CLR_DEFAULT);
    picker.SetCaptionColour(CLR_DEFAULT);
    const QImage shot = Shot(&picker);
    EXPECT_EQ(PixelAt(shot, 2, 2), Sys(COLOR_BTNFACE));
    EXPECT_TRUE(Has(ColoursIn(Swatch()), QColor(0, 0, 0)));
}

TEST_F(ColourPickerTest, DisabledButtonIsFaceWithEmbossedCaptionAndInactiveArrow)
{
    picker.setEnabled(false);
    const QImage shot = Shot(&picker);
    EXPECT_EQ(PixelAt(shot, 2, 2), Sys(COLOR_BTNFACE));
    const std::set<QRgb> swatch = ColoursIn(Swatch());
    // The embossed caption is made of these two colours; the button's own yellow and blue must
    // both be gone.
    EXPECT_TRUE(Has(swatch, Sys(COLOR_BTNHIGHLIGHT)));
    EXPECT_TRUE(Has(swatch, Sys(COLOR_BTNSHADOW)));
    EXPECT_FALSE(Has(swatch, Rgb(RGB(255, 255, 0))));
    EXPECT_FALSE(Has(swatch, Rgb(RGB(0, 0, 255))));
    const std::set<QRgb> glyph = ColoursIn(Shrunk(ArrowRect(), 2));
    EXPECT_EQ(glyph, (std::set<QRgb>{Sys(COLOR_BTNFACE).rgb(), Sys(COLOR_BTNHIGHLIGHT).rgb(),
                                     Sys(COLOR_BTNSHADOW).rgb()}));
}

TEST_F(ColourPickerTest, FocusRectangleInvertsEveryOtherPixelInsideTheSwatch)
{
    picker.setText("");
    // Qt gives the keyboard focus only to a widget in the active window, so the window is
    // activated first.
    QApplication::setActiveWindow(&window);
    picker.setFocus();
    ASSERT_TRUE(picker.hasFocus());
    const QImage shot = Shot(&picker);
    // The rectangle starts one pixel inside the swatch. Inverting blue (0,0,255) gives yellow
    // (255,255,0), and along the row inverted and plain pixels alternate.
    EXPECT_EQ(PixelAt(shot, 3, 3), QColor(255, 255, 0)) << "blue inverted";
    EXPECT_EQ(PixelAt(shot, 4, 3), QColor(0, 0, 255));
    EXPECT_EQ(PixelAt(shot, 5, 3), QColor(255, 255, 0));
    EXPECT_EQ(PixelAt(shot, 4, 4), QColor(0, 0, 255)) << "only the outline";
    EXPECT_EQ(PixelAt(shot, 2, 2), QColor(0, 0, 255));
}

TEST_F(ColourPickerTest, OpensItsPopupUnderItself)
{
    CColourPopup* popup = OpenPopup();
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(popup->geometry().topLeft(), picker.mapToGlobal(QPoint(0, picker.height())));
    // Opening alone sends no preview; the first one comes with the first move.
    EXPECT_EQ(notices, (std::vector<Notice>{{"opened", RGB(0, 0, 255), 1018}}));
    const RECT arrow = ArrowRect();
    EXPECT_EQ(PixelAt(Shot(&picker), arrow.left, arrow.top), Sys(COLOR_BTNSHADOW)) << "pushed while open";
    Key(popup, Qt::Key_Escape);
    EXPECT_EQ(PixelAt(Shot(&picker), arrow.left, arrow.top), Sys(COLOR_3DLIGHT)) << "raised again";
}

TEST_F(ColourPickerTest, LivePreviewFollowsTheHotCellAndCancelUndoesIt)
{
    // With live preview on, the hot colour is written to the button itself. Cancelling must
    // therefore put the opening blue back, and "closed" already carries it.
    picker.SetLivePreview(TRUE);
    CColourPopup* popup = OpenPopup();
    Key(popup, Qt::Key_Left);  // "Automatic"
    EXPECT_EQ(picker.GetFillColour(), CLR_DEFAULT);
    EXPECT_EQ(PixelAt(Shot(&picker), 2, 2), Sys(COLOR_BTNFACE));
    Key(popup, Qt::Key_Right);  // cell 0, black
    EXPECT_EQ(PixelAt(Shot(&picker), 2, 2), QColor(0, 0, 0));
    Key(popup, Qt::Key_Escape);
    EXPECT_EQ(picker.GetFillColour(), RGB(0, 0, 255));
    EXPECT_EQ(notices, (std::vector<Notice>{{"opened", RGB(0, 0, 255), 1018},
                                            {"preview", CLR_DEFAULT, 1018},
                                            {"preview", RGB(0, 0, 0), 1018},
                                            {"closed", RGB(0, 0, 255), 1018},
                                            {"cancelled", RGB(0, 0, 255), 1018}}));
}

TEST_F(ColourPickerTest, ClickOutsideUndoesTheLivePreview)
{
    picker.SetLivePreview(TRUE);
    CColourPopup* popup = OpenPopup();
    Key(popup, Qt::Key_Left);
    Key(popup, Qt::Key_Right);
    // The point lies 40 pixels to the right of the popup, so the click counts as outside.
    Click(popup, QPoint(popup->width() + 40, 10));
    EXPECT_EQ(picker.GetFillColour(), RGB(0, 0, 255));
    // Needed before the next line: with fewer than two entries the unsigned size() - 2 would wrap
    // round.
    ASSERT_GE(notices.size(), 2u);
    EXPECT_EQ(notices[notices.size() - 2], Notice("closed", RGB(0, 0, 255), 1018));
    EXPECT_EQ(notices.back(), Notice("cancelled", RGB(0, 0, 255), 1018));
}

TEST_F(ColourPickerTest, ChoiceIsClosedThenChosen)
{
    CColourPopup* popup = OpenPopup();
    Key(popup, Qt::Key_Left);
    Key(popup, Qt::Key_Right);
    Key(popup, Qt::Key_Right);  // cell 1
    EXPECT_EQ(picker.GetFillColour(), RGB(0, 0, 255)) << "no live preview";
    Key(popup, Qt::Key_Return);
    // Previews are still sent without live preview, but the button takes the colour only on
    // Return. "closed" comes before "chosen" and both carry the new colour.
    const COLORREF cell1 = CColourPopup::TableColour(1);
    EXPECT_EQ(picker.GetFillColour(), cell1);
    EXPECT_EQ(PixelAt(Shot(&picker), 2, 2), Rgb(cell1));
    EXPECT_EQ(notices, (std::vector<Notice>{{"opened", RGB(0, 0, 255), 1018},
                                            {"preview", CLR_DEFAULT, 1018},
                                            {"preview", RGB(0, 0, 0), 1018},
                                            {"preview", cell1, 1018},
                                            {"closed", cell1, 1018},
                                            {"chosen", cell1, 1018}}));
}

TEST_F(ColourPickerTest, CaptionModeEditsTheCaption)
{
    picker.SetPickMode(PICK_CAPTION);
    CColourPopup* popup = OpenPopup();
    Key(popup, Qt::Key_Left);
    Key(popup, Qt::Key_Return);
    EXPECT_EQ(picker.GetCaptionColour(), CLR_DEFAULT);
    EXPECT_EQ(picker.GetFillColour(), RGB(0, 0, 255));
    // The first notice shows which of the two colours the popup was given: yellow is the caption,
    // blue would be the fill.
    EXPECT_EQ(std::get<1>(notices.front()), RGB(255, 255, 0)) << "opened with the caption colour";
    EXPECT_TRUE(Has(ColoursIn(Swatch()), QColor(0, 0, 0))) << "Automatic text is black";
}

TEST_F(ColourPickerTest, PopupMarksThePickedColourAsChosen)
{
    // The pick mode is left at the fill, so this black is the colour the popup opens with.
    picker.SetFillColour(CColourPopup::TableColour(0));
    CColourPopup* popup = OpenPopup();
    ASSERT_NE(popup, nullptr);
    // Cell 0 is the first cell under "Automatic": its ground is the highlight colour.
    const QImage shot = Shot(popup);
    bool highlightGround = false;
    for (int y = 0; y < popup->height() && !highlightGround; ++y)
        highlightGround = PixelAt(shot, 3, y) == Sys(COLOR_BTNHIGHLIGHT);
    EXPECT_TRUE(highlightGround);
}

}  // namespace
