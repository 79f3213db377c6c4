#pragma once
// Drawing objects and helpers of the graphics layer: colours, system colours, rectangle
// arithmetic, MulDiv, and the pen, brush and font objects that a device context (platform/DC.h)
// draws with.
//
// Contract:
// - COLORREF is 0x00BBGGRR. CLR_NONE and CLR_DEFAULT are markers, never drawn as colours.
// - System colours come from the application palette at the time of the call, so a palette
//   change (theme switch) shows on the next paint.
// - A pen, brush or font is immutable once created: Create* on an object that holds one fails
//   until DeleteObject. A device context copies what it needs when the object is selected, so
//   deleting a selected object never leaves the context drawing with freed state; the pointer a
//   selection returns is only meant for restoring the previous object.
// - Stock objects live for the whole program and are never deleted.
// - A bitmap selected into a memory context cannot be deleted (DeleteObject fails) until it is
//   deselected; destroying the CBitmap object deselects it first.
// - User-interface thread only.

#include <string>

#include <QFont>

#include "platform/GdiObjects.h"
#include "platform/WinTypes.h"

constexpr COLORREF CLR_NONE = 0xFFFFFFFF;
constexpr COLORREF CLR_DEFAULT = 0xFF000000;

class QColor;
QColor ToQColor(COLORREF colour);
COLORREF FromQColor(const QColor& colour);

// System colour indexes, mapped to the application palette's roles.
constexpr int COLOR_WINDOWTEXT = 8;     // WindowText
constexpr int COLOR_HIGHLIGHT = 13;     // Highlight
constexpr int COLOR_BTNFACE = 15;       // Button
constexpr int COLOR_BTNSHADOW = 16;     // Dark
constexpr int COLOR_BTNTEXT = 18;       // ButtonText
constexpr int COLOR_BTNHIGHLIGHT = 20;  // Light
constexpr int COLOR_3DDKSHADOW = 21;    // Shadow
constexpr int COLOR_3DLIGHT = 22;       // Midlight

// The colour of a system colour index; 0 (black) for an index not listed above.
COLORREF GetSysColor(int index);

// number * numerator / denominator with a 64-bit intermediate, rounded half away from zero.
// -1 when the denominator is 0 or the result does not fit an int.
int MulDiv(int number, int numerator, int denominator);

// Rectangle arithmetic. A rectangle includes its left and top edges and excludes its right and
// bottom edges; one whose right <= left or bottom <= top is empty.
BOOL SetRect(RECT* rc, int left, int top, int right, int bottom);
BOOL SetRectEmpty(RECT* rc);
BOOL InflateRect(RECT* rc, int dx, int dy);
BOOL OffsetRect(RECT* rc, int dx, int dy);
BOOL IsRectEmpty(const RECT* rc);
BOOL PtInRect(const RECT* rc, POINT pt);
BOOL EqualRect(const RECT* a, const RECT* b);
// The smallest rectangle holding both; an empty one adds nothing. FALSE when the result is empty.
BOOL UnionRect(RECT* dst, const RECT* a, const RECT* b);

// Pen styles.
constexpr int PS_SOLID = 0;
constexpr int PS_NULL = 5;

// Stock objects.
constexpr int WHITE_BRUSH = 0;
constexpr int NULL_BRUSH = 5;
constexpr int BLACK_PEN = 7;
constexpr int NULL_PEN = 8;
constexpr int DEFAULT_GUI_FONT = 17;

// Font weights and the LOGFONT face size.
constexpr LONG FW_DONTCARE = 0;
constexpr LONG FW_THIN = 100;
constexpr LONG FW_NORMAL = 400;
constexpr LONG FW_BOLD = 700;
constexpr int LF_FACESIZE = 32;

// A font description. lfHeight < 0 asks for that character height in pixels, lfHeight > 0 for
// that cell height (ascent plus descent), 0 for the default size. An empty face is the
// application's default family. Width, escapement, orientation, character set, precisions,
// quality and pitch are kept but do not change the result.
struct LOGFONT {
    LONG lfHeight = 0;
    LONG lfWidth = 0;
    LONG lfEscapement = 0;
    LONG lfOrientation = 0;
    LONG lfWeight = FW_DONTCARE;
    BYTE lfItalic = 0;
    BYTE lfUnderline = 0;
    BYTE lfStrikeOut = 0;
    BYTE lfCharSet = 0;
    BYTE lfOutPrecision = 0;
    BYTE lfClipPrecision = 0;
    BYTE lfQuality = 0;
    BYTE lfPitchAndFamily = 0;
    char lfFaceName[LF_FACESIZE] = {};
};
using LOGFONTA = LOGFONT;

class CGdiObject {
public:
    enum class Kind { Pen, Brush, Font, Bitmap };

    virtual ~CGdiObject() = default;
    CGdiObject(const CGdiObject&) = delete;
    CGdiObject& operator=(const CGdiObject&) = delete;

    // The stock pen, brush or font of an index (NULL_PEN, NULL_BRUSH, BLACK_PEN, WHITE_BRUSH,
    // DEFAULT_GUI_FONT); null for any other index. DEFAULT_GUI_FONT is the application's
    // default font as it is at the time of the call. (The stock palette is a handle:
    // GetStockObject in platform/GdiObjects.h.)
    static CGdiObject* FromStock(int index);

    Kind GetKind() const { return m_kind; }
    // TRUE while the object holds a created pen, brush, font or bitmap.
    BOOL IsCreated() const { return m_created ? TRUE : FALSE; }
    // Releases what the object holds; FALSE for a stock object, one that holds nothing, or a
    // bitmap that is selected into a context.
    BOOL DeleteObject();

protected:
    explicit CGdiObject(Kind kind) : m_kind(kind) {}
    bool IsStock() const { return m_stock; }
    // Marks the object created; FALSE (and no change) when it already holds something.
    bool BeginCreate();
    virtual void Release() {}

private:
    friend class CStockObjects;
    Kind m_kind;
    bool m_created = false;  // set by a successful Create*, cleared by DeleteObject
    bool m_stock = false;    // stock objects refuse DeleteObject
};

class CPen : public CGdiObject {
public:
    CPen() : CGdiObject(Kind::Pen) {}
    CPen(int style, int width, COLORREF colour);
    BOOL CreatePen(int style, int width, COLORREF colour);

    int GetStyle() const { return m_style; }
    // Width in pixels; a requested width of 0 draws 1 pixel wide, like 1.
    int GetWidth() const { return m_width; }
    COLORREF GetColor() const { return m_colour; }

private:
    int m_style = PS_SOLID;
    int m_width = 1;          // >= 1
    COLORREF m_colour = 0;    // 0x00BBGGRR
};

class CBrush : public CGdiObject {
public:
    CBrush() : CGdiObject(Kind::Brush) {}
    explicit CBrush(COLORREF colour);
    BOOL CreateSolidBrush(COLORREF colour);

    // A hollow brush fills nothing (the stock NULL_BRUSH).
    bool IsHollow() const { return m_hollow; }
    COLORREF GetColor() const { return m_colour; }

private:
    friend class CStockObjects;
    bool m_hollow = false;
    COLORREF m_colour = 0;
};

class CFont : public CGdiObject {
public:
    CFont() : CGdiObject(Kind::Font) {}
    BOOL CreateFontIndirect(const LOGFONT* lf);
    BOOL CreateFont(int height, int width, int escapement, int orientation, int weight, BYTE italic,
                    BYTE underline, BYTE strikeOut, BYTE charSet, BYTE outPrecision,
                    BYTE clipPrecision, BYTE quality, BYTE pitchAndFamily, const char* faceName);
    // Fills *lf with the description the font was made from (for a stock font: its pixel height
    // as a negative lfHeight, its weight and family). Returns sizeof(LOGFONT), 0 if not created.
    int GetLogFont(LOGFONT* lf) const;

    // The Qt font this object draws with, for widgets that must show the same face.
    const QFont& GetQFont() const { return m_font; }

private:
    friend class CStockObjects;
    void Assign(const QFont& font, const LOGFONT& lf);
    void Release() override;
    QFont m_font;      // what text is drawn with
    LOGFONT m_lf{};    // the description GetLogFont hands back
};


class CDC;

// A bitmap that a memory device context can draw into, owning its handle.
class CBitmap : public CGdiObject {
public:
    CBitmap() : CGdiObject(Kind::Bitmap) {}
    ~CBitmap() override;

    // A 32-bit bitmap of that size (held opaque, Format_RGB32), for any context: the display
    // is 32 bits deep. FALSE for a side below 1 or above 32767.
    BOOL CreateCompatibleBitmap(CDC* dc, int width, int height);
    // Takes over a bitmap handle (which the object then deletes); FALSE if already created.
    BOOL Attach(HBITMAP bitmap);
    // Gives the handle up to the caller; the object holds nothing afterwards. Null while the
    // bitmap is selected.
    HBITMAP Detach();
    HBITMAP GetSafeHandle() const { return m_bitmap; }
    // The BITMAP description (GetObjectA); returns the bytes written, 0 if not created.
    int GetBitmap(BITMAP* description) const;

    // The context this bitmap is selected into, or null.
    CDC* GetSelectedInto() const { return m_selectedInto; }

private:
    friend class CDC;
    friend class CStockObjects;
    // The 1 x 1 bitmap a memory context starts with; selecting it deselects the real one.
    static CBitmap* DefaultBitmap();
    void Release() override;
    bool TakeHandle(HBITMAP bitmap);
    HBITMAP m_bitmap = nullptr;     // owned; null when not created
    CDC* m_selectedInto = nullptr;  // set while a memory context draws into the bitmap
};
