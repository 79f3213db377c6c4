/*
 * Implements the value helpers (colours, rectangles, scaled integers) and the life cycle of pens,
 * brushes, fonts and bitmaps over Qt types. A creation call claims an object through BeginCreate,
 * which succeeds once until DeleteObject releases the contents and clears the mark. Bitmaps add
 * ownership of a handle, which enters through TakeHandle and leaves through Release or Detach, and
 * they cannot be deleted or detached while a context has them selected. One lazily built
 * CStockObjects holds the shared stock objects, which DeleteObject refuses.
 */
#include "platform/Gdi.h"

#include "platform/DC.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>

#include <QColor>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPalette>

QColor ToQColor(COLORREF colour)
{
    return QColor(GetRValue(colour), GetGValue(colour), GetBValue(colour));
}

// Alpha is dropped, since a COLORREF carries only the three colour bytes.
COLORREF FromQColor(const QColor& colour)
{
    return RGB(static_cast<BYTE>(colour.red()), static_cast<BYTE>(colour.green()),
               static_cast<BYTE>(colour.blue()));
}

// The palette is read on each call, so a change of the application palette shows up in the next
// result. An unlisted index gives 0, which is black.
COLORREF GetSysColor(int index)
{
    QPalette::ColorRole role;
    switch (index) {
    case COLOR_WINDOWTEXT: role = QPalette::WindowText; break;
    case COLOR_HIGHLIGHT: role = QPalette::Highlight; break;
    case COLOR_BTNFACE: role = QPalette::Button; break;
    case COLOR_BTNSHADOW: role = QPalette::Dark; break;
    case COLOR_BTNTEXT: role = QPalette::ButtonText; break;
    case COLOR_BTNHIGHLIGHT: role = QPalette::Light; break;
    case COLOR_3DDKSHADOW: role = QPalette::Shadow; break;
    case COLOR_3DLIGHT: role = QPalette::Midlight; break;
    default: return 0;
    }
    return FromQColor(QGuiApplication::palette().color(QPalette::Active, role));
}

int MulDiv(int number, int numerator, int denominator)
{
    if (denominator == 0)
        return -1;
    // Widening before the multiplication keeps the full product, which may not fit an int. For 7 *
    // 1 / 2 the half is 1 and (7 + 1) / 2 gives 4; for -7 the same magnitude is negated to -4.
    const std::int64_t product = static_cast<std::int64_t>(number) * numerator;
    const std::int64_t half = std::abs(static_cast<std::int64_t>(denominator)) / 2;
    // Moving the product away from zero by half the divisor before the truncating division
    // rounds halves away from zero.
    const bool negative = (product < 0) != (denominator < 0);
    const std::int64_t magnitude = (std::abs(product) + half) / std::abs(static_cast<std::int64_t>(denominator));
    const std::int64_t result = negative ? -magnitude : magnitude;
    // -1 reports overflow as well as a zero divisor, but it can also be a genuine quotient, as for
    // -1 * 1 / 1.
    if (result > std::numeric_limits<int>::max() || result < std::numeric_limits<int>::min())
        return -1;
    return static_cast<int>(result);
}

BOOL SetRect(RECT* rc, int left, int top, int right, int bottom)
{
    if (!rc)
        return FALSE;
    *rc = RECT{left, top, right, bottom};
    return TRUE;
}

BOOL SetRectEmpty(RECT* rc)
{
    return SetRect(rc, 0, 0, 0, 0);
}

// Negative amounts shrink, and nothing stops the edges from crossing: left 0, right 4 with dx -3
// becomes left 3, right 1, which IsRectEmpty reports as empty.
BOOL InflateRect(RECT* rc, int dx, int dy)
{
    if (!rc)
        return FALSE;
    rc->left -= dx;
    rc->right += dx;
    rc->top -= dy;
    rc->bottom += dy;
    return TRUE;
}

BOOL OffsetRect(RECT* rc, int dx, int dy)
{
    if (!rc)
        return FALSE;
    rc->left += dx;
    rc->right += dx;
    rc->top += dy;
    rc->bottom += dy;
    return TRUE;
}

BOOL IsRectEmpty(const RECT* rc)
{
    return (!rc || rc->right <= rc->left || rc->bottom <= rc->top) ? TRUE : FALSE;
}

// Right and bottom are exclusive: with left 0 and right 10, x = 9 is inside and x = 10 is not, so
// rectangles that share an edge never both contain a point.
BOOL PtInRect(const RECT* rc, POINT pt)
{
    return (rc && pt.x >= rc->left && pt.x < rc->right && pt.y >= rc->top && pt.y < rc->bottom)
               ? TRUE
               : FALSE;
}

// A null pointer equals nothing, not even another null.
BOOL EqualRect(const RECT* a, const RECT* b)
{
    return (a && b && a->left == b->left && a->top == b->top && a->right == b->right &&
            a->bottom == b->bottom)
               ? TRUE
               : FALSE;
}

// An empty operand is ignored so that its coordinates cannot stretch the result: {0,0,0,0} with
// {5,5,9,9} gives {5,5,9,9}. dst may be the same rectangle as a or b, because the union is
// computed in full before it is stored.
BOOL UnionRect(RECT* dst, const RECT* a, const RECT* b)
{
    if (!dst || !a || !b)
        return FALSE;
    if (IsRectEmpty(a) && IsRectEmpty(b)) {
        SetRectEmpty(dst);
        return FALSE;
    }
    if (IsRectEmpty(a)) {
        *dst = *b;
    } else if (IsRectEmpty(b)) {
        *dst = *a;
    } else {
        *dst = RECT{std::min(a->left, b->left), std::min(a->top, b->top), std::max(a->right, b->right),
                    std::max(a->bottom, b->bottom)};
    }
    return TRUE;
}

bool CGdiObject::BeginCreate()
{
    if (m_created)
        return false;
    m_created = true;
    return true;
}

BOOL CGdiObject::DeleteObject()
{
    if (m_stock || !m_created)
        return FALSE;
    // A memory context's painter is active on the image of its selected bitmap, so the image must
    // outlive the selection.
    if (m_kind == Kind::Bitmap && static_cast<CBitmap*>(this)->GetSelectedInto())
        return FALSE;
    Release();
    m_created = false;
    return TRUE;
}

CPen::CPen(int style, int width, COLORREF colour) : CGdiObject(Kind::Pen)
{
    CreatePen(style, width, colour);
}

BOOL CPen::CreatePen(int style, int width, COLORREF colour)
{
    // BeginCreate comes last so that rejected arguments leave the pen uncreated and a later call
    // can still succeed.
    if ((style != PS_SOLID && style != PS_NULL) || width < 0 || !BeginCreate())
        return FALSE;
    m_style = style;
    // Width 0 is accepted and means one pixel.
    m_width = std::max(width, 1);
    m_colour = colour & 0x00FFFFFF;
    return TRUE;
}

CBrush::CBrush(COLORREF colour) : CGdiObject(Kind::Brush)
{
    CreateSolidBrush(colour);
}

BOOL CBrush::CreateSolidBrush(COLORREF colour)
{
    if (!BeginCreate())
        return FALSE;
    m_hollow = false;
    m_colour = colour & 0x00FFFFFF;
    return TRUE;
}

namespace {

// A positive height asks for the cell (ascent plus descent), which Qt does not size by: scale
// the pixel size by the face's own ratio of cell to pixel size.
int PixelSizeForCellHeight(QFont font, int cellHeight)
{
    // The font is a by-value copy, so the probe size does not reach the caller's font.
    constexpr int kProbe = 100;
    font.setPixelSize(kProbe);
    const QFontMetricsF metrics(font);
    const qreal cell = metrics.ascent() + metrics.descent();
    if (cell <= 0)
        return cellHeight;
    // If the face measures 125 at the probe size of 100, a cell of 20 gives 20 * 100 / 125 = 16
    // pixels. The lower bound of 1 is there because Qt needs a positive pixel size.
    return std::max(1, static_cast<int>(cellHeight * kProbe / cell + 0.5));
}

QFont FontFromLogFont(const LOGFONT& lf)
{
    // Starting from the application font lets an empty face name keep its family and a zero height
    // keep its size.
    QFont font = QGuiApplication::font();
    // The extra zero byte ends the string even when the name fills all LF_FACESIZE bytes.
    char face[LF_FACESIZE + 1] = {};
    std::memcpy(face, lf.lfFaceName, LF_FACESIZE);
    if (face[0] != '\0')
        font.setFamilies({QString::fromUtf8(face)});
    // A negative height is already a pixel size: -12 gives 12 pixels. The positive case must run
    // after the family is set, because the measured ratio belongs to that face.
    if (lf.lfHeight < 0)
        font.setPixelSize(-lf.lfHeight);
    else if (lf.lfHeight > 0)
        font.setPixelSize(PixelSizeForCellHeight(font, lf.lfHeight));
    const LONG weight = lf.lfWeight == FW_DONTCARE ? FW_NORMAL : std::clamp<LONG>(lf.lfWeight, 1, 1000);
    font.setWeight(static_cast<QFont::Weight>(weight));
    font.setItalic(lf.lfItalic != 0);
    font.setUnderline(lf.lfUnderline != 0);
    font.setStrikeOut(lf.lfStrikeOut != 0);
    return font;
}

LOGFONT LogFontFromFont(const QFont& font)
{
    LOGFONT lf;
    // QFontInfo gives the resolved size, whereas QFont::pixelSize is -1 for a font set in points.
    // The minus sign makes FontFromLogFont read it back as a pixel size.
    lf.lfHeight = -QFontInfo(font).pixelSize();
    lf.lfWeight = font.weight();
    lf.lfItalic = font.italic() ? 1 : 0;
    lf.lfUnderline = font.underline() ? 1 : 0;
    lf.lfStrikeOut = font.strikeOut() ? 1 : 0;
    const QByteArray family = font.family().toUtf8().left(LF_FACESIZE - 1);
    std::memcpy(lf.lfFaceName, family.constData(), static_cast<size_t>(family.size()));
    return lf;
}

}  // namespace

void CFont::Assign(const QFont& font, const LOGFONT& lf)
{
    m_font = font;
    m_lf = lf;
}

void CFont::Release()
{
    Assign(QFont(), LOGFONT{});
}

BOOL CFont::CreateFontIndirect(const LOGFONT* lf)
{
    if (!lf || !BeginCreate())
        return FALSE;
    // The description is kept as the caller gave it, so GetLogFont returns what was requested, not
    // what Qt resolved.
    Assign(FontFromLogFont(*lf), *lf);
    return TRUE;
}

// Width, escapement, orientation, character set, precisions, quality and pitch do not influence
// the QFont; they are only stored for GetLogFont.
BOOL CFont::CreateFont(int height, int width, int escapement, int orientation, int weight, BYTE italic,
                       BYTE underline, BYTE strikeOut, BYTE charSet, BYTE outPrecision,
                       BYTE clipPrecision, BYTE quality, BYTE pitchAndFamily, const char* faceName)
{
    LOGFONT lf;
    lf.lfHeight = height;
    lf.lfWidth = width;
    lf.lfEscapement = escapement;
    lf.lfOrientation = orientation;
    lf.lfWeight = weight;
    lf.lfItalic = italic;
    lf.lfUnderline = underline;
    lf.lfStrikeOut = strikeOut;
    lf.lfCharSet = charSet;
    lf.lfOutPrecision = outPrecision;
    lf.lfClipPrecision = clipPrecision;
    lf.lfQuality = quality;
    lf.lfPitchAndFamily = pitchAndFamily;
    if (faceName)
        std::strncpy(lf.lfFaceName, faceName, LF_FACESIZE - 1);
    return CreateFontIndirect(&lf);
}

int CFont::GetLogFont(LOGFONT* lf) const
{
    if (!lf || !IsCreated())
        return 0;
    *lf = m_lf;
    return static_cast<int>(sizeof(LOGFONT));
}

// Owner of the program-wide stock objects.
class CStockObjects {
public:
    static CStockObjects& Instance()
    {
        static CStockObjects stock;
        return stock;
    }

    // Kept apart from Get because no stock index leads to this bitmap.
    CBitmap* DefaultBitmap() { return &defaultBitmap; }

    CGdiObject* Get(int index)
    {
        switch (index) {
        case WHITE_BRUSH: return &whiteBrush;
        case NULL_BRUSH: return &nullBrush;
        case BLACK_PEN: return &blackPen;
        case NULL_PEN: return &nullPen;
        // The same object is returned each time, with its contents brought up to date in place.
        case DEFAULT_GUI_FONT: RefreshGuiFont(); return &guiFont;
        default: return nullptr;
        }
    }

private:
    CStockObjects()
    {
        whiteBrush.CreateSolidBrush(RGB(255, 255, 255));
        nullBrush.CreateSolidBrush(0);
        // Must follow CreateSolidBrush, which resets the hollow flag.
        nullBrush.m_hollow = true;
        blackPen.CreatePen(PS_SOLID, 1, 0);
        nullPen.CreatePen(PS_NULL, 1, 0);
        // Only marks the font as created; RefreshGuiFont fills it when it is first requested.
        guiFont.BeginCreate();
        QImage pixel(1, 1, QImage::Format_Mono);
        pixel.fill(0);
        defaultBitmap.TakeHandle(CreateBitmapFromImage(pixel));
        for (CGdiObject* object : std::initializer_list<CGdiObject*>{&whiteBrush, &nullBrush, &blackPen,
                                                                     &nullPen, &guiFont, &defaultBitmap})
            object->m_stock = true;
    }

    void RefreshGuiFont()
    {
        const QFont font = QGuiApplication::font();
        // A zero height marks a description that is not filled yet, even if the fonts already
        // compare equal.
        if (font != guiFont.m_font || guiFont.m_lf.lfHeight == 0)
            guiFont.Assign(font, LogFontFromFont(font));
    }

    CBrush whiteBrush;
    CBrush nullBrush;
    CPen blackPen;
    CPen nullPen;
    CFont guiFont;
    CBitmap defaultBitmap;
};

CGdiObject* CGdiObject::FromStock(int index)
{
    return CStockObjects::Instance().Get(index);
}

CBitmap* CBitmap::DefaultBitmap()
{
    return CStockObjects::Instance().DefaultBitmap();
}

CBitmap::~CBitmap()
{
    // Deselecting comes first, since DeleteObject refuses a bitmap that is still selected and the
    // handle would not be released.
    if (m_selectedInto)
        m_selectedInto->ReleaseBitmap(this);
    DeleteObject();
}

// Ownership passes only on success; after false the handle still belongs to the caller, which also
// holds for Attach.
bool CBitmap::TakeHandle(HBITMAP bitmap)
{
    if (!bitmap || IsCreated())
        return false;
    BeginCreate();
    m_bitmap = bitmap;
    return true;
}

void CBitmap::Release()
{
    ::DeleteObject(m_bitmap);
    m_bitmap = nullptr;
}

BOOL CBitmap::CreateCompatibleBitmap(CDC*, int width, int height)
{
    constexpr int kMaxSide = 32767;
    // Checking IsCreated before allocating means TakeHandle below cannot refuse the new bitmap and
    // leave it without an owner.
    if (IsCreated() || width < 1 || height < 1 || width > kMaxSide || height > kMaxSide)
        return FALSE;
    auto* bitmap = new GdiBitmap;
    bitmap->image = QImage(width, height, QImage::Format_RGB32);
    // QImage signals a failed allocation by being null.
    if (bitmap->image.isNull()) {
        delete bitmap;
        return FALSE;
    }
    // A new QImage has uninitialised pixels.
    bitmap->image.fill(Qt::black);
    return TakeHandle(bitmap) ? TRUE : FALSE;
}

BOOL CBitmap::Attach(HBITMAP bitmap)
{
    return TakeHandle(bitmap) ? TRUE : FALSE;
}

HBITMAP CBitmap::Detach()
{
    if (!IsCreated() || m_selectedInto)
        return nullptr;
    // The handle is taken out before DeleteObject, so Release does not receive it and the image
    // survives for the caller. DeleteObject then clears the created mark, and this object can take
    // another bitmap.
    HBITMAP bitmap = std::exchange(m_bitmap, nullptr);
    DeleteObject();
    return bitmap;
}

int CBitmap::GetBitmap(BITMAP* description) const
{
    if (!m_bitmap || !description)
        return 0;
    return GetObjectA(m_bitmap, static_cast<int>(sizeof(BITMAP)), description);
}
