#pragma once
// Image lists: rows of same-sized pictures drawn by index, for row icons, state markers and
// list controls.
//
// Contract:
// - Every image is kept at the list's size with its transparency: an icon's alpha or mask, and,
//   for a list made from a bitmap with a mask colour, every pixel of that colour transparent.
//   An icon of another size is scaled to the list's size when it is added.
// - The list's background colour starts as CLR_NONE: ILD_NORMAL then draws transparently, as
//   ILD_TRANSPARENT always does; with a background colour ILD_NORMAL first fills the image's
//   square with it.
// - ILD_SELECTED blends every drawn pixel half and half with the foreground colour, which is
//   the system highlight colour unless DrawIndirect is given one (CLR_NONE: no blending).
// - The raster operation of DrawIndirect is accepted and not used: images are always copied
//   over with their transparency.
// - Indexes run from 0 to GetImageCount() - 1; calls with another index fail.
// - User-interface thread only.

#include <vector>

#include <QImage>

#include "platform/DC.h"

// Creation flags (colour depth is always 32 bits; ILC_MASK is implied by transparency).
constexpr UINT ILC_MASK = 0x0001;
constexpr UINT ILC_COLOR = 0x0000;
constexpr UINT ILC_COLOR32 = 0x0020;

// Drawing styles.
constexpr UINT ILD_NORMAL = 0x0000;
constexpr UINT ILD_TRANSPARENT = 0x0001;
constexpr UINT ILD_SELECTED = 0x0004;

class CImageList;
using HIMAGELIST = CImageList*;

class CImageList {
public:
    CImageList() = default;
    CImageList(const CImageList&) = delete;
    CImageList& operator=(const CImageList&) = delete;

    // An empty list of cx x cy images; initial and grow are capacity hints. FALSE for a size
    // below 1 or a list that exists already.
    BOOL Create(int cx, int cy, UINT flags, int initial, int grow);
    // A list cut from a strip of pictures (a bitmap resource the caller loaded): images cx wide
    // and as high as the strip, as many as fit across it, pixels of the mask colour transparent
    // (CLR_NONE: none). FALSE when the strip is null or narrower than cx.
    BOOL Create(const QImage& strip, int cx, int grow, COLORREF mask);
    BOOL DeleteImageList();
    HIMAGELIST GetSafeHandle() { return m_created ? this : nullptr; }

    int GetImageCount() const { return static_cast<int>(m_images.size()); }
    // The images' size; (0, 0) before Create.
    SIZE GetImageSize() const { return m_size; }

    // Appends the icon (the caller keeps it); returns its index, -1 on failure.
    int Add(HICON icon);
    // Appends the images cut across the bitmap at the list's width, pixels of the mask colour
    // transparent; returns the index of the first, -1 on failure.
    int Add(CBitmap* bitmap, COLORREF mask);
    // Removes one image, moving the later ones down; -1 removes all.
    BOOL Remove(int index);

    COLORREF SetBkColor(COLORREF colour);
    COLORREF GetBkColor() const { return m_bkColour; }

    BOOL Draw(CDC* dc, int image, POINT pt, UINT style);
    // Draws the part of the image that starts at origin and is sz large (a size of 0 on a side
    // takes the whole image on that side) at pt. bk CLR_DEFAULT takes the list's background
    // colour, fg CLR_DEFAULT the highlight colour.
    BOOL DrawIndirect(CDC* dc, int image, POINT pt, SIZE sz, POINT origin, UINT style = ILD_NORMAL,
                      DWORD rop = SRCCOPY, COLORREF bk = CLR_DEFAULT, COLORREF fg = CLR_DEFAULT);

    // A new icon of the image (DestroyIcon when done); null for a bad index.
    HICON ExtractIcon(int image) const;
    // The image as a picture with alpha, for Qt views; null for a bad index.
    QImage GetImage(int image) const;

private:
    int AddImage(const QImage& image);

    bool m_created = false;            // Create succeeded and DeleteImageList has not run since
    SIZE m_size;                       // every image is this size
    COLORREF m_bkColour = CLR_NONE;    // CLR_NONE: draw transparently
    std::vector<QImage> m_images;      // Format_ARGB32_Premultiplied, m_size each
};

BOOL ImageList_Draw(HIMAGELIST list, int image, CDC* dc, int x, int y, UINT style);
