#pragma once
// Bitmaps, icons and palettes: handles of our own over QImage, with the calls that convert them
// to and from device-independent bitmaps (DIBs).
//
// The display is 32 bits deep. A bitmap keeps the depth it was made with: 1 (monochrome,
// QImage::Format_Mono, bit 1 = the table's second colour), 8 (Format_Indexed8), 24
// (Format_BGR888) or 32 (Format_ARGB32, the fourth byte kept as given: 0 means "no alpha").
// Those are byte for byte the row layouts of a DIB of that depth, bottom-up rows aside.
//
// An icon holds its own copies of a monochrome mask and, unless it is a monochrome icon, a
// 32-bit colour image of the same size. A monochrome icon's mask is twice the icon's height:
// the AND mask on top, the XOR image below.
//
// Contract:
// - Every handle a call returns belongs to the caller: DeleteObject for bitmaps and palettes,
//   DestroyIcon for icons. The stock DEFAULT_PALETTE is never deleted (DeleteObject on it is
//   harmless). Null handles are accepted everywhere and give the failure result.
// - Nothing is thrown or logged; failures are a null handle, 0 or FALSE.
// - A DIB handed in (CreateDIBitmap) must hold the pixel bytes its header describes; the calls
//   cannot check a pointer's extent, so readers of outside data check lengths before calling.
// - Cost: the conversions (GetDIBits, CreateDIBitmap, CreateIconIndirect, IconImage) touch every
//   pixel once; they are meant for icons and small bitmaps, not for whole-window back buffers.
// - Single-threaded, like the rest of the user interface.

#include <cstdint>
#include <vector>

#include <QImage>

#include "platform/WinTypes.h"
#include "platform/Windows.h"

struct GdiObject {
    virtual ~GdiObject() = default;
};

struct GdiBitmap final : GdiObject {
    QImage image;  // one of Format_Mono, Format_Indexed8, Format_BGR888, Format_ARGB32
};

struct PALETTEENTRY {
    BYTE peRed;
    BYTE peGreen;
    BYTE peBlue;
    BYTE peFlags;
};

struct GdiPalette final : GdiObject {
    std::vector<PALETTEENTRY> entries;  // at least one entry
    bool stock = false;                 // the shared DEFAULT_PALETTE: never freed
};

struct GdiIcon {
    QImage mask;    // Format_Mono, table {black, white}; height is twice the icon's without colour
    QImage colour;  // Format_ARGB32 of the icon's size, or null for a monochrome icon
};

// The screen as the conversions see it: 32 bits deep, with the palette selected into it.
struct GdiScreenContext {
    GdiPalette* palette = nullptr;  // the palette last selected, DEFAULT_PALETTE at first
};

using HGDIOBJ = GdiObject*;
using HBITMAP = GdiBitmap*;
using HPALETTE = GdiPalette*;
using HICON = GdiIcon*;
using HDC = GdiScreenContext*;

#pragma pack(push, 2)
struct BITMAPFILEHEADER {
    WORD bfType;
    DWORD bfSize;
    WORD bfReserved1;
    WORD bfReserved2;
    DWORD bfOffBits;
};
#pragma pack(pop)
static_assert(sizeof(BITMAPFILEHEADER) == 14);

struct BITMAPINFOHEADER {
    DWORD biSize;
    LONG biWidth;
    LONG biHeight;  // positive: bottom row first
    WORD biPlanes;
    WORD biBitCount;
    DWORD biCompression;
    DWORD biSizeImage;
    LONG biXPelsPerMeter;
    LONG biYPelsPerMeter;
    DWORD biClrUsed;
    DWORD biClrImportant;
};
static_assert(sizeof(BITMAPINFOHEADER) == 40);

struct RGBQUAD {
    BYTE rgbBlue;
    BYTE rgbGreen;
    BYTE rgbRed;
    BYTE rgbReserved;
};

// The header followed by its colour table (as many entries as the header implies).
struct BITMAPINFO {
    BITMAPINFOHEADER bmiHeader;
    RGBQUAD bmiColors[1];
};

struct BITMAP {
    LONG bmType;        // 0
    LONG bmWidth;
    LONG bmHeight;
    LONG bmWidthBytes;  // bytes per row, rows padded to 16 bits
    WORD bmPlanes;      // 1
    WORD bmBitsPixel;   // 1, 8, 24 or 32
    void* bmBits;       // null: the pixels are not addressable
};

// Entries follow the header: palNumEntries of them in all.
struct LOGPALETTE {
    WORD palVersion;  // 0x300
    WORD palNumEntries;
    PALETTEENTRY palPalEntry[1];
};

struct ICONINFO {
    BOOL fIcon;
    DWORD xHotspot;
    DWORD yHotspot;
    HBITMAP hbmMask;
    HBITMAP hbmColor;
};

constexpr DWORD BI_RGB = 0;
constexpr UINT DIB_RGB_COLORS = 0;
constexpr DWORD CBM_INIT = 4;
constexpr int DEFAULT_PALETTE = 15;  // stock object index for GetStockObject

// The stock objects; only DEFAULT_PALETTE (the 20 static colours) exists. Others: null.
HGDIOBJ GetStockObject(int index);

// The screen context: GetDC(nullptr) gives it, ReleaseDC gives it back (1 on success).
HDC GetDC(HWND window);
int ReleaseDC(HWND window, HDC context);
// Selects a palette and returns the one selected before (null on failure). On a 32-bit screen
// realising maps nothing: RealizePalette returns 0 entries.
HPALETTE SelectPalette(HDC context, HPALETTE palette, BOOL forceBackground);
UINT RealizePalette(HDC context);

// BITMAP for a bitmap (size at least sizeof(BITMAP); returns the bytes written), the entry count
// (a WORD) for a palette. With a null buffer, the size it would write. 0 on failure.
int GetObjectA(HGDIOBJ object, int size, void* buffer);

// Copies a bitmap's pixels into a DIB described by info.
// - info->bmiHeader.biBitCount 0: fills the header from the bitmap (no table), returns nonzero.
// - bits null: completes the header (planes 1, compression BI_RGB, the bitmap's width and height
//   with the header's height sign kept, biSizeImage) and writes the colour table for a depth up
//   to 8; nonzero on success.
// - bits given: also writes lines rows from DIB row start (row 0 is the bottom one when the
//   height is positive); returns the rows written.
// The depths: the bitmap's own, or 24 or 32 from any bitmap. Others fail with 0. usage must be
// DIB_RGB_COLORS.
int GetDIBits(HDC context, HBITMAP bitmap, UINT start, UINT lines, void* bits, BITMAPINFO* info,
              UINT usage);

// A 32-bit bitmap (the screen's depth) of the header's size; with CBM_INIT its pixels come from
// bits in the format info describes (BI_RGB at 1, 4, 8, 16, 24 or 32 bits; an index beyond the
// colour table reads as black). Null for another format, a size of 0 or above 32767 on a side,
// or usage other than DIB_RGB_COLORS.
HBITMAP CreateDIBitmap(HDC context, const BITMAPINFOHEADER* header, DWORD init, const void* bits,
                       const BITMAPINFO* info, UINT usage);

// palVersion must be 0x300 and palNumEntries 1 to 1024.
HPALETTE CreatePalette(const LOGPALETTE* palette);
// Copies count entries from start; returns the number copied (0 past the end).
UINT GetPaletteEntries(HPALETTE palette, UINT start, UINT count, PALETTEENTRY* entries);

// The icon's mask (monochrome) and colour bitmaps as new bitmaps the caller deletes; hbmColor is
// null for a monochrome icon. The hot spot is the icon's centre.
BOOL GetIconInfo(HICON icon, ICONINFO* info);
// Builds an icon from copies of the bitmaps: the mask is made monochrome (white pixels become
// 1) and the colour image 32-bit. The mask is required; with a colour bitmap both must be the
// same size; without one the mask holds AND over XOR and its height must be even.
HICON CreateIconIndirect(const ICONINFO* info);
BOOL DestroyIcon(HICON icon);
// A new icon with the same pictures, which both share until either is drawn into; the caller
// destroys it. Null for a null icon.
HICON CopyIcon(HICON icon);
BOOL DeleteObject(HGDIOBJ object);

// Bridges to Qt for drawing and for loading pictures.
// A bitmap from an image, keeping Mono, Indexed8, BGR888 and ARGB32 as they are and turning any
// other format into ARGB32. Null for a null image.
HBITMAP CreateBitmapFromImage(const QImage& image);
// An icon from a picture with alpha: alpha below 128 becomes a transparent (1) mask pixel; the
// colour image keeps the picture's pixels, alpha included. Null for a null image.
HICON CreateIconFromImage(const QImage& image);
// The icon as an ARGB32 picture: a colour image with any alpha is taken with its alpha, else the
// mask decides what is transparent. Null image for a null icon.
QImage IconImage(HICON icon);
