/*
 * Checks drawing through memory device contexts and who owns the bitmaps and icons involved. A
 * bitmap is selected into a context, drawn on through it and copied to a Canvas, and pixels are
 * read back at both ends. A bitmap belongs to one context at a time and must be deselected before
 * DeleteObject() accepts it, which dictates the order of calls in the back buffer tests.
 */
#include <gtest/gtest.h>

#include "platform/GdiObjects.h"
#include "support/Canvas.h"

namespace {

constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kGreen = RGB(0, 255, 0);

// Reads the bitmap's image directly instead of through a context, so it also works while the
// bitmap is selected. The handle is dereferenced, so the bitmap must have been created.
COLORREF PixelOf(const CBitmap& bitmap, int x, int y)
{
    return FromQColor(QColor::fromRgb(bitmap.GetSafeHandle()->image.pixel(x, y)));
}

TEST(MemoryDCTest, DrawsIntoTheSelectedBackBufferAndBlitsItOut)
{
    CDC memory;
    ASSERT_TRUE(memory.CreateCompatibleDC(nullptr));
    EXPECT_FALSE(memory.CreateCompatibleDC(nullptr));
    CBitmap back;
    ASSERT_TRUE(back.CreateCompatibleBitmap(&memory, 30, 20));
    BITMAP description{};
    ASSERT_GT(back.GetBitmap(&description), 0);
    EXPECT_EQ(description.bmWidth, 30);
    EXPECT_EQ(description.bmHeight, 20);
    EXPECT_EQ(description.bmBitsPixel, 32);

    // The previous bitmap is kept because selecting it again is how the back buffer is released
    // further down.
    CBitmap* initial = memory.SelectObject(&back);
    ASSERT_NE(initial, nullptr) << "the stock bitmap comes back to deselect with";
    EXPECT_EQ(back.GetSelectedInto(), &memory);
    memory.FillSolidRect(0, 0, 30, 20, kGreen);
    // R2_NOT inverts what is already there, and the null brush leaves the inside alone, so only
    // the outline changes: green (0, 255, 0) becomes (255, 0, 255).
    memory.SetROP2(R2_NOT);
    memory.SelectStockObject(NULL_BRUSH);
    memory.Rectangle(5, 5, 15, 15);
    EXPECT_EQ(PixelOf(back, 5, 5), RGB(255, 0, 255)) << "inverting an opaque pixel keeps it opaque";

    Canvas window(40, 40);
    ASSERT_TRUE(window.dc().BitBlt(0, 0, 30, 20, &memory, 0, 0, SRCCOPY));
    EXPECT_EQ(window.Pixel(0, 0), kGreen);
    EXPECT_EQ(window.Pixel(5, 5), RGB(255, 0, 255));
    // The copy covers columns 0 to 29, so column 30 is the first one left untouched.
    EXPECT_TRUE(window.IsGround(30, 0));

    EXPECT_FALSE(back.DeleteObject()) << "a selected bitmap cannot be deleted";
    EXPECT_EQ(memory.SelectObject(initial), &back);
    EXPECT_EQ(back.GetSelectedInto(), nullptr);
    EXPECT_FALSE(memory.BitBlt(0, 0, 1, 1, &window.dc(), 0, 0, SRCCOPY)) << "nothing to draw on now";
    EXPECT_TRUE(back.DeleteObject());
}

TEST(MemoryDCTest, ReplacingTheBackBufferFollowsTheResizeOrder)
{
    CDC memory;
    memory.CreateCompatibleDC(nullptr);
    // Held by pointer so that the test can choose when each bitmap is destroyed, even while it is
    // selected.
    auto first = std::make_unique<CBitmap>();
    first->CreateCompatibleBitmap(&memory, 10, 10);
    memory.SelectObject(first.get());
    auto second = std::make_unique<CBitmap>();
    second->CreateCompatibleBitmap(&memory, 20, 10);
    // Select the new one, then delete the old one, which is no longer selected.
    EXPECT_EQ(memory.SelectObject(second.get()), first.get());
    EXPECT_TRUE(first->DeleteObject());
    memory.FillSolidRect(0, 0, 20, 10, kRed);
    // The far corner of the 20 by 10 bitmap lies outside the old one, which was 10 wide, so the
    // fill must have reached the new buffer.
    EXPECT_EQ(PixelOf(*second, 19, 9), kRed);

    CDC other;
    other.CreateCompatibleDC(nullptr);
    EXPECT_EQ(other.SelectObject(second.get()), nullptr) << "one context at a time";
    second.reset();  // destroying a selected bitmap deselects it
    memory.FillSolidRect(0, 0, 20, 10, kGreen);  // draws nothing, touches no freed image
    EXPECT_EQ(memory.GetImage(), nullptr);
}

TEST(MemoryDCTest, WindowContextsTakeNoBitmap)
{
    Canvas window(4, 4);
    CBitmap bitmap;
    bitmap.CreateCompatibleBitmap(nullptr, 4, 4);
    EXPECT_EQ(window.dc().SelectObject(&bitmap), nullptr);
    EXPECT_FALSE(window.dc().CreateCompatibleDC(nullptr));
    CBitmap tooLarge;
    EXPECT_FALSE(tooLarge.CreateCompatibleBitmap(nullptr, 40000, 1));
    EXPECT_FALSE(tooLarge.CreateCompatibleBitmap(nullptr, 0, 1));
}

TEST(BitmapTest, AttachTakesOwnershipAndDetachGivesItBack)
{
    QImage picture(3, 2, QImage::Format_ARGB32);
    picture.fill(qRgb(1, 2, 3));
    CBitmap bitmap;
    HBITMAP handle = CreateBitmapFromImage(picture);
    ASSERT_TRUE(bitmap.Attach(handle));
    // The bitmap already holds a handle, so a second one is refused. After Detach() the handle
    // belongs to the test again, which deletes it itself.
    EXPECT_FALSE(bitmap.Attach(handle));
    EXPECT_EQ(bitmap.GetSafeHandle(), handle);
    EXPECT_EQ(bitmap.Detach(), handle);
    EXPECT_FALSE(bitmap.IsCreated());
    DeleteObject(handle);
}

TEST(DrawIconTest, IconIsDrawnAtItsOwnSizeWithItsTransparency)
{
    QImage picture(8, 6, QImage::Format_ARGB32);
    picture.fill(Qt::transparent);
    // Only row 2 is opaque. Drawn at (5, 5), it lands on canvas row 7, columns 5 to 12, so column
    // 13 is the first beyond the icon.
    for (int x = 0; x < 8; ++x)
        picture.setPixel(x, 2, qRgba(255, 0, 0, 255));
    HICON icon = CreateIconFromImage(picture);
    Canvas canvas(20, 20);
    ASSERT_TRUE(canvas.dc().DrawIcon(5, 5, icon));
    EXPECT_EQ(canvas.Pixel(5, 7), kRed);
    EXPECT_EQ(canvas.Pixel(12, 7), kRed);
    EXPECT_TRUE(canvas.IsGround(13, 7));
    EXPECT_TRUE(canvas.IsGround(5, 5)) << "transparent pixels leave the ground";
    EXPECT_FALSE(canvas.dc().DrawIcon(0, 0, nullptr));
    DestroyIcon(icon);
}

}  // namespace
