#pragma once
// The icon transfer form: a process icon as two bitmap-file images (mask and colour) in byte
// arrays, and CTaskIcon, which turns the arrays back into an icon.
//
// One array is a VT_ARRAY | VT_UI1 variant of bytes, lower bound 0: a 14-byte file header ("BM",
// the array's length, two zero words, the offset of the pixels) followed by a packed DIB (a
// 40-byte BITMAPINFOHEADER, its colour table, bottom-up pixel rows padded to 4 bytes). A VT_EMPTY
// variant stands for a missing bitmap.
//
// Arrays may come from anywhere, so the reader checks every size and offset against the bytes
// really there: a header, colour table or pixel run that does not fit gives no bitmap.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "platform/GdiObjects.h"
#include "platform/Ole.h"

// A packed DIB: header, colour table, then (in full blocks) the pixels.
using DibBlock = std::vector<BYTE>;

constexpr DWORD FileHeaderSize = 14;
constexpr DWORD InfoHeaderSize = 40;

// Colours in the table: colours used when set, else 2, 16 or 256 for 1, 4 or 8 bits, else 0.
DWORD ColourCount(const BITMAPINFOHEADER& header);
// Bytes of the colour table: 4 per colour.
std::uint64_t ColourTableSize(const BITMAPINFOHEADER& header);
// Bytes of pixels by the row rule: ((width * bits + 31) / 32) * 4 * height; 0 for a width or
// height below 1.
std::uint64_t ImageSizeByRule(const BITMAPINFOHEADER& header);

class CTaskIcon {
public:
    virtual ~CTaskIcon() = default;

    // The icon the two arrays describe, or null. Destroys both arrays (the variants are left
    // VT_EMPTY). Without a colour array the icon is monochrome; without a usable mask there is
    // none.
    HICON IconFromArrays(VARIANT* mask, VARIANT* colour);

    // The device bitmap of one array, or null when the bytes do not hold a readable one.
    HBITMAP BitmapFromArray(const BYTE* bytes, std::size_t length);

    // The steps of BitmapFromArray.
    // Header and colour table copied out of the array; *pixelOffset gets the file header's
    // offset of the pixels. Null when the header is not a 40-byte one or the table runs past
    // the end.
    std::optional<DibBlock> ReadDibHeader(const BYTE* bytes, std::size_t length, DWORD* pixelOffset);
    // Image size by the rule and colours used by ColourCount where the header leaves them 0.
    BITMAPINFOHEADER FillDibDefaults(BITMAPINFOHEADER header);
    // The palette of the header and table: the table's colours, an even spread of 256 colours
    // for a 24-bit image without table, else the stock DEFAULT_PALETTE. Null on failure.
    HPALETTE MakeDibPalette(const DibBlock& headerAndTable);
    // Header (filled), table and image-size pixel bytes from the pixel offset. Null when the
    // image size is smaller than the rows need or the pixels run past the end.
    std::optional<DibBlock> ReadDib(const BYTE* bytes, std::size_t length, const DibBlock& headerAndTable,
                                    const BITMAPINFOHEADER& filled, DWORD pixelOffset);
    // The bitmap built on the screen context with the palette selected.
    HBITMAP DibToBitmap(const DibBlock& headerAndTable, const DibBlock& dib, HPALETTE palette);
};
