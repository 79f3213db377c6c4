/*
 * Implements a device context on top of a QPainter, with shape antialiasing off so that fills land
 * on whole pixels. The painter is either attached from outside or, in a memory context, opened on
 * the selected bitmap's image by SelectObject and closed by ReleaseBitmap. Pen, brush, font,
 * colours, modes and position live in m_state, which SaveDC and RestoreDC stack; the selected
 * bitmap is not part of it. Shapes end in FillSolidRect, which ignores the raster operation, or
 * FillWithRop, which applies it. Drawing steps set the painter's composition mode themselves,
 * because the painter keeps whatever the previous step used.
 */
#include "platform/DC.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

#include <QFontMetrics>
#include <QImage>
#include <QPainter>

namespace {

// R2_COPYPEN takes the default branch: the source replaces the destination. SetROP2 refuses modes
// other than the three handled here.
QPainter::CompositionMode CompositionForRop(int rop2)
{
    switch (rop2) {
    case R2_MERGEPEN: return QPainter::RasterOp_SourceOrDestination;
    case R2_NOT: return QPainter::RasterOp_NotDestination;
    default: return QPainter::CompositionMode_Source;
    }
}

}  // namespace

// Selecting stock objects fills the three slots, so the first SelectObject of a caller has a
// previous object to hand back for restoring later.
CDC::CDC()
{
    SelectStockObject(BLACK_PEN);
    SelectStockObject(WHITE_BRUSH);
    SelectStockObject(DEFAULT_GUI_FONT);
}

CDC::CDC(QPainter* painter) : CDC()
{
    Attach(painter);
}

CDC::~CDC()
{
    DeleteDC();
}

// Makes a memory context without a painter; drawing calls do nothing until a bitmap is selected. A
// context that already has a painter or is a memory context is refused.
BOOL CDC::CreateCompatibleDC(CDC*)
{
    if (m_painter || m_memory)
        return FALSE;
    m_memory = true;
    return TRUE;
}

BOOL CDC::DeleteDC()
{
    // A context on an attached painter stops here, so the destructor leaves that painter alone.
    if (!m_memory)
        return FALSE;
    if (m_bitmap)
        ReleaseBitmap(m_bitmap);
    m_memory = false;
    return TRUE;
}

void CDC::Attach(QPainter* painter)
{
    // A memory context draws through the painter it opened on its bitmap, so an outside painter is
    // not accepted. Null detaches the current one.
    if (m_memory)
        return;
    m_painter = painter;
    if (m_painter)
        m_painter->setRenderHint(QPainter::Antialiasing, false);
}

void CDC::ReleaseBitmap(CBitmap* bitmap)
{
    // A bitmap other than the selected one is ignored, which also covers null and a second
    // release.
    if (!bitmap || bitmap != m_bitmap)
        return;
    // The painter is ended before the links are cleared, so the image is free for another painter.
    // m_painter pointed to this same painter and has to go with it.
    m_ownPainter->end();
    m_ownPainter.reset();
    m_painter = nullptr;
    m_bitmap->m_selectedInto = nullptr;
    m_bitmap = nullptr;
}

CBitmap* CDC::SelectObject(CBitmap* bitmap)
{
    // A bitmap can be selected into one context at a time, because Qt allows one active painter on
    // an image.
    if (!m_memory || !bitmap || !bitmap->IsCreated() ||
        (bitmap->m_selectedInto && bitmap->m_selectedInto != this))
        return nullptr;
    // Read before the release clears m_bitmap. With nothing selected the default bitmap stands in,
    // so the caller gets something it can select back.
    CBitmap* previous = m_bitmap ? m_bitmap : CBitmap::DefaultBitmap();
    ReleaseBitmap(m_bitmap);
    // Selecting the default bitmap means deselecting: the old one is released and no painter is
    // opened.
    if (bitmap == CBitmap::DefaultBitmap())
        return previous;
    m_ownPainter = std::make_unique<QPainter>();
    if (!m_ownPainter->begin(&bitmap->m_bitmap->image)) {
        m_ownPainter.reset();
        return nullptr;
    }
    m_ownPainter->setRenderHint(QPainter::Antialiasing, false);
    m_painter = m_ownPainter.get();
    m_bitmap = bitmap;
    bitmap->m_selectedInto = this;
    return previous;
}

QImage* CDC::GetImage() const
{
    // The device type is checked before the cast, since a painter may just as well draw on a
    // widget. Blit uses the null result to refuse such a source.
    if (!m_painter || !m_painter->device() || m_painter->device()->devType() != QInternal::Image)
        return nullptr;
    return static_cast<QImage*>(m_painter->device());
}

namespace {

// Puts a created object in the slot once apply has copied what drawing needs from it; hands
// back the object that was there. Objects never created are refused.
template <typename Object, typename Apply>
Object* Replace(Object* object, CGdiObject*& slot, Apply apply)
{
    if (!object || !object->IsCreated())
        return nullptr;
    apply(*object);
    return static_cast<Object*>(std::exchange(slot, object));
}

}  // namespace

CPen* CDC::SelectObject(CPen* pen)
{
    return Replace(pen, m_state.penObject, [this](const CPen& p) {
        // Drawing reads these copies and not the pen object, so the values stay as they were at
        // selection. The pointer in the slot serves to hand the object back.
        m_state.pen = PenState{p.GetStyle(), p.GetWidth(), p.GetColor()};
    });
}

CBrush* CDC::SelectObject(CBrush* brush)
{
    return Replace(brush, m_state.brushObject,
                   [this](const CBrush& b) { m_state.brush = BrushState{b.IsHollow(), b.GetColor()}; });
}

CFont* CDC::SelectObject(CFont* font)
{
    return Replace(font, m_state.fontObject, [this](const CFont& f) { m_state.font = f.GetQFont(); });
}

CGdiObject* CDC::SelectObject(CGdiObject* object)
{
    if (!object)
        return nullptr;
    // The casts choose the typed overloads, so a generic pointer follows the same rules as a typed
    // one, including the bitmap's need for a memory context.
    switch (object->GetKind()) {
    case CGdiObject::Kind::Pen: return SelectObject(static_cast<CPen*>(object));
    case CGdiObject::Kind::Brush: return SelectObject(static_cast<CBrush*>(object));
    case CGdiObject::Kind::Font: return SelectObject(static_cast<CFont*>(object));
    case CGdiObject::Kind::Bitmap: return SelectObject(static_cast<CBitmap*>(object));
    }
    return nullptr;
}

CGdiObject* CDC::SelectStockObject(int index)
{
    return SelectObject(CGdiObject::FromStock(index));
}

int CDC::SetROP2(int mode)
{
    // An unsupported mode returns 0 and leaves the current one in force.
    if (mode != R2_COPYPEN && mode != R2_MERGEPEN && mode != R2_NOT)
        return 0;
    return std::exchange(m_state.rop2, mode);
}

COLORREF CDC::SetTextColor(COLORREF colour)
{
    // The top byte is cleared, so the stored colour holds red, green and blue alone, and so does
    // the previous value returned by a later call.
    return std::exchange(m_state.textColour, colour & 0x00FFFFFF);
}

COLORREF CDC::SetBkColor(COLORREF colour)
{
    return std::exchange(m_state.bkColour, colour & 0x00FFFFFF);
}

int CDC::SetBkMode(int mode)
{
    if (mode != TRANSPARENT && mode != OPAQUE)
        return 0;
    return std::exchange(m_state.bkMode, mode);
}

int CDC::SaveDC()
{
    m_saved.push_back(m_state);
    // The level returned is the depth after the push: 1 for the first save, 2 for the second.
    return static_cast<int>(m_saved.size());
}

BOOL CDC::RestoreDC(int level)
{
    const int count = static_cast<int>(m_saved.size());
    // A negative level counts back from the newest save, a positive one names a level SaveDC
    // returned. With three saves, -1 gives index 2 and 1 gives index 0.
    const int index = level < 0 ? count + level : level - 1;
    if (level == 0 || index < 0 || index >= count)
        return FALSE;
    m_state = m_saved[static_cast<size_t>(index)];
    // Drops the restored level together with those saved after it, so restoring level 1 of three
    // empties the stack.
    m_saved.resize(static_cast<size_t>(index));
    return TRUE;
}

void CDC::FillSolidRect(const RECT* rc, COLORREF colour)
{
    if (rc)
        FillSolidRect(rc->left, rc->top, rc->right - rc->left, rc->bottom - rc->top, colour);
}

void CDC::FillSolidRect(int x, int y, int cx, int cy, COLORREF colour)
{
    if (!m_painter || cx <= 0 || cy <= 0)
        return;
    // Source mode overwrites the pixels whatever raster operation is selected, which backgrounds,
    // edges and underlines rely on.
    m_painter->setCompositionMode(QPainter::CompositionMode_Source);
    m_painter->fillRect(QRect(x, y, cx, cy), ToQColor(colour));
}

void CDC::FillRect(const RECT* rc, CBrush* brush)
{
    if (rc && brush && brush->IsCreated() && !brush->IsHollow())
        FillSolidRect(rc, brush->GetColor());
}

void CDC::FillWithRop(int x, int y, int cx, int cy, COLORREF colour)
{
    if (!m_painter || cx <= 0 || cy <= 0)
        return;
    m_painter->setCompositionMode(CompositionForRop(m_state.rop2));
    m_painter->fillRect(QRect(x, y, cx, cy), ToQColor(colour));
}

// Fills the band between the rectangle and the rectangle shrunk by width, each pixel once, so
// that an inverting raster operation inverts every pixel of the band exactly once.
void CDC::FillFrameWithRop(int left, int top, int right, int bottom, int width, COLORREF colour)
{
    // When the bands would meet or overlap, the whole rectangle is filled once instead. A
    // rectangle 6 wide with width 3 takes this path, since 6 <= 2 * 3.
    if (right - left <= 2 * width || bottom - top <= 2 * width) {
        FillWithRop(left, top, right - left, bottom - top, colour);
        return;
    }
    // The top and bottom bands take the full width and the side bands leave out those rows, so no
    // corner is filled twice. For a 10 by 10 rectangle and width 1 that is 10 + 10 + 8 + 8 = 36
    // pixels.
    FillWithRop(left, top, right - left, width, colour);
    FillWithRop(left, bottom - width, right - left, width, colour);
    FillWithRop(left, top + width, width, bottom - top - 2 * width, colour);
    FillWithRop(right - width, top + width, width, bottom - top - 2 * width, colour);
}

BOOL CDC::Rectangle(const RECT* rc)
{
    return rc ? Rectangle(rc->left, rc->top, rc->right, rc->bottom) : FALSE;
}

BOOL CDC::Rectangle(int left, int top, int right, int bottom)
{
    if (!m_painter)
        return FALSE;
    // Corners may come in any order; the sizes computed below need left <= right and top <=
    // bottom.
    if (right < left)
        std::swap(left, right);
    if (bottom < top)
        std::swap(top, bottom);
    // Without an outline the fill is one pixel smaller at the right and bottom: from 10 to 20 it
    // covers columns 10 to 18.
    if (m_state.pen.style == PS_NULL) {
        if (!m_state.brush.hollow)
            FillWithRop(left, top, right - left - 1, bottom - top - 1, m_state.brush.colour);
        return TRUE;
    }
    const int width = m_state.pen.width;
    // The pen is centred on the outline, and an even width puts its extra pixel inside. Width 3
    // gives 1 outward and 1 inward, width 4 gives 1 and 2.
    const int outward = (width - 1) / 2;
    const int inward = width - 1 - outward;
    const int outerLeft = left - outward;
    const int outerTop = top - outward;
    const int outerRight = right + outward;
    const int outerBottom = bottom + outward;
    FillFrameWithRop(outerLeft, outerTop, outerRight, outerBottom, width, m_state.pen.colour);
    if (!m_state.brush.hollow) {
        // The interior starts where the frame ends, so no pixel passes through the raster
        // operation twice. With left 10, right 20 and width 3, the frame covers columns 9 to 11
        // and 18 to 20, and the interior 12 to 17.
        const int innerLeft = left + 1 + inward;
        const int innerTop = top + 1 + inward;
        FillWithRop(innerLeft, innerTop, right - 1 - inward - innerLeft, bottom - 1 - inward - innerTop,
                    m_state.brush.colour);
    }
    return TRUE;
}

POINT CDC::MoveTo(int x, int y)
{
    return std::exchange(m_state.position, POINT{x, y});
}

BOOL CDC::LineTo(int x, int y)
{
    if (!m_painter)
        return FALSE;
    const POINT from = m_state.position;
    const POINT to{x, y};
    // The position moves on even when a null pen draws nothing, so the next LineTo starts from the
    // right point.
    m_state.position = to;
    if (m_state.pen.style == PS_NULL)
        return TRUE;
    if (m_state.pen.width > 1)
        DrawWideLine(from, to);
    else
        DrawThinLine(from, to);
    return TRUE;
}

// Bresenham's walk from one point towards the other, leaving out the end point. Pixels are
// gathered into runs along the major axis so that each run is one fill.
void CDC::DrawThinLine(POINT from, POINT to)
{
    // dy is kept negative so that one error term serves both axes. From (0,0) to (5,2), dx is 5,
    // dy is -2 and the error starts at 3; the pixels are (0,0), (1,0), (2,1), (3,1) and (4,2),
    // drawn as three row runs.
    const int dx = std::abs(to.x - from.x);
    const int dy = -std::abs(to.y - from.y);
    const int sx = from.x < to.x ? 1 : -1;
    const int sy = from.y < to.y ? 1 : -1;
    const bool rowRuns = dx >= -dy;
    const COLORREF colour = m_state.pen.colour;
    bool open = false;  // a run is being gathered
    int across = 0;     // the run's row (row runs) or column
    int first = 0;      // first and last pixel of the run along it
    int last = 0;
    auto flush = [&] {
        if (!open)
            return;
        // The line may run towards smaller coordinates, so the fill starts at the lower end of the
        // run and counts both ends.
        const int low = std::min(first, last);
        const int length = std::abs(last - first) + 1;
        if (rowRuns)
            FillWithRop(low, across, length, 1, colour);
        else
            FillWithRop(across, low, 1, length, colour);
    };
    int error = dx + dy;
    int x = from.x;
    int y = from.y;
    // Tested before the pixel is taken, so the end point stays undrawn and a line of no length
    // draws nothing. Connected segments thus share no pixel at their joints, which matters for an
    // inverting operation.
    while (x != to.x || y != to.y) {
        const int along = rowRuns ? x : y;
        const int fixed = rowRuns ? y : x;
        if (open && fixed == across) {
            last = along;
        } else {
            flush();
            open = true;
            across = fixed;
            first = last = along;
        }
        // Both tests use the error from before this step, so x and y can advance together for a
        // diagonal move.
        const int e2 = 2 * error;
        if (e2 >= dy) {
            error += dy;
            x += sx;
        }
        if (e2 <= dx) {
            error += dx;
            y += sy;
        }
    }
    // The last run is still open when the walk ends.
    flush();
}

void CDC::DrawWideLine(POINT from, POINT to)
{
    const int width = m_state.pen.width;
    // Pixels of the width that lie left of or above the line; the rest fall on it and beyond.
    // Width 3 covers -1 to +1, width 4 covers -1 to +2.
    const int before = (width - 1) / 2;
    const COLORREF colour = m_state.pen.colour;
    if (from.x == to.x) {
        // The start point is included and the end point left out in either direction. Going up
        // from y = 10 to y = 4 gives first 5 and last 11, hence rows 5 to 10.
        const int first = from.y < to.y ? from.y : to.y + 1;
        const int last = from.y < to.y ? to.y : from.y + 1;
        FillWithRop(from.x - before, first, width, last - first, colour);
    } else if (from.y == to.y) {
        const int first = from.x < to.x ? from.x : to.x + 1;
        const int last = from.x < to.x ? to.x : from.x + 1;
        FillWithRop(first, from.y - before, last - first, width, colour);
    } else {
        // A slanted line is left to Qt; the flat cap keeps it from extending past its end points.
        QPen pen(ToQColor(colour), width, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
        m_painter->setCompositionMode(CompositionForRop(m_state.rop2));
        m_painter->setPen(pen);
        m_painter->drawLine(QPoint(from.x, from.y), QPoint(to.x, to.y));
    }
}

namespace {

// The text to draw and the position of the character that "&" underlines (-1: none).
struct PrefixedText {
    QString text;
    int underline = -1;
};

// Drops each single "&" and notes where the character after it lands; "&&" becomes a plain "&".
// "Save && E&xit" gives "Save & Exit" with underline 8. A later mark replaces an earlier one, and
// a lone "&" at the end vanishes.
PrefixedText ResolvePrefixes(const QString& source)
{
    PrefixedText result;
    for (int i = 0; i < source.size(); ++i) {
        if (source[i] != u'&') {
            result.text += source[i];
            continue;
        }
        if (++i >= source.size())
            break;
        if (source[i] != u'&')
            result.underline = static_cast<int>(result.text.size());
        result.text += source[i];
    }
    return result;
}

// The longest start of the text that fits with "..." after it, ended in "...".
QString ElideEnd(const QString& text, const QFontMetrics& metrics, int width)
{
    const QString dots = QStringLiteral("...");
    // Binary search for the number of characters to keep. If not even the dots fit, the result is
    // still "...".
    int low = 0;
    int high = static_cast<int>(text.size());
    while (low < high) {
        // Rounded up so the range shrinks on each pass: with low 3 and high 4, rounding down would
        // try 3 again for ever.
        const int middle = (low + high + 1) / 2;
        if (metrics.horizontalAdvance(text.left(middle) + dots) <= width)
            low = middle;
        else
            high = middle - 1;
    }
    // A cut between the two halves of a surrogate pair would leave half a character, so the first
    // half goes too.
    if (low > 0 && text[low - 1].isHighSurrogate())
        --low;
    return text.left(low) + dots;
}

// Splits at line feeds and drops a carriage return before each. Empty text gives one empty line,
// and a line feed at the end adds one, so both count in the height DrawText returns.
std::vector<std::string> SplitLines(const std::string& text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    while (true) {
        const size_t end = text.find('\n', start);
        std::string line = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(std::move(line));
        if (end == std::string::npos)
            return lines;
        start = end + 1;
    }
}

}  // namespace

SIZE CDC::GetTextExtent(const std::string& text) const
{
    // Measures with the font copied at selection and for the painter's device when there is one.
    // The text is taken as a single line, with "&" counted as a character.
    const QFontMetrics metrics(m_state.font, m_painter ? m_painter->device() : nullptr);
    return SIZE{metrics.horizontalAdvance(QString::fromUtf8(text)), metrics.height()};
}

int CDC::DrawText(const std::string& text, RECT* rc, UINT format)
{
    if (!m_painter || !rc)
        return 0;
    const QFontMetrics metrics(m_state.font, m_painter->device());
    const int lineHeight = metrics.height();
    const std::vector<std::string> lines =
        (format & DT_SINGLELINE) ? std::vector<std::string>{text} : SplitLines(text);
    int top = rc->top;
    // Vertical alignment applies to single-line text; several lines start at the top of the
    // rectangle.
    if (format & DT_SINGLELINE) {
        if (format & DT_VCENTER)
            top = rc->top + (rc->bottom - rc->top - lineHeight) / 2;
        else if (format & DT_BOTTOM)
            top = rc->bottom - lineHeight;
    }
    // Saved so that the clip, font and pen set for the text do not stay on the painter.
    m_painter->save();
    // Intersecting keeps a clip that is already on the painter in force.
    if (!(format & DT_NOCLIP))
        m_painter->setClipRect(QRect(rc->left, rc->top, rc->right - rc->left, rc->bottom - rc->top),
                               Qt::IntersectClip);
    for (const std::string& line : lines) {
        DrawTextLine(line, *rc, format, top, metrics);
        top += lineHeight;
    }
    m_painter->restore();
    return lineHeight * static_cast<int>(lines.size());
}

void CDC::DrawTextLine(const std::string& line, const RECT& rc, UINT format, int top,
                       const QFontMetrics& metrics)
{
    PrefixedText shown;
    if (format & DT_NOPREFIX)
        shown.text = QString::fromUtf8(line);
    else
        shown = ResolvePrefixes(QString::fromUtf8(line));
    const int available = rc.right - rc.left;
    // Measured after the prefixes are resolved, so a removed "&" does not count towards the width.
    if ((format & DT_END_ELLIPSIS) && metrics.horizontalAdvance(shown.text) > available) {
        shown.text = ElideEnd(shown.text, metrics, available);
        // The last three characters are now the dots. A mark at or after their start belonged to a
        // character that was cut off.
        if (shown.underline >= shown.text.size() - 3)
            shown.underline = -1;
    }
    const int width = metrics.horizontalAdvance(shown.text);
    int x = rc.left;
    if (format & DT_CENTER)
        x = rc.left + (available - width) / 2;
    else if (format & DT_RIGHT)
        x = rc.right - width;
    // The background covers the measured text and not the whole rectangle, and it has to be laid
    // down before the glyphs.
    if (m_state.bkMode == OPAQUE)
        FillSolidRect(x, top, width, metrics.height(), m_state.bkColour);
    // Glyph edges are blended with what lies beneath, so the text needs SourceOver.
    m_painter->setCompositionMode(QPainter::CompositionMode_SourceOver);
    m_painter->setFont(m_state.font);
    m_painter->setPen(ToQColor(m_state.textColour));
    // drawText takes the baseline, so the ascent is added to the top of the line.
    m_painter->drawText(QPoint(x, top + metrics.ascent()), shown.text);
    if (shown.underline >= 0) {
        // The underline starts after the advance of the text before the marked character and is as
        // wide as that character, one row below the baseline.
        const int ux = x + metrics.horizontalAdvance(shown.text.left(shown.underline));
        const int uw = metrics.horizontalAdvance(shown.text.mid(shown.underline, 1));
        FillSolidRect(ux, top + metrics.ascent() + 1, uw, 1, m_state.textColour);
    }
}

void CDC::Draw3dRect(const RECT* rc, COLORREF topLeft, COLORREF bottomRight)
{
    if (rc)
        Draw3dRect(rc->left, rc->top, rc->right - rc->left, rc->bottom - rc->top, topLeft, bottomRight);
}

void CDC::Draw3dRect(int x, int y, int cx, int cy, COLORREF topLeft, COLORREF bottomRight)
{
    // The top and left lines stop one pixel short, which gives the top right and bottom left
    // corners to the bottomRight colour.
    FillSolidRect(x, y, cx - 1, 1, topLeft);
    FillSolidRect(x, y, 1, cy - 1, topLeft);
    FillSolidRect(x + cx - 1, y, 1, cy, bottomRight);
    FillSolidRect(x, y + cy - 1, cx, 1, bottomRight);
}

namespace {

struct BorderColours {
    int topLeft;
    int bottomRight;
};

}  // namespace

// Draws up to two rings one pixel wide, the outer one first, on the sides named in flags. The
// rectangle passed in is not changed.
BOOL CDC::DrawEdge(RECT* rc, UINT edge, UINT flags)
{
    if (!m_painter || !rc)
        return FALSE;
    // Rings are stacked in the order they are added, so an inner border requested alone is drawn
    // at the rectangle's outermost pixels.
    std::vector<BorderColours> rings;
    if (edge & BDR_RAISEDOUTER)
        rings.push_back({COLOR_3DLIGHT, COLOR_3DDKSHADOW});
    else if (edge & BDR_SUNKENOUTER)
        rings.push_back({COLOR_BTNSHADOW, COLOR_BTNHIGHLIGHT});
    if (edge & BDR_RAISEDINNER)
        rings.push_back({COLOR_BTNHIGHLIGHT, COLOR_BTNSHADOW});
    else if (edge & BDR_SUNKENINNER)
        rings.push_back({COLOR_3DDKSHADOW, COLOR_3DLIGHT});
    RECT ring = *rc;
    for (const BorderColours& colours : rings) {
        const COLORREF topLeft = GetSysColor(colours.topLeft);
        const COLORREF bottomRight = GetSysColor(colours.bottomRight);
        const int cx = ring.right - ring.left;
        const int cy = ring.bottom - ring.top;
        if (flags & BF_TOP)
            FillSolidRect(ring.left, ring.top, cx - 1, 1, topLeft);
        if (flags & BF_LEFT)
            FillSolidRect(ring.left, ring.top, 1, cy - 1, topLeft);
        if (flags & BF_RIGHT)
            FillSolidRect(ring.right - 1, ring.top, 1, cy, bottomRight);
        if (flags & BF_BOTTOM)
            FillSolidRect(ring.left, ring.bottom - 1, cx, 1, bottomRight);
        // Shrinks the ring on all four sides, even those flags leaves out, so the second ring
        // always lies one pixel further in.
        InflateRect(&ring, -1, -1);
    }
    return TRUE;
}

// A downward triangle centred in rc, 2k+1 pixels wide and k+1 high, shifted by (dx, dy).
void CDC::DrawArrowDown(const RECT& rc, int dx, int dy, COLORREF colour)
{
    const int w = rc.right - rc.left;
    const int h = rc.bottom - rc.top;
    // For a 17 by 17 rectangle k is (17 - 4) / 4 = 3: rows of 7, 5, 3 and 1 pixels, starting 6
    // rows down. In small rectangles k stays at 1 and the arrow is 3 wide and 2 high.
    const int k = std::max(1, (std::min(w, h) - 4) / 4);
    const int centre = rc.left + (w - 1) / 2 + dx;
    const int top = rc.top + (h - (k + 1)) / 2 + dy;
    for (int row = 0; row <= k; ++row)
        FillSolidRect(centre - (k - row), top + row, 2 * (k - row) + 1, 1, colour);
}

BOOL CDC::DrawFrameControl(RECT* rc, UINT type, UINT state)
{
    constexpr UINT kKnownState = DFCS_SCROLLDOWN | DFCS_INACTIVE | DFCS_PUSHED;
    // Draws the scroll-down button alone. The low byte must name exactly that arrow, and a state
    // bit outside kKnownState makes the call fail before anything is painted.
    if (!m_painter || !rc || type != DFC_SCROLL || (state & 0xFF) != DFCS_SCROLLDOWN ||
        (state & ~kKnownState) != 0)
        return FALSE;
    FillSolidRect(rc, GetSysColor(COLOR_BTNFACE));
    const bool pushed = (state & DFCS_PUSHED) != 0;
    if (pushed)
        Draw3dRect(rc, GetSysColor(COLOR_BTNSHADOW), GetSysColor(COLOR_BTNSHADOW));
    else
        DrawEdge(rc, EDGE_RAISED, BF_RECT);
    // A pushed button moves its arrow one pixel right and down.
    const int shift = pushed ? 1 : 0;
    if (state & DFCS_INACTIVE) {
        // The highlight goes first, one pixel further right and down, and the shadow arrow covers
        // most of it, which leaves an engraved look.
        DrawArrowDown(*rc, shift + 1, shift + 1, GetSysColor(COLOR_BTNHIGHLIGHT));
        DrawArrowDown(*rc, shift, shift, GetSysColor(COLOR_BTNSHADOW));
    } else {
        DrawArrowDown(*rc, shift, shift, GetSysColor(COLOR_BTNTEXT));
    }
    return TRUE;
}

void CDC::DrawFocusRect(const RECT* rc)
{
    if (!m_painter || IsRectEmpty(rc))
        return;
    // Inverts the destination, so drawing the same rectangle a second time removes it; the fill
    // colour has no influence.
    m_painter->setCompositionMode(QPainter::RasterOp_NotDestination);
    auto invert = [this](int x, int y) {
        // Dots follow the sum of the coordinates, so the pattern runs evenly round the corners.
        if ((x + y) % 2 == 0)
            m_painter->fillRect(QRect(x, y, 1, 1), Qt::black);
    };
    for (int x = rc->left; x < rc->right; ++x) {
        invert(x, rc->top);
        // A rectangle one pixel high has the same top and bottom row; inverting it twice would
        // make it disappear.
        if (rc->bottom - 1 > rc->top)
            invert(x, rc->bottom - 1);
    }
    // The corners were done with the rows above, so the columns leave them out.
    for (int y = rc->top + 1; y < rc->bottom - 1; ++y) {
        invert(rc->left, y);
        if (rc->right - 1 > rc->left)
            invert(rc->right - 1, y);
    }
}

BOOL CDC::DrawIcon(int x, int y, HICON icon)
{
    if (!m_painter || !icon)
        return FALSE;
    DrawImage(x, y, IconImage(icon));
    return TRUE;
}

void CDC::DrawImage(int x, int y, const QImage& image, const QRect& source)
{
    if (!m_painter || image.isNull())
        return;
    // SourceOver respects the image's transparency, which icons need around their shape.
    m_painter->setCompositionMode(QPainter::CompositionMode_SourceOver);
    // An empty source rectangle stands for the whole image.
    m_painter->drawImage(QPoint(x, y), image, source.isEmpty() ? image.rect() : source);
}

BOOL CDC::BitBlt(int x, int y, int w, int h, CDC* src, int xSrc, int ySrc, DWORD rop)
{
    return Blit(x, y, w, h, src, xSrc, ySrc, w, h, rop);
}

BOOL CDC::StretchBlt(int x, int y, int w, int h, CDC* src, int xSrc, int ySrc, int wSrc, int hSrc, DWORD rop)
{
    return Blit(x, y, w, h, src, xSrc, ySrc, wSrc, hSrc, rop);
}

BOOL CDC::Blit(int x, int y, int w, int h, CDC* src, int xSrc, int ySrc, int wSrc, int hSrc, DWORD rop)
{
    // The source has to draw on an image: a memory context without a bitmap gives null and the
    // copy fails.
    QImage* source = src ? src->GetImage() : nullptr;
    // Plain copying is the one raster operation supported, and sizes must be positive, so a
    // mirrored copy with a negative size is refused.
    if (!m_painter || !source || rop != SRCCOPY || w <= 0 || h <= 0 || wSrc <= 0 || hSrc <= 0)
        return FALSE;
    const QRect from(xSrc, ySrc, wSrc, hSrc);
    m_painter->setCompositionMode(QPainter::CompositionMode_Source);
    // Without smoothing, stretched pixels are repeated or dropped and keep their exact colours.
    m_painter->setRenderHint(QPainter::SmoothPixmapTransform, false);
    // A block moved within one image is taken from a copy, so the source is read before it is
    // overwritten.
    if (source == GetImage())
        m_painter->drawImage(QRect(x, y, w, h), source->copy(from));
    else
        m_painter->drawImage(QRect(x, y, w, h), *source, from);
    return TRUE;
}
