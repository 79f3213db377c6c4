// The outline animation on a surface of the test's own: its step sizes, the frames it shows and
// that it leaves the picture as it found it.

#include <vector>
#include <gtest/gtest.h>

#include "display/AnimateRect.h"
#include "display/OutlineSurface.h"
#include "support/Canvas.h"

namespace {

// A picture with something on it everywhere, so that inverted pixels show, whose coordinates are
// the screen's; every flush is kept.
class RecordingSurface : public COutlineSurface {
public:
    RecordingSurface() : canvas(640, 480)
    {
        for (int y = 0; y < 480; y += 8)
            canvas.dc().FillSolidRect(0, y, 640, 4, RGB(0x90, 0x30, 0xC0));
        original = canvas.image().copy();
    }
    CDC* GetDC() override { return lend ? &canvas.dc() : nullptr; }
    void Flush() override { flushes.push_back(canvas.image().copy()); }
    void ReleaseDC(CDC* dc) override { released = dc; }

    // Whether the flush shows exactly the outline of rc over the original picture.
    bool ShowsOutline(size_t flush, const RECT& rc) const
    {
        const QImage& shown = flushes[flush];
        for (int y = 0; y < 480; ++y)
            for (int x = 0; x < 640; ++x) {
                const bool onOutline = x >= rc.left && x < rc.right && y >= rc.top && y < rc.bottom &&
                                       (x == rc.left || x == rc.right - 1 || y == rc.top || y == rc.bottom - 1);
                const QRgb expected = onOutline ? (~original.pixel(x, y) & 0xFFFFFFu) | 0xFF000000u : original.pixel(x, y);
                if (shown.pixel(x, y) != expected)
                    return false;
            }
        return true;
    }

    Canvas canvas;
    QImage original;
    bool lend = true;
    std::vector<QImage> flushes;
    CDC* released = nullptr;
};

TEST(AnimateRectTest, StepsFollowTheLargerRectangle)
{
    struct Case {
        RECT from;
        RECT to;
        SIZE step;
    };
    const Case cases[] = {
        {{320, 240, 320, 240}, {0, 0, 640, 480}, {17, 9}},  // 640 / 37.5 = 17.07, 480 / 50 = 9.6
        {{0, 0, 640, 480}, {320, 240, 320, 240}, {17, 9}},
        {{100, 50, 2020, 1130}, {1060, 590, 1060, 590}, {51, 21}},
        {{5, 5, 15, 15}, {10, 10, 10, 10}, {1, 1}},  // never less than a pixel
        {{10, 10, 10, 10}, {10, 10, 10, 10}, {1, 1}},
    };
    for (const Case& c : cases) {
        const SIZE step = AnimationStep(c.from, c.to);
        EXPECT_EQ(step.cx, c.step.cx) << c.from.right - c.from.left;
        EXPECT_EQ(step.cy, c.step.cy) << c.from.bottom - c.from.top;
    }
}

TEST(AnimateRectTest, GrowingOutlineReachesTheClientAndRemovesEveryFrame)
{
    RecordingSurface surface;
    AnimateRect(surface, RECT{320, 240, 320, 240}, RECT{0, 0, 640, 480}, 0, TRUE);
    // The top edge takes longest: 240 pixels at 9 a frame, 27 steps after the first frame.
    ASSERT_EQ(surface.flushes.size(), 2u * 28);
    EXPECT_TRUE(surface.ShowsOutline(2, RECT{303, 231, 337, 249}));
    EXPECT_TRUE(surface.ShowsOutline(4, RECT{286, 222, 354, 258}));
    EXPECT_TRUE(surface.ShowsOutline(2 * 19, RECT{0, 69, 640, 411})) << "the sides stop at the target's";
    EXPECT_TRUE(surface.ShowsOutline(2 * 27, RECT{0, 0, 640, 480}));
    for (size_t i = 1; i < surface.flushes.size(); i += 2)
        ASSERT_EQ(surface.flushes[i], surface.original) << "flush " << i;
    EXPECT_EQ(surface.canvas.image(), surface.original);
    EXPECT_EQ(surface.released, &surface.canvas.dc());
    EXPECT_EQ(surface.canvas.dc().GetROP2(), R2_COPYPEN);
}

TEST(AnimateRectTest, ShrinkingOutlineEndsAtThePoint)
{
    RecordingSurface surface;
    AnimateRect(surface, RECT{0, 0, 640, 480}, RECT{320, 240, 320, 240}, 0, FALSE);
    ASSERT_EQ(surface.flushes.size(), 2u * 28);
    EXPECT_TRUE(surface.ShowsOutline(0, RECT{0, 0, 640, 480}));
    EXPECT_TRUE(surface.ShowsOutline(2, RECT{17, 9, 623, 471}));
    EXPECT_TRUE(surface.ShowsOutline(2 * 26, RECT{320, 234, 320, 246})) << "an outline of no width shows nothing";
    EXPECT_EQ(surface.canvas.image(), surface.original);
}

TEST(AnimateRectTest, NothingToDrawOnShowsNothing)
{
    RecordingSurface surface;
    surface.lend = false;
    AnimateRect(surface, RECT{0, 0, 640, 480}, RECT{320, 240, 320, 240}, 20, FALSE);
    EXPECT_TRUE(surface.flushes.empty());
    EXPECT_EQ(surface.released, nullptr);
}

}  // namespace
