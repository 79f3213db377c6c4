/*
 * Exercises the handle-based functions for bitmaps, icons and palettes, mostly by sending a known
 * picture through a conversion and comparing what comes back. Device-independent bitmaps are built
 * as one block of header, colour table and pixels, with rows stored bottom first and padded to 4
 * bytes. The tests also fix ownership: handles from the create and copy calls, and the bitmaps
 * GetIconInfo hands out, are deleted by the caller, and the icons made from them must not depend
 * on them.
 */
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "platform/GdiObjects.h"

namespace {

// A DIB in one block: header, colour table, pixels, as GetDIBits and CreateDIBitmap take it.
struct DibBlock {
    std::vector<BYTE> bytes;
    // Points into the vector, so the result is invalid once bytes is resized and has to be fetched
    // again.
    BITMAPINFO* Info() { return reinterpret_cast<BITMAPINFO*>(bytes.data()); }
    // The pixels follow the 40-byte header and 4 bytes for each table entry, so with two entries
    // they start at byte 48.
    BYTE* Bits(std::size_t tableEntries) { return bytes.data() + 40 + 4 * tableEntries; }
};

// Reads a bitmap in two calls. The first passes no pixel buffer and only fills in the header,
// which gives the image size; the second copies the rows into the enlarged block. tableEntries
// must match the bit count, 2 for monochrome and 0 for 24 or 32 bits, or the pixels would be
// looked for at the wrong offset.
DibBlock ReadBack(HBITMAP bitmap, WORD bitCount, std::size_t tableEntries)
{
    DibBlock dib;
    dib.bytes.assign(40 + 4 * tableEntries, 0);
    // Only the header size, planes, bit count and compression are given; width, height and image
    // size stay 0 for the first call to fill in.
    BITMAPINFOHEADER header{40, 0, 0, 1, bitCount, BI_RGB, 0, 0, 0, 0, 0};
    std::memcpy(dib.bytes.data(), &header, sizeof header);
    HDC screen = GetDC(nullptr);
    EXPECT_NE(GetDIBits(screen, bitmap, 0, 0, nullptr, dib.Info(), DIB_RGB_COLORS), 0);
    const DWORD imageSize = dib.Info()->bmiHeader.biSizeImage;
    // Growing the vector may move it, which is why Info() and Bits() are called afresh below.
    dib.bytes.resize(dib.bytes.size() + imageSize);
    const LONG height = dib.Info()->bmiHeader.biHeight;
    EXPECT_EQ(GetDIBits(screen, bitmap, 0, height, dib.Bits(tableEntries), dib.Info(), DIB_RGB_COLORS),
              height);
    ReleaseDC(nullptr, screen);
    return dib;
}

QImage TestPicture(int side)
{
    QImage picture(side, side, QImage::Format_ARGB32);
    // The left half is opaque and the right half fully transparent, yet the transparent pixels
    // keep their colours, so a conversion that clears or premultiplies them is noticed.
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
            picture.setPixel(x, y, qRgba(x * 7 % 256, y * 5 % 256, (x + y) % 256, x < side / 2 ? 255 : 0));
    return picture;
}

}  // namespace

TEST(GdiObjects, DescribesBitmapsOfEachDepth)
{
    struct Case {
        QImage::Format format;
        WORD bits;
        // Rows are rounded up to 2 bytes here, not 4: 18 pixels take 3 bytes at 1 bit, rounded to
        // 4, while 18 and 54 bytes stay as they are. The 16-bit image is expected as 32 bits,
        // hence 72.
        LONG widthBytes;
    } cases[] = {{QImage::Format_Mono, 1, 4}, {QImage::Format_Indexed8, 8, 18},
                 {QImage::Format_BGR888, 24, 54}, {QImage::Format_ARGB32, 32, 72},
                 {QImage::Format_RGB16, 32, 72}};
    for (const Case& c : cases) {
        QImage image(18, 5, c.format);
        // The indexed formats need a colour table with 2 or 256 entries before they are turned
        // into a bitmap.
        if (c.format == QImage::Format_Indexed8 || c.format == QImage::Format_Mono)
            image.setColorCount(c.format == QImage::Format_Mono ? 2 : 256);
        HBITMAP bitmap = CreateBitmapFromImage(image);
        BITMAP description{};
        ASSERT_EQ(GetObjectA(bitmap, sizeof description, &description), int(sizeof description));
        EXPECT_EQ(description.bmWidth, 18);
        EXPECT_EQ(description.bmHeight, 5);
        EXPECT_EQ(description.bmPlanes, 1);
        EXPECT_EQ(description.bmBitsPixel, c.bits);
        EXPECT_EQ(description.bmWidthBytes, c.widthBytes);
        EXPECT_TRUE(DeleteObject(bitmap));
    }
    EXPECT_EQ(GetObjectA(nullptr, sizeof(BITMAP), nullptr), 0);
}

TEST(GdiObjects, ThirtyTwoBitDibRoundTripKeepsEveryByte)
{
    const QImage picture = TestPicture(9);
    HBITMAP bitmap = CreateBitmapFromImage(picture);
    DibBlock dib = ReadBack(bitmap, 32, 0);
    EXPECT_EQ(dib.Info()->bmiHeader.biSizeImage, 9u * 9 * 4);
    // Bottom row first.
    QRgb first;
    // Picture row 8 is the last of nine, so its first pixel must be the first one in the block.
    std::memcpy(&first, dib.Bits(0), 4);
    EXPECT_EQ(first, picture.pixel(0, 8));

    HDC screen = GetDC(nullptr);
    HBITMAP rebuilt = CreateDIBitmap(screen, &dib.Info()->bmiHeader, CBM_INIT, dib.Bits(0), dib.Info(),
                                     DIB_RGB_COLORS);
    ReleaseDC(nullptr, screen);
    ASSERT_NE(rebuilt, nullptr);
    // The comparison includes alpha and the colours of transparent pixels, so no byte may be lost
    // either way.
    EXPECT_EQ(rebuilt->image, picture);
    DeleteObject(bitmap);
    DeleteObject(rebuilt);
}

TEST(GdiObjects, MonochromeDibCarriesBlackAndWhiteTable)
{
    QImage mask(32, 32, QImage::Format_Mono);
    mask.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
    mask.fill(0);
    mask.setPixel(3, 0, 1);
    HBITMAP bitmap = CreateBitmapFromImage(mask);
    DibBlock dib = ReadBack(bitmap, 1, 2);
    // 32 pixels at 1 bit fill exactly 4 bytes, and 32 such rows make 128.
    EXPECT_EQ(dib.Info()->bmiHeader.biSizeImage, 128u);
    const RGBQUAD* table = dib.Info()->bmiColors;
    EXPECT_EQ(table[0].rgbRed + table[0].rgbGreen + table[0].rgbBlue, 0);
    // The bitwise AND is 255 only if all three channels are 255.
    EXPECT_EQ(table[1].rgbRed & table[1].rgbGreen & table[1].rgbBlue, 255);
    // Top row is the last DIB row; pixel 3 is bit 4 of its first byte.
    EXPECT_EQ(dib.Bits(2)[31 * 4], 0x10);
    DeleteObject(bitmap);
}

TEST(GdiObjects, RefusesWhatItCannotConvert)
{
    QImage indexed(4, 4, QImage::Format_Indexed8);
    indexed.setColorCount(256);
    HBITMAP bitmap = CreateBitmapFromImage(indexed);
    BITMAPINFO info{};
    info.bmiHeader = {40, 4, 4, 1, 4, BI_RGB, 0, 0, 0, 0, 0};
    EXPECT_EQ(GetDIBits(nullptr, bitmap, 0, 4, nullptr, &info, DIB_RGB_COLORS), 0) << "4 bits from 8";
    DeleteObject(bitmap);

    // Only the compression field is out of the ordinary here, so it alone must cause the refusal.
    BITMAPINFOHEADER header{40, 4, 4, 1, 32, 1 /* run-length */, 0, 0, 0, 0, 0};
    const std::vector<BYTE> pixels(64);
    BITMAPINFO described{header, {}};
    EXPECT_EQ(CreateDIBitmap(nullptr, &header, CBM_INIT, pixels.data(), &described, DIB_RGB_COLORS),
              nullptr);
    // A width of 0 is refused even when no pixels are passed.
    header = {40, 0, 4, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    EXPECT_EQ(CreateDIBitmap(nullptr, &header, 0, nullptr, nullptr, DIB_RGB_COLORS), nullptr);
}

TEST(GdiObjects, IconKeepsCopiesOfItsBitmaps)
{
    HICON icon = CreateIconFromImage(TestPicture(16));
    ICONINFO info{};
    // The two bitmaps handed out are new ones that the caller has to delete.
    ASSERT_TRUE(GetIconInfo(icon, &info));
    EXPECT_EQ(info.hbmMask->image.format(), QImage::Format_Mono);
    ASSERT_NE(info.hbmColor, nullptr);
    // A mask bit of 1 means transparent. With a side of 16 the transparent half starts at x = 8,
    // so pixel 15 is masked and pixel 0 is not.
    EXPECT_EQ(info.hbmMask->image.pixelIndex(15, 0), 1) << "transparent half is masked";
    EXPECT_EQ(info.hbmMask->image.pixelIndex(0, 0), 0);

    HICON copy = CreateIconIndirect(&info);
    // The bitmaps go before the new icon is looked at, which would fail if the icon only referred
    // to them.
    DeleteObject(info.hbmMask);
    DeleteObject(info.hbmColor);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(IconImage(copy), IconImage(icon));
    DestroyIcon(copy);
    DestroyIcon(icon);
}

TEST(GdiObjects, CopiedIconOutlivesItsOriginalAndKeepsItsPicture)
{
    HICON icon = CreateIconFromImage(TestPicture(16));
    const QImage picture = IconImage(icon);
    HICON copy = CopyIcon(icon);
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, icon);
    // The original is destroyed first, so the copy must hold its own picture.
    DestroyIcon(icon);
    EXPECT_EQ(IconImage(copy), picture);

    ICONINFO info{};
    ASSERT_TRUE(GetIconInfo(copy, &info));
    // Painting over the returned bitmaps must not reach the icon they came from.
    info.hbmColor->image.fill(Qt::red);
    info.hbmMask->image.fill(1);
    EXPECT_EQ(IconImage(copy), picture) << "its bitmaps are the caller's own";
    DeleteObject(info.hbmMask);
    DeleteObject(info.hbmColor);
    DestroyIcon(copy);
    EXPECT_EQ(CopyIcon(nullptr), nullptr);
}

TEST(GdiObjects, MonochromeIconFromMaskAlone)
{
    // Without a colour bitmap the mask holds two halves, one above the other: rows 0..7 are the
    // AND mask and rows 8..15 the XOR mask. An 8x16 mask therefore makes an 8x8 icon.
    QImage mask(8, 16, QImage::Format_Mono);
    mask.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
    mask.fill(0);
    mask.setPixel(0, 0, 1);   // AND: transparent
    mask.setPixel(1, 8, 1);   // XOR: white
    HBITMAP bitmap = CreateBitmapFromImage(mask);
    ICONINFO info{TRUE, 0, 0, bitmap, nullptr};
    HICON icon = CreateIconIndirect(&info);
    DeleteObject(bitmap);
    ASSERT_NE(icon, nullptr);
    const QImage picture = IconImage(icon);
    EXPECT_EQ(picture.size(), QSize(8, 8));
    // AND 1 with XOR 0 gives a transparent pixel, AND 0 with XOR 1 opaque white, and AND 0 with
    // XOR 0 opaque black.
    EXPECT_EQ(qAlpha(picture.pixel(0, 0)), 0);
    EXPECT_EQ(picture.pixel(1, 0), 0xFFFFFFFFu);
    EXPECT_EQ(picture.pixel(2, 0), 0xFF000000u);
    ICONINFO back{};
    ASSERT_TRUE(GetIconInfo(icon, &back));
    // An icon made from a mask alone reports no colour bitmap, so only the mask is left to delete.
    EXPECT_EQ(back.hbmColor, nullptr);
    DeleteObject(back.hbmMask);
    DestroyIcon(icon);

    // Seven rows cannot be split into two equal halves.
    mask = QImage(8, 7, QImage::Format_Mono);
    bitmap = CreateBitmapFromImage(mask);
    info.hbmMask = bitmap;
    EXPECT_EQ(CreateIconIndirect(&info), nullptr) << "odd mask height";
    DeleteObject(bitmap);
}

TEST(GdiObjects, PalettesAndTheStockOne)
{
    auto* stock = static_cast<HPALETTE>(GetStockObject(DEFAULT_PALETTE));
    ASSERT_NE(stock, nullptr);
    WORD count = 0;
    // For a palette GetObjectA returns the number of entries as a single WORD.
    EXPECT_EQ(GetObjectA(stock, sizeof count, &count), int(sizeof count));
    EXPECT_EQ(count, 20);
    EXPECT_TRUE(DeleteObject(stock));
    EXPECT_EQ(GetStockObject(DEFAULT_PALETTE), stock) << "the stock palette survives DeleteObject";

    // LOGPALETTE ends in an array of one entry, so the two further entries are placed directly
    // behind it to make up the three that the header announces.
    struct {
        LOGPALETTE head;
        PALETTEENTRY more[2];
    } logical{{0x300, 3, {{1, 2, 3, 0}}}, {{4, 5, 6, 0}, {7, 8, 9, 0}}};
    HPALETTE palette = CreatePalette(&logical.head);
    ASSERT_NE(palette, nullptr);
    PALETTEENTRY entries[3]{};
    // Five entries are asked for from index 1, but only indexes 1 and 2 exist. Two are written,
    // and entries[1] is the palette's last, 7, 8, 9.
    EXPECT_EQ(GetPaletteEntries(palette, 1, 5, entries), 2u);
    EXPECT_EQ(entries[1].peBlue, 9);

    HDC screen = GetDC(nullptr);
    EXPECT_EQ(SelectPalette(screen, palette, FALSE), stock);
    // Putting the stock palette back hands out the custom one, which is then no longer selected
    // when it is deleted.
    EXPECT_EQ(SelectPalette(screen, stock, FALSE), palette);
    ReleaseDC(nullptr, screen);
    DeleteObject(palette);

    logical.head.palVersion = 0x200;
    EXPECT_EQ(CreatePalette(&logical.head), nullptr);
}

TEST(GdiObjects, DibsOfEveryDepthDecodeToTheirColours)
{
    // Two pixels in one row: the table's colours 1 and 0, or the direct colours red and blue.
    const RGBQUAD table[2] = {{255, 0, 0, 0}, {0, 0, 255, 0}};  // blue, red
    // One two-pixel row at a given depth. Indexed rows hold the indexes 1 then 0, from the high
    // bits down: 0x80 at 1 bit, 0x10 at 4 bits. Direct rows are little-endian, so at 16 bits
    // 0x7C00 is red and 0x001F blue, and at 24 bits each pixel is stored blue, green, red, with 6
    // bytes padded to 8.
    struct Case {
        WORD bitCount;
        std::vector<BYTE> row;  // padded to 4 bytes
        bool indexed;
    } cases[] = {{1, {0x80, 0, 0, 0}, true},
                 {4, {0x10, 0, 0, 0}, true},
                 {8, {1, 0, 0, 0}, true},
                 {16, {0x00, 0x7C, 0x1F, 0x00}, false},  // 5-5-5: red, blue
                 {24, {0, 0, 255, 255, 0, 0, 0, 0}, false},
                 {32, {0, 0, 255, 0, 255, 0, 0, 0}, false}};
    for (const Case& c : cases) {
        std::vector<BYTE> info(sizeof(BITMAPINFOHEADER) + sizeof table);
        // The header claims two table entries only for the indexed depths. The table is copied in
        // behind it in every case, but the direct depths must not use it.
        const BITMAPINFOHEADER header{40, 2, 1, 1, c.bitCount, BI_RGB, 0, 0, 0, c.indexed ? 2u : 0u, 0};
        std::memcpy(info.data(), &header, sizeof header);
        std::memcpy(info.data() + sizeof header, table, sizeof table);
        HBITMAP bitmap = CreateDIBitmap(nullptr, &header, CBM_INIT, c.row.data(),
                                        reinterpret_cast<BITMAPINFO*>(info.data()), DIB_RGB_COLORS);
        ASSERT_NE(bitmap, nullptr) << c.bitCount;
        // Masking off the alpha byte leaves only the colour to compare, so one expected value
        // serves all depths.
        EXPECT_EQ(bitmap->image.pixel(0, 0) & 0xFFFFFF, 0xFF0000u) << c.bitCount << " bits, red first";
        EXPECT_EQ(bitmap->image.pixel(1, 0) & 0xFFFFFF, 0x0000FFu) << c.bitCount << " bits, blue second";
        DeleteObject(bitmap);
    }
}

TEST(GdiObjects, TwentyFourBitRowsFromAThirtyTwoBitBitmap)
{
    QImage picture(3, 2, QImage::Format_ARGB32);
    picture.fill(qRgba(1, 2, 3, 4));
    picture.setPixel(2, 1, qRgba(9, 8, 7, 6));
    HBITMAP bitmap = CreateBitmapFromImage(picture);
    DibBlock dib = ReadBack(bitmap, 24, 0);
    EXPECT_EQ(dib.Info()->bmiHeader.biSizeImage, 2u * 12) << "9 bytes a row, padded to 12";
    // The bottom row comes first, and its third pixel starts at byte 6 as blue 7, green 8, red 9;
    // the alpha value has no place in 24 bits.
    const BYTE* bottom = dib.Bits(0);
    EXPECT_EQ(bottom[6], 7);
    EXPECT_EQ(bottom[7], 8);
    EXPECT_EQ(bottom[8], 9);
    EXPECT_EQ(dib.Bits(0)[12], 3) << "the top row follows, blue first";
    DeleteObject(bitmap);
}
