/*
 * Checks image lists by drawing them onto a small canvas and reading back single pixels. Most
 * tests fill a list from the same strip of three coloured squares on magenta, so a pixel tells
 * both which image was drawn and whether its surroundings were transparent. Others cover icons,
 * which are scaled to the list's size, and lists cut directly from a QImage. IsGround tells that a
 * pixel was left untouched, which sets transparent apart from drawn in some colour.
 */
#include <QGuiApplication>
#include <QPalette>
#include <gtest/gtest.h>

#include "platform/ImageList.h"
#include "support/Canvas.h"

namespace {

constexpr COLORREF kMagenta = RGB(255, 0, 255);
constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);

// A strip of three 4 x 4 images on magenta: image i has a solid square of its own colour at
// (1, 1)-(3, 3).
CBitmap* MakeStrip(CBitmap& bitmap)
{
    // The format has no alpha channel, so any transparency in the list must come from the mask
    // colour.
    QImage strip(12, 4, QImage::Format_RGB32);
    strip.fill(ToQColor(kMagenta));
    // A colour per image shows which one was drawn. Image 2 covers columns 8 to 11 of the strip,
    // with its square at columns 9 and 10.
    const COLORREF colours[] = {kRed, RGB(0, 255, 0), kBlue};
    for (int i = 0; i < 3; ++i)
        for (int y = 1; y < 3; ++y)
            for (int x = 1; x < 3; ++x)
                strip.setPixel(4 * i + x, y, ToQColor(colours[i]).rgb());
    // The caller's bitmap takes the handle and has to outlive the returned pointer, which points
    // to it.
    bitmap.Attach(CreateBitmapFromImage(strip));
    return &bitmap;
}

TEST(ImageListTest, BitmapIsCutIntoImagesWithTheMaskColourTransparent)
{
    CImageList list;
    ASSERT_TRUE(list.Create(4, 4, ILC_COLOR32 | ILC_MASK, 0, 1));
    CBitmap bitmap;
    // Add returns the index of the first image it added, not how many there were: the 12-pixel
    // strip gives three images of 4.
    ASSERT_EQ(list.Add(MakeStrip(bitmap), kMagenta), 0);
    ASSERT_EQ(list.GetImageCount(), 3);

    Canvas canvas(10, 10);
    // Drawn at (3, 3), the square at (1, 1) to (2, 2) of the image lands on (4, 4) to (5, 5), and
    // the masked border around it leaves the ground alone.
    ASSERT_TRUE(ImageList_Draw(list.GetSafeHandle(), 2, &canvas.dc(), 3, 3, ILD_NORMAL));
    EXPECT_EQ(canvas.Pixel(4, 4), kBlue);
    EXPECT_EQ(canvas.Pixel(5, 5), kBlue);
    EXPECT_TRUE(canvas.IsGround(3, 3)) << "magenta is not drawn";
    EXPECT_TRUE(canvas.IsGround(6, 6));
    EXPECT_FALSE(ImageList_Draw(list.GetSafeHandle(), 3, &canvas.dc(), 0, 0, ILD_NORMAL));
    EXPECT_FALSE(ImageList_Draw(nullptr, 0, &canvas.dc(), 0, 0, ILD_NORMAL));

    ASSERT_TRUE(list.Remove(0));
    EXPECT_EQ(list.GetImageCount(), 2);
    Canvas after(10, 10);
    list.Draw(&after.dc(), 0, POINT{0, 0}, ILD_NORMAL);
    EXPECT_EQ(after.Pixel(1, 1), RGB(0, 255, 0)) << "later images move down";
    EXPECT_FALSE(list.Remove(5));
    // Index -1 removes all images, whereas another index out of range, such as 5 above, is
    // refused.
    EXPECT_TRUE(list.Remove(-1));
    EXPECT_EQ(list.GetImageCount(), 0);
}

TEST(ImageListTest, BackgroundColourFillsUnlessTransparentIsAsked)
{
    CImageList list;
    list.Create(4, 4, ILC_COLOR32 | ILC_MASK, 0, 1);
    CBitmap bitmap;
    list.Add(MakeStrip(bitmap), kMagenta);
    // The return value is the previous colour, and a new list has none.
    EXPECT_EQ(list.SetBkColor(RGB(9, 9, 9)), CLR_NONE);

    Canvas filled(10, 10);
    list.Draw(&filled.dc(), 0, POINT{2, 2}, ILD_NORMAL);
    // This pixel is masked out in the image, so the list's background colour shows through.
    EXPECT_EQ(filled.Pixel(2, 2), RGB(9, 9, 9));
    EXPECT_EQ(filled.Pixel(3, 3), kRed);
    EXPECT_TRUE(filled.IsGround(6, 6));

    Canvas clear(10, 10);
    list.Draw(&clear.dc(), 0, POINT{2, 2}, ILD_TRANSPARENT);
    EXPECT_TRUE(clear.IsGround(2, 2));
    EXPECT_EQ(clear.Pixel(3, 3), kRed);
}

TEST(ImageListTest, SelectedBlendsHalfWithTheHighlightColour)
{
    const QPalette saved = QGuiApplication::palette();
    QPalette palette = saved;
    // A fixed highlight makes the blend predictable: half of red (255, 0, 0) and half of (0, 0,
    // 200) is (127.5, 0, 100), hence the tolerance of 1.
    palette.setColor(QPalette::All, QPalette::Highlight, ToQColor(RGB(0, 0, 200)));
    QGuiApplication::setPalette(palette);

    CImageList list;
    list.Create(4, 4, ILC_COLOR32 | ILC_MASK, 0, 1);
    CBitmap bitmap;
    list.Add(MakeStrip(bitmap), kMagenta);
    Canvas canvas(10, 10);
    ASSERT_TRUE(list.DrawIndirect(&canvas.dc(), 0, POINT{0, 0}, SIZE{16, 16}, POINT{0, 0}, ILD_SELECTED, SRCCOPY,
                                  CLR_DEFAULT, CLR_DEFAULT));
    const COLORREF blended = canvas.Pixel(1, 1);
    EXPECT_NEAR(GetRValue(blended), 127, 1);
    EXPECT_EQ(GetGValue(blended), 0);
    EXPECT_NEAR(GetBValue(blended), 100, 1);
    EXPECT_TRUE(canvas.IsGround(0, 0)) << "transparent pixels stay transparent";

    Canvas own(10, 10);
    // The foreground colour decides the blend: CLR_DEFAULT above means the highlight colour,
    // CLR_NONE means no blending even when selected. The zero size stands for the whole image.
    list.DrawIndirect(&own.dc(), 0, POINT{0, 0}, SIZE{}, POINT{}, ILD_SELECTED, SRCCOPY, CLR_DEFAULT, CLR_NONE);
    EXPECT_EQ(own.Pixel(1, 1), kRed) << "no foreground colour, no blending";
    QGuiApplication::setPalette(saved);
}

TEST(ImageListTest, DrawIndirectDrawsThePartFromItsOrigin)
{
    CImageList list;
    list.Create(4, 4, ILC_COLOR32 | ILC_MASK, 0, 1);
    CBitmap bitmap;
    list.Add(MakeStrip(bitmap), CLR_NONE);
    Canvas canvas(10, 10);
    // Takes the 2 x 2 part that starts at (2, 2) of image 1 and puts its corner at (5, 5). So (5,
    // 5) shows the last pixel of the green square and (6, 6) shows the border pixel (3, 3).
    list.DrawIndirect(&canvas.dc(), 1, POINT{5, 5}, SIZE{2, 2}, POINT{2, 2});
    EXPECT_EQ(canvas.Pixel(5, 5), RGB(0, 255, 0)) << "pixel (2, 2) of the image";
    EXPECT_EQ(canvas.Pixel(6, 6), kMagenta) << "without a mask colour magenta is drawn";
    EXPECT_TRUE(canvas.IsGround(7, 7));
    EXPECT_TRUE(canvas.IsGround(4, 4));
}

TEST(ImageListTest, IconsAreScaledToTheListSizeAndComeBackOut)
{
    CImageList list;
    ASSERT_TRUE(list.Create(16, 16, ILC_COLOR, 0, 1));
    // A list that already exists cannot be created again, even with the same arguments.
    EXPECT_FALSE(list.Create(16, 16, ILC_COLOR, 0, 1));
    QImage big(32, 32, QImage::Format_ARGB32);
    big.fill(Qt::transparent);
    // Only the left half is opaque. Scaled from 32 to 16 it fills columns 0 to 7, so drawn at (4,
    // 2) it covers x from 4 to 11 and y from 2 to 17.
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 16; ++x)
            big.setPixel(x, y, qRgba(255, 0, 0, 255));
    HICON icon = CreateIconFromImage(big);
    ASSERT_EQ(list.Add(icon), 0);

    Canvas canvas(20, 20);
    list.Draw(&canvas.dc(), 0, POINT{4, 2}, ILD_NORMAL);
    EXPECT_EQ(canvas.Pixel(4, 2), kRed);
    EXPECT_EQ(canvas.Pixel(10, 17), kRed);
    EXPECT_TRUE(canvas.IsGround(13, 10)) << "the transparent right half";
    EXPECT_TRUE(canvas.IsGround(4, 18)) << "16 pixels high";

    // The extracted icon is a handle of its own, which the caller has to destroy.
    HICON back = list.ExtractIcon(0);
    ASSERT_NE(back, nullptr);
    const QImage out = IconImage(back);
    EXPECT_EQ(out.size(), QSize(16, 16));
    EXPECT_EQ(qAlpha(out.pixel(15, 0)), 0);
    EXPECT_EQ(out.pixel(0, 0), qRgba(255, 0, 0, 255));
    DestroyIcon(back);
    EXPECT_EQ(list.ExtractIcon(1), nullptr);
    EXPECT_TRUE(list.GetImage(-1).isNull());
    EXPECT_TRUE(list.DeleteImageList());
    EXPECT_EQ(list.GetSafeHandle(), nullptr);
    EXPECT_EQ(list.Add(icon), -1) << "a deleted list takes no images";
    // Adding the icon did not hand it over: it is still passed to Add after the list is deleted,
    // and it is destroyed here.
    DestroyIcon(icon);
}

}  // namespace

namespace {

// A list cut from a strip of pictures: as many images as fit across it, none from a strip that
// is missing or narrower than one image.
TEST(ImageListStripTest, ImagesCutFromAStripOrNoneFromNone)
{
    // 25 columns hold two images of 10; the 5 left over are dropped rather than made into a
    // partial image.
    QImage strip(25, 10, QImage::Format_ARGB32);
    strip.fill(qRgba(0, 0, 255, 255));
    CImageList cut;
    ASSERT_TRUE(cut.Create(strip, 10, 1, CLR_NONE));
    EXPECT_EQ(cut.GetImageCount(), 2);
    // 0 stands for a null image, and 9 is one column short of a single picture; Create has to
    // report failure for both.
    for (const int width : {0, 9}) {
        CImageList none;
        EXPECT_FALSE(none.Create(width == 0 ? QImage() : strip.copy(0, 0, width, 10), 10, 1, CLR_NONE)) << width;
    }
}

}  // namespace
