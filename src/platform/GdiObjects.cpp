/*
 * Converts pixels between Qt images and DIB memory, and builds icons and palettes as
 * heap-allocated handles. Incoming DIBs are decoded pixel by pixel through DibSource into ARGB32
 * images; outgoing rows go through WriteDibRow, which copies a row whole when the depths match and
 * otherwise converts it with BitmapPixel. Both directions and the icon code depend on one
 * convention: a source without alpha yields 0 in the fourth byte of a pixel, and IconImage falls
 * back to the mask when that byte is 0 throughout. The only shared state is the stock palette,
 * which DeleteObject recognises by its flag and leaves alone.
 */
#include "platform/GdiObjects.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

// Serves both as the white value to compare with and as the mask that strips the fourth byte, so
// it must stay without alpha bits.
constexpr QRgb White = 0xFFFFFF;
constexpr LONG MaxDibSide = 32767;

int ImageDepth(const QImage& image)
{
    switch (image.format()) {
    case QImage::Format_Mono: return 1;
    case QImage::Format_Indexed8: return 8;
    case QImage::Format_BGR888: return 24;
    default: return 32;
    }
}

// Rounds a row up to whole 32-bit units: 3 pixels at 24 bits are 72 bits, (72 + 31) / 32 = 3
// units, so 12 bytes. The arithmetic is done in size_t so that wide rows do not overflow a LONG.
std::size_t DibStride(LONG width, int bitCount)
{
    return (static_cast<std::size_t>(width) * static_cast<std::size_t>(bitCount) + 31) / 32 * 4;
}

// A pixel as a 32-bit DIB stores it: the fourth byte is alpha for 32-bit bitmaps and 0 otherwise.
std::uint32_t BitmapPixel(const QImage& image, int x, int y)
{
    // The raw value keeps the fourth byte as stored. For the other formats pixel() looks up the
    // colour table where there is one and reports opaque alpha, which the mask below removes.
    if (image.format() == QImage::Format_ARGB32)
        return reinterpret_cast<const QRgb*>(image.constScanLine(y))[x];
    return image.pixel(x, y) & White;
}

QImage MonochromeImage(int width, int height)
{
    QImage image(width, height, QImage::Format_Mono);
    image.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
    // A new QImage has uninitialised pixels, so every bit is cleared to index 0 (black) before
    // callers set single ones.
    image.fill(0);
    return image;
}

// The DIB's pixels as given, read in the DIB's own format.
struct DibSource {
    const BYTE* bits = nullptr;
    LONG width = 0;
    LONG height = 0;        // rows, always positive
    bool bottomUp = true;
    int bitCount = 0;
    std::size_t stride = 0;
    const RGBQUAD* table = nullptr;
    DWORD tableSize = 0;

    std::uint32_t TableColour(unsigned index) const
    {
        // A table may be shorter than the pixel values allow, for example 16 entries at 8 bits, so
        // the index is checked before the table is read.
        if (index >= tableSize)
            return 0;
        const RGBQUAD& q = table[index];
        return qRgb(q.rgbRed, q.rgbGreen, q.rgbBlue) & White;
    }

    // The pixel at column x of row y counted from the top.
    std::uint32_t Pixel(LONG x, LONG y) const
    {
        // y counts from the top, but a bottom-up DIB stores its last row first: with height 10, y
        // = 0 reads stored row 9.
        const BYTE* row = bits + stride * static_cast<std::size_t>(bottomUp ? height - 1 - y : y);
        switch (bitCount) {
        // The leftmost pixel is the highest bit of its byte: x = 10 is bit 5 of byte 1.
        case 1: return TableColour((row[x / 8] >> (7 - x % 8)) & 1);
        // Two pixels share a byte, and the even column takes the high four bits.
        case 4: return TableColour((row[x / 2] >> (x % 2 ? 0 : 4)) & 0xF);
        case 8: return TableColour(row[x]);
        case 16: {
            const unsigned v = row[2 * x] | (row[2 * x + 1] << 8);
            // Repeating the top bits in the low ones stretches 0..31 over the full 0..255: 31
            // becomes 248 | 7 = 255, where a plain shift would stop at 248.
            auto scale = [](unsigned five) { return (five << 3) | (five >> 2); };
            return qRgb(scale((v >> 10) & 31), scale((v >> 5) & 31), scale(v & 31)) & White;
        }
        case 24: return qRgb(row[3 * x + 2], row[3 * x + 1], row[3 * x]) & White;
        default: {
            std::uint32_t v;
            // memcpy because the caller's buffer need not be aligned for a 32-bit read. The fourth
            // byte is kept here, unlike in the other depths.
            std::memcpy(&v, row + 4 * x, 4);
            return v;
        }
        }
    }
};

bool SupportedDibDepth(int bitCount)
{
    return bitCount == 1 || bitCount == 4 || bitCount == 8 || bitCount == 16 || bitCount == 24 ||
           bitCount == 32;
}

// The number of colour table entries that may be read. A biClrUsed of 0, or one at or above the
// depth's maximum, means the full table: at 8 bits, 16 gives 16 but 300 gives 256. Depths above 8
// have no table to index.
DWORD DibTableSize(const BITMAPINFOHEADER& header)
{
    if (header.biBitCount > 8)
        return 0;
    const DWORD full = 1u << header.biBitCount;
    return header.biClrUsed != 0 && header.biClrUsed < full ? header.biClrUsed : full;
}

// Writes 1 << depth entries whatever the image's own table holds, padding with black, so the
// caller's BITMAPINFO needs room for 2 entries at depth 1 and 256 at depth 8.
void WriteColourTable(const QImage& image, RGBQUAD* table, int depth)
{
    const QList<QRgb> colours = image.colorTable();
    for (int i = 0; i < (1 << depth); ++i) {
        const QRgb c = i < colours.size() ? colours[i] : 0;
        table[i] = RGBQUAD{static_cast<BYTE>(qBlue(c)), static_cast<BYTE>(qGreen(c)),
                           static_cast<BYTE>(qRed(c)), 0};
    }
}

void WriteDibRow(const QImage& image, int y, int depth, BYTE* out, std::size_t stride)
{
    // Clears the whole row first so that the padding bytes after the last pixel are defined.
    std::memset(out, 0, stride);
    if (depth == ImageDepth(image)) {
        const std::size_t used = std::min<std::size_t>(stride, image.bytesPerLine());
        std::memcpy(out, image.constScanLine(y), used);
        return;
    }
    // GetDIBits lets a depth other than the image's own through only if it is 24 or 32, so depth /
    // 8 is a whole 3 or 4 bytes. The low bytes of v are blue, green and red in memory order;
    // copying 3 of them drops the fourth.
    for (int x = 0; x < image.width(); ++x) {
        const std::uint32_t v = BitmapPixel(image, x, y);
        std::memcpy(out + static_cast<std::size_t>(x) * (depth / 8), &v, depth / 8);
    }
}

void FillHeaderFrom(const QImage& image, BITMAPINFOHEADER& header, int depth)
{
    // The sign of the incoming height is the caller's choice of row order and must be read before
    // the field is overwritten. This holds for the header query with biBitCount 0 too, so biHeight
    // has to be set even then.
    const bool topDown = header.biHeight < 0;
    header.biWidth = image.width();
    header.biHeight = topDown ? -image.height() : image.height();
    header.biPlanes = 1;
    header.biBitCount = static_cast<WORD>(depth);
    header.biCompression = BI_RGB;
    header.biSizeImage = static_cast<DWORD>(DibStride(image.width(), depth) * image.height());
}

// Built on the first call and shared by every later one, so all screen contexts start with the
// same palette object.
GdiPalette* DefaultPalette()
{
    static GdiPalette stock = [] {
        GdiPalette p;
        p.stock = true;
        p.entries = {{0, 0, 0, 0},       {128, 0, 0, 0},     {0, 128, 0, 0},     {128, 128, 0, 0},
                     {0, 0, 128, 0},     {128, 0, 128, 0},   {0, 128, 128, 0},   {192, 192, 192, 0},
                     {192, 220, 192, 0}, {166, 202, 240, 0}, {255, 251, 240, 0}, {160, 160, 164, 0},
                     {128, 128, 128, 0}, {255, 0, 0, 0},     {0, 255, 0, 0},     {255, 255, 0, 0},
                     {0, 0, 255, 0},     {255, 0, 255, 0},   {0, 255, 255, 0},   {255, 255, 255, 0}};
        return p;
    }();
    return &stock;
}

// The mask as an icon keeps it: white pixels become 1, everything else 0.
QImage MonochromeCopy(const QImage& source, int height)
{
    QImage mono = MonochromeImage(source.width(), height);
    // Compares resolved colours rather than raw bits, so a mask of any depth works. setPixel takes
    // a table index on a Format_Mono image, hence the 1.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < source.width(); ++x)
            if ((BitmapPixel(source, x, y) & White) == White)
                mono.setPixel(x, y, 1);
    return mono;
}

// Pixels from 1, 8 and 24-bit sources arrive with a fourth byte of 0, which later makes HasAlpha
// return false and leaves transparency to the mask.
QImage ColourCopy(const QImage& source)
{
    QImage colour(source.size(), QImage::Format_ARGB32);
    for (int y = 0; y < source.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(colour.scanLine(y));
        for (int x = 0; x < source.width(); ++x)
            row[x] = BitmapPixel(source, x, y);
    }
    return colour;
}

// One nonzero fourth byte is enough. The rows are read as QRgb, so the image must be
// Format_ARGB32.
bool HasAlpha(const QImage& colour)
{
    for (int y = 0; y < colour.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(colour.constScanLine(y));
        for (int x = 0; x < colour.width(); ++x)
            if (qAlpha(row[x]) != 0)
                return true;
    }
    return false;
}

}  // namespace

HGDIOBJ GetStockObject(int index)
{
    return index == DEFAULT_PALETTE ? DefaultPalette() : nullptr;
}

HDC GetDC(HWND window)
{
    if (window)
        return nullptr;
    // Each call makes a separate context, so a palette selected into one does not show in the
    // next; ReleaseDC frees it.
    return new GdiScreenContext{DefaultPalette()};
}

int ReleaseDC(HWND, HDC context)
{
    if (!context)
        return 0;
    delete context;
    return 1;
}

HPALETTE SelectPalette(HDC context, HPALETTE palette, BOOL)
{
    if (!context || !palette)
        return nullptr;
    HPALETTE previous = context->palette;
    // Only the pointer is stored: the context does not take ownership, and the caller still
    // deletes the palette.
    context->palette = palette;
    return previous;
}

UINT RealizePalette(HDC)
{
    return 0;
}

int GetObjectA(HGDIOBJ object, int size, void* buffer)
{
    // dynamic_cast on a null object gives null, so a null handle falls through both branches to
    // the final 0.
    if (auto* bitmap = dynamic_cast<GdiBitmap*>(object)) {
        if (!buffer)
            return sizeof(BITMAP);
        if (size < static_cast<int>(sizeof(BITMAP)))
            return 0;
        const QImage& image = bitmap->image;
        const int depth = ImageDepth(image);
        // The row size here is padded to 16 bits, not to the 32 bits of DibStride: 3 pixels at 24
        // bits give 10 bytes here but 12 in a DIB. Do not use it to size a GetDIBits buffer.
        const BITMAP description{0, image.width(), image.height(),
                                 static_cast<LONG>((image.width() * depth + 15) / 16 * 2), 1,
                                 static_cast<WORD>(depth), nullptr};
        std::memcpy(buffer, &description, sizeof description);
        return sizeof(BITMAP);
    }
    if (auto* palette = dynamic_cast<GdiPalette*>(object)) {
        if (!buffer)
            return sizeof(WORD);
        if (size < static_cast<int>(sizeof(WORD)))
            return 0;
        const auto count = static_cast<WORD>(palette->entries.size());
        std::memcpy(buffer, &count, sizeof count);
        return sizeof(WORD);
    }
    return 0;
}

int GetDIBits(HDC, HBITMAP bitmap, UINT start, UINT lines, void* bits, BITMAPINFO* info, UINT usage)
{
    if (!bitmap || !info || usage != DIB_RGB_COLORS || info->bmiHeader.biSize < sizeof(BITMAPINFOHEADER))
        return 0;
    const QImage& image = bitmap->image;
    BITMAPINFOHEADER& header = info->bmiHeader;
    const int own = ImageDepth(image);
    if (header.biBitCount == 0) {
        FillHeaderFrom(image, header, own);
        return 1;
    }
    const int depth = header.biBitCount;
    // There is no reduction to fewer colours, so 1 and 8 bits are available only from a bitmap
    // that already has that depth.
    if (depth != own && depth != 24 && depth != 32)
        return 0;
    // The header and table are completed before bits is looked at, so a caller can ask with null
    // bits, allocate biSizeImage bytes and call again.
    FillHeaderFrom(image, header, depth);
    if (depth <= 8)
        WriteColourTable(image, info->bmiColors, depth);
    if (!bits)
        return 1;
    const UINT height = static_cast<UINT>(image.height());
    if (start >= height)
        return 0;
    lines = std::min(lines, height - start);
    const std::size_t stride = DibStride(image.width(), depth);
    const bool topDown = header.biHeight < 0;
    for (UINT row = 0; row < lines; ++row) {
        const UINT dibRow = start + row;
        // Maps a DIB row to an image row counted from the top: for a bottom-up DIB of height 10,
        // row 0 is image row 9. The output is packed from the beginning of bits, whatever start
        // is.
        const int y = static_cast<int>(topDown ? dibRow : height - 1 - dibRow);
        WriteDibRow(image, y, depth, static_cast<BYTE*>(bits) + stride * row, stride);
    }
    return static_cast<int>(lines);
}

HBITMAP CreateDIBitmap(HDC, const BITMAPINFOHEADER* header, DWORD init, const void* bits,
                       const BITMAPINFO* info, UINT usage)
{
    if (!header || usage != DIB_RGB_COLORS)
        return nullptr;
    const LONG width = header->biWidth;
    const LONG height = std::abs(header->biHeight);
    if (width <= 0 || width > MaxDibSide || height <= 0 || height > MaxDibSide)
        return nullptr;
    QImage image(width, height, QImage::Format_ARGB32);
    // Without CBM_INIT this is the final content: black with a fourth byte of 0.
    image.fill(0);
    if (init & CBM_INIT) {
        if (!bits || !info)
            return nullptr;
        const BITMAPINFOHEADER& format = info->bmiHeader;
        // The size is given twice and must agree, or Pixel would compute offsets for a different
        // layout. Only magnitudes are compared; the row order is taken from info, not from header.
        if (format.biCompression != BI_RGB || !SupportedDibDepth(format.biBitCount) ||
            format.biWidth != width || std::abs(format.biHeight) != height)
            return nullptr;
        const DibSource source{static_cast<const BYTE*>(bits), width, height, format.biHeight > 0,
                               format.biBitCount, DibStride(width, format.biBitCount),
                               info->bmiColors, DibTableSize(format)};
        for (LONG y = 0; y < height; ++y) {
            auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (LONG x = 0; x < width; ++x)
                row[x] = source.Pixel(x, y);
        }
    }
    // Allocated only after the last failing return, so no failure path has a handle to free.
    auto* bitmap = new GdiBitmap;
    bitmap->image = std::move(image);
    return bitmap;
}

HPALETTE CreatePalette(const LOGPALETTE* palette)
{
    if (!palette || palette->palVersion != 0x300 || palette->palNumEntries == 0 ||
        palette->palNumEntries > 1024)
        return nullptr;
    auto* made = new GdiPalette;
    // palPalEntry is declared with one element but the entries continue behind it; the caller's
    // memory must really hold palNumEntries of them.
    made->entries.assign(palette->palPalEntry, palette->palPalEntry + palette->palNumEntries);
    return made;
}

UINT GetPaletteEntries(HPALETTE palette, UINT start, UINT count, PALETTEENTRY* entries)
{
    if (!palette || !entries || start >= palette->entries.size())
        return 0;
    // Safe from wrapping because start was checked against the size: 20 entries, start 16 and
    // count 10 copy 4.
    const UINT copied = std::min<UINT>(count, static_cast<UINT>(palette->entries.size()) - start);
    std::copy_n(palette->entries.begin() + start, copied, entries);
    return copied;
}

BOOL GetIconInfo(HICON icon, ICONINFO* info)
{
    if (!icon || !info)
        return FALSE;
    // A monochrome icon's mask holds two images, so a mask 64 high means an icon 32 high and a hot
    // spot at y = 16. The mask bitmap is still handed out at its full double height.
    const int height = icon->colour.isNull() ? icon->mask.height() / 2 : icon->mask.height();
    info->fIcon = TRUE;
    info->xHotspot = static_cast<DWORD>(icon->mask.width() / 2);
    info->yHotspot = static_cast<DWORD>(height / 2);
    info->hbmMask = new GdiBitmap;
    info->hbmMask->image = icon->mask;
    info->hbmColor = nullptr;
    if (!icon->colour.isNull()) {
        info->hbmColor = new GdiBitmap;
        info->hbmColor->image = icon->colour;
    }
    return TRUE;
}

HICON CreateIconIndirect(const ICONINFO* info)
{
    if (!info || !info->hbmMask)
        return nullptr;
    const QImage& mask = info->hbmMask->image;
    if (info->hbmColor) {
        const QImage& colour = info->hbmColor->image;
        if (colour.size() != mask.size())
            return nullptr;
        return new GdiIcon{MonochromeCopy(mask, mask.height()), ColourCopy(colour)};
    }
    // The AND and XOR halves must be equally high, and IconImage splits the mask at exactly half.
    if (mask.height() < 2 || mask.height() % 2 != 0)
        return nullptr;
    // The null colour image is what marks the icon as monochrome for GetIconInfo and IconImage.
    return new GdiIcon{MonochromeCopy(mask, mask.height()), QImage()};
}

BOOL DestroyIcon(HICON icon)
{
    if (!icon)
        return FALSE;
    delete icon;
    return TRUE;
}

HICON CopyIcon(HICON icon)
{
    return icon ? new GdiIcon{icon->mask, icon->colour} : nullptr;
}

BOOL DeleteObject(HGDIOBJ object)
{
    if (!object)
        return FALSE;
    auto* palette = dynamic_cast<GdiPalette*>(object);
    // The stock palette is skipped but still reported as deleted. Other objects are freed through
    // the virtual destructor of GdiObject.
    if (!palette || !palette->stock)
        delete object;
    return TRUE;
}

HBITMAP CreateBitmapFromImage(const QImage& image)
{
    if (image.isNull())
        return nullptr;
    auto* bitmap = new GdiBitmap;
    // These four formats are the ones ImageDepth and BitmapPixel tell apart; anything else must be
    // converted, since ImageDepth would call it 32 bits whatever its real layout.
    switch (image.format()) {
    case QImage::Format_Mono:
    case QImage::Format_Indexed8:
    case QImage::Format_BGR888:
    case QImage::Format_ARGB32: bitmap->image = image; break;
    default: bitmap->image = image.convertToFormat(QImage::Format_ARGB32);
    }
    return bitmap;
}

HICON CreateIconFromImage(const QImage& image)
{
    if (image.isNull())
        return nullptr;
    QImage colour = image.convertToFormat(QImage::Format_ARGB32);
    QImage mask = MonochromeImage(colour.width(), colour.height());
    for (int y = 0; y < colour.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(colour.constScanLine(y));
        // The threshold affects only the mask. A pixel with alpha 100 is marked transparent there,
        // yet IconImage still draws it at alpha 100, because the colour image has alpha.
        for (int x = 0; x < colour.width(); ++x)
            if (qAlpha(row[x]) < 128)
                mask.setPixel(x, y, 1);
    }
    return new GdiIcon{std::move(mask), std::move(colour)};
}

QImage IconImage(HICON icon)
{
    if (!icon)
        return QImage();
    const bool monochrome = icon->colour.isNull();
    const int width = icon->mask.width();
    const int height = monochrome ? icon->mask.height() / 2 : icon->mask.height();
    // Decided once for the whole icon, so the per-pixel choice below cannot mix alpha and mask. A
    // picture whose alpha is 0 everywhere counts as having none and is left to its mask.
    const bool alpha = !monochrome && HasAlpha(icon->colour);
    QImage picture(width, height, QImage::Format_ARGB32);
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<QRgb*>(picture.scanLine(y));
        for (int x = 0; x < width; ++x) {
            const bool transparent = icon->mask.pixelIndex(x, y) == 1;
            if (monochrome) {
                // The XOR image starts height rows down: in an icon 32 high, row 5 has its colour
                // bit in mask row 37. That bit matters only where the AND bit is 0.
                const bool white = icon->mask.pixelIndex(x, y + height) == 1;
                row[x] = transparent ? 0 : (white ? 0xFFFFFFFF : 0xFF000000);
            } else if (alpha) {
                row[x] = reinterpret_cast<const QRgb*>(icon->colour.constScanLine(y))[x];
            } else {
                const QRgb c = reinterpret_cast<const QRgb*>(icon->colour.constScanLine(y))[x];
                // The fourth byte is 0 in this branch, so opaque pixels need their alpha set or
                // they would be invisible in the ARGB32 result.
                row[x] = transparent ? 0 : (c | 0xFF000000);
            }
        }
    }
    return picture;
}
