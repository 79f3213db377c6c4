/*
 * Keeps equal-sized pictures in a vector and draws them on a CDC. Create fixes the size that the
 * Add methods cut or scale to, so it must succeed first; both then store through AddImage.
 * ImageList_Draw and Draw end in DrawIndirect, which clips the requested part, fills a background
 * if there is one and draws. DeleteImageList returns the list to its first state, ready for
 * another Create.
 */
#include "platform/ImageList.h"

#include <algorithm>
#include <utility>

namespace {

// Every pixel of the mask colour made transparent, the rest opaque as they were.
QImage Masked(const QImage& source, COLORREF mask)
{
    // Not premultiplied, so that a partly transparent pixel is compared by its full colour.
    QImage image = source.convertToFormat(QImage::Format_ARGB32);
    if (mask == CLR_NONE)
        return image;
    // Alpha is left out of the comparison on both sides: with a mask of RGB(255, 0, 255) the key
    // is 0x00FF00FF, and a pixel of 0xFFFF00FF becomes 0.
    const QRgb key = ToQColor(mask).rgb() & 0x00FFFFFF;
    for (int y = 0; y < image.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            if ((row[x] & 0x00FFFFFF) == key)
                row[x] = 0;
    }
    return image;
}

// Each channel halfway between the pixel and the colour; transparency is kept, so the colour
// is laid only where the image has ink.
QImage Blended(QImage image, COLORREF colour)
{
    const int red = GetRValue(colour);
    const int green = GetGValue(colour);
    const int blue = GetBValue(colour);
    for (int y = 0; y < image.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = row[x];
            // At alpha 128, a pixel red of 128 and a colour red of 200 give 200 * 128 / 255 = 100,
            // then (128 + 100) / 2 = 114. The result stays within alpha, as premultiplied pixels
            // require.
            const int alpha = qAlpha(p);
            // Premultiplied: the colour weighs in at the pixel's own coverage.
            row[x] = qRgba((qRed(p) + red * alpha / 255) / 2, (qGreen(p) + green * alpha / 255) / 2,
                           (qBlue(p) + blue * alpha / 255) / 2, alpha);
        }
    }
    return image;
}

}  // namespace

BOOL CImageList::Create(int cx, int cy, UINT, int initial, int)
{
    if (m_created || cx < 1 || cy < 1)
        return FALSE;
    m_created = true;
    m_size = SIZE{cx, cy};
    // A negative hint turned into size_t would ask for a huge reserve.
    m_images.reserve(static_cast<size_t>(std::max(initial, 0)));
    return TRUE;
}

BOOL CImageList::Create(const QImage& strip, int cx, int grow, COLORREF mask)
{
    CBitmap bitmap;
    BITMAP description{};
    if (m_created || strip.isNull() || !bitmap.Attach(CreateBitmapFromImage(strip)) ||
        !bitmap.GetBitmap(&description) || description.bmWidth < cx)
        return FALSE;
    if (!Create(cx, description.bmHeight, ILC_COLOR32 | ILC_MASK, 0, grow))
        return FALSE;
    // The strip is at least cx wide and gave the list its height, so there is a picture to cut. An
    // 80 x 16 strip with cx 16 gives five.
    return Add(&bitmap, mask) >= 0 ? TRUE : FALSE;
}

BOOL CImageList::DeleteImageList()
{
    if (!m_created)
        return FALSE;
    m_created = false;
    m_images.clear();
    m_size = SIZE{};
    m_bkColour = CLR_NONE;
    return TRUE;
}

int CImageList::AddImage(const QImage& image)
{
    // The size is not checked here: callers match it to m_size first. Blended relies on this
    // format.
    m_images.push_back(image.convertToFormat(QImage::Format_ARGB32_Premultiplied));
    return GetImageCount() - 1;
}

int CImageList::Add(HICON icon)
{
    if (!m_created || !icon)
        return -1;
    QImage picture = IconImage(icon);
    if (picture.isNull())
        return -1;
    if (picture.width() != m_size.cx || picture.height() != m_size.cy)
        picture = picture.scaled(m_size.cx, m_size.cy, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return AddImage(picture);
}

int CImageList::Add(CBitmap* bitmap, COLORREF mask)
{
    if (!m_created || !bitmap || !bitmap->GetSafeHandle())
        return -1;
    const QImage& source = bitmap->GetSafeHandle()->image;
    // Create keeps m_size.cx at 1 or more, so this cannot divide by zero. A bitmap 70 wide at 16
    // gives 4 images, and its last 6 columns are dropped.
    const int count = source.width() / m_size.cx;
    if (count < 1 || source.height() < m_size.cy)
        return -1;
    const QImage masked = Masked(source, mask);
    const int first = GetImageCount();
    for (int i = 0; i < count; ++i)
        AddImage(masked.copy(i * m_size.cx, 0, m_size.cx, m_size.cy));
    return first;
}

BOOL CImageList::Remove(int index)
{
    if (!m_created)
        return FALSE;
    if (index == -1) {
        m_images.clear();
        return TRUE;
    }
    if (index < 0 || index >= GetImageCount())
        return FALSE;
    m_images.erase(m_images.begin() + index);
    return TRUE;
}

COLORREF CImageList::SetBkColor(COLORREF colour)
{
    // CLR_NONE is passed through whole, since the mask would turn it into white.
    return std::exchange(m_bkColour, colour == CLR_NONE ? CLR_NONE : (colour & 0x00FFFFFF));
}

BOOL CImageList::Draw(CDC* dc, int image, POINT pt, UINT style)
{
    return DrawIndirect(dc, image, pt, SIZE{}, POINT{}, style);
}

BOOL CImageList::DrawIndirect(CDC* dc, int image, POINT pt, SIZE sz, POINT origin, UINT style, DWORD,
                              COLORREF bk, COLORREF fg)
{
    if (!dc || image < 0 || image >= GetImageCount())
        return FALSE;
    const QImage& source = m_images[static_cast<size_t>(image)];
    // Clipped to the picture: in a 16 x 16 list, origin (12, 0) with size 0 leaves a part 4 wide
    // and 16 high.
    const QRect part = QRect(origin.x, origin.y, sz.cx ? sz.cx : m_size.cx, sz.cy ? sz.cy : m_size.cy)
                           .intersected(source.rect());
    if (part.isEmpty())
        return FALSE;
    const COLORREF background = bk == CLR_DEFAULT ? m_bkColour : bk;
    if (!(style & ILD_TRANSPARENT) && background != CLR_NONE)
        dc->FillSolidRect(pt.x, pt.y, part.width(), part.height(), background);
    const COLORREF blend = fg == CLR_DEFAULT ? GetSysColor(COLOR_HIGHLIGHT) : fg;
    // The blend works on a copy of the part, so the stored picture keeps its colours.
    if ((style & ILD_SELECTED) && blend != CLR_NONE)
        dc->DrawImage(pt.x, pt.y, Blended(source.copy(part), blend));
    else
        dc->DrawImage(pt.x, pt.y, source, part);
    return TRUE;
}

HICON CImageList::ExtractIcon(int image) const
{
    const QImage picture = GetImage(image);
    return picture.isNull() ? nullptr : CreateIconFromImage(picture);
}

QImage CImageList::GetImage(int image) const
{
    if (image < 0 || image >= GetImageCount())
        return QImage();
    // Undoes the premultiplied storage, so callers, ExtractIcon among them, get plain ARGB.
    return m_images[static_cast<size_t>(image)].convertToFormat(QImage::Format_ARGB32);
}

BOOL ImageList_Draw(HIMAGELIST list, int image, CDC* dc, int x, int y, UINT style)
{
    return list ? list->Draw(dc, image, POINT{x, y}, style) : FALSE;
}
