/*
 * Each marker in a four-cell bitmap strip is drawn alone on a black 10 by 10 canvas, and its
 * pixels are then checked by position or by colour count. Building a Marker does the loading and
 * drawing, so the strip's size and cell count are checked again for each one.
 */
#include <gtest/gtest.h>

#include "platform/ImageList.h"
#include "res/Images.h"
#include "res/Resource.h"
#include "support/Canvas.h"

namespace {

constexpr COLORREF kBlack = RGB(0, 0, 0);

// Draws one marker on black and counts its pixels by colour.
struct Marker {
    explicit Marker(int index) : canvas(10, 10, kBlack)
    {
        CImageList marks;
        EXPECT_TRUE(marks.Create(LoadBitmapResource(IDB_STATEMARKS), 10, 1, RGB(255, 0, 255)));
        EXPECT_EQ(marks.GetImageCount(), 4);
        EXPECT_EQ(marks.GetImageSize().cy, 10);
        EXPECT_TRUE(ImageList_Draw(marks.GetSafeHandle(), index, &canvas.dc(), 0, 0, ILD_NORMAL));
    }
    int Count(COLORREF colour) const
    {
        // Masked pixels show the black ground, so a count of black mixes ground with black ink.
        int n = 0;
        for (int y = 0; y < 10; ++y)
            for (int x = 0; x < 10; ++x)
                n += canvas.Pixel(x, y) == colour ? 1 : 0;
        return n;
    }
    Canvas canvas;
};

TEST(StateMarksTest, FourMarkersOnAMagentaMask)
{
    const Marker dot(0);
    EXPECT_EQ(dot.canvas.Pixel(4, 4), RGB(255, 255, 255)) << "white dot in the middle";
    EXPECT_GT(dot.Count(RGB(192, 192, 192)), 10) << "brackets";
    EXPECT_EQ(dot.canvas.Pixel(4, 0), kBlack) << "open between the brackets";

    const Marker hung(1);
    EXPECT_GT(hung.Count(RGB(255, 0, 0)), 40) << "a red octagon";
    EXPECT_EQ(hung.canvas.Pixel(4, 3), RGB(255, 255, 255)) << "with an exclamation mark";
    EXPECT_EQ(hung.canvas.Pixel(0, 0), kBlack) << "cut corners";

    const Marker note(2);
    EXPECT_GT(note.Count(RGB(0, 255, 0)), 15);
    // 10 by 10 is 100 pixels, so one pixel of another colour, such as leftover magenta, makes the
    // sum fall short.
    EXPECT_EQ(note.Count(RGB(0, 255, 0)) + note.Count(kBlack), 100) << "green only";

    const Marker cross(3);
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(cross.canvas.Pixel(i, i), RGB(255, 0, 0)) << i;
        EXPECT_EQ(cross.canvas.Pixel(9 - i, i), RGB(255, 0, 0)) << i;
    }
    EXPECT_EQ(cross.canvas.Pixel(4, 0), kBlack);
}

}  // namespace
