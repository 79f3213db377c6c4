#pragma once
// A device context: the drawing calls of the graphics layer over a QPainter.
//
// A context draws either through a painter that the caller owns and keeps active for the
// context's life (a widget's paint event, or any QImage), or, as a memory context made with
// CreateCompatibleDC, into the bitmap selected into it (nothing until one is selected; the first
// selection hands back a stock bitmap, which selected again deselects). A bitmap is selected into
// one context at a time. SaveDC does not save the selected bitmap.
//
// Pixel rules, as the rest of the program expects them:
// - A rectangle covers left..right-1 and top..bottom-1.
// - Rectangle draws its 1-pixel outline on the rectangle's outermost pixels and fills inside it
//   with the brush; with the null pen nothing is outlined and the fill covers left..right-2 and
//   top..bottom-2 (one pixel less each way). A pen w pixels wide lays its outline over the same
//   path, centred on it.
// - MoveTo/LineTo draw from the current position up to, not including, the end point, which
//   becomes the current position. A pen wider than 1 pixel draws a band of that width centred
//   on the line, with flat ends.
// - SetROP2 applies to the pen and brush of Rectangle and LineTo: R2_COPYPEN (the default),
//   R2_MERGEPEN (the pen's colour ORed into the pixels), R2_NOT (pixels inverted, the pen's
//   colour ignored). Fills (FillSolidRect, FillRect), text, frames and blits are not affected.
// - No antialiasing on lines and fills; text is drawn as the platform renders it.
// - Text is UTF-8. DrawText clips to its rectangle.
// - A fresh context has BLACK_PEN, WHITE_BRUSH, DEFAULT_GUI_FONT, black text on an opaque white
//   background, R2_COPYPEN and the current position (0, 0).

#include <memory>
#include <string>
#include <vector>

#include <QRect>

#include "platform/Gdi.h"

class QFontMetrics;
class QImage;
class QPainter;

// Raster operations of SetROP2.
constexpr int R2_NOT = 6;
constexpr int R2_COPYPEN = 13;
constexpr int R2_MERGEPEN = 15;

// Block transfer operation.
constexpr DWORD SRCCOPY = 0x00CC0020;

// Background modes.
constexpr int TRANSPARENT = 1;
constexpr int OPAQUE = 2;

// DrawText formats.
constexpr UINT DT_TOP = 0x0000;
constexpr UINT DT_LEFT = 0x0000;
constexpr UINT DT_CENTER = 0x0001;
constexpr UINT DT_RIGHT = 0x0002;
constexpr UINT DT_VCENTER = 0x0004;
constexpr UINT DT_BOTTOM = 0x0008;
constexpr UINT DT_SINGLELINE = 0x0020;
constexpr UINT DT_NOCLIP = 0x0100;
constexpr UINT DT_NOPREFIX = 0x0800;
constexpr UINT DT_END_ELLIPSIS = 0x8000;

// DrawEdge borders, edges and sides.
constexpr UINT BDR_RAISEDOUTER = 0x0001;
constexpr UINT BDR_SUNKENOUTER = 0x0002;
constexpr UINT BDR_RAISEDINNER = 0x0004;
constexpr UINT BDR_SUNKENINNER = 0x0008;
constexpr UINT EDGE_RAISED = BDR_RAISEDOUTER | BDR_RAISEDINNER;
constexpr UINT EDGE_SUNKEN = BDR_SUNKENOUTER | BDR_SUNKENINNER;
constexpr UINT BF_LEFT = 0x0001;
constexpr UINT BF_TOP = 0x0002;
constexpr UINT BF_RIGHT = 0x0004;
constexpr UINT BF_BOTTOM = 0x0008;
constexpr UINT BF_RECT = BF_LEFT | BF_TOP | BF_RIGHT | BF_BOTTOM;

// DrawFrameControl: the scroll-bar arrow button.
constexpr UINT DFC_SCROLL = 3;
constexpr UINT DFCS_SCROLLDOWN = 0x0001;
constexpr UINT DFCS_INACTIVE = 0x0100;
constexpr UINT DFCS_PUSHED = 0x0200;

class CDC {
public:
    // A context with nothing to draw on until CreateCompatibleDC and a bitmap, or Attach.
    CDC();
    // A context drawing through painter, which must stay active while the context lives.
    explicit CDC(QPainter* painter);
    ~CDC();
    CDC(const CDC&) = delete;
    CDC& operator=(const CDC&) = delete;

    // Makes this a memory context (the other context does not matter: the display has one
    // format). FALSE for a context that already draws through a painter or is a memory context.
    BOOL CreateCompatibleDC(CDC* dc);
    // Deselects the bitmap and ends the memory context.
    BOOL DeleteDC();

    // Draws through painter from now on (null: nothing); the selected objects stay. Not for
    // memory contexts.
    void Attach(QPainter* painter);
    QPainter* GetPainter() const { return m_painter; }
    // The image the context draws into, when its painter paints on one; else null.
    QImage* GetImage() const;

    CPen* SelectObject(CPen* pen);
    CBrush* SelectObject(CBrush* brush);
    CFont* SelectObject(CFont* font);
    // Memory contexts only; null (and no change) otherwise, or for a bitmap selected elsewhere.
    CBitmap* SelectObject(CBitmap* bitmap);
    // Selects an object of any kind (used to put back what a selection returned).
    CGdiObject* SelectObject(CGdiObject* object);
    // Selects a stock pen, brush or font; returns the previous object of that kind, or null for
    // an index that is not a stock object.
    CGdiObject* SelectStockObject(int index);

    // Each returns the previous value. SetROP2 returns 0 and changes nothing for a mode other
    // than R2_COPYPEN, R2_MERGEPEN and R2_NOT; SetBkMode likewise for other than
    // TRANSPARENT and OPAQUE.
    int SetROP2(int mode);
    int GetROP2() const { return m_state.rop2; }
    COLORREF SetTextColor(COLORREF colour);
    COLORREF GetTextColor() const { return m_state.textColour; }
    COLORREF SetBkColor(COLORREF colour);
    COLORREF GetBkColor() const { return m_state.bkColour; }
    int SetBkMode(int mode);
    int GetBkMode() const { return m_state.bkMode; }

    // Saves the selected objects, colours, modes and current position; returns the save's level
    // (1 for the first). RestoreDC(level) goes back to that save and drops it and later ones;
    // a negative level counts back from the latest (-1 is the latest). FALSE for a level that
    // does not exist.
    int SaveDC();
    BOOL RestoreDC(int level);

    void FillSolidRect(const RECT* rc, COLORREF colour);
    void FillSolidRect(int x, int y, int cx, int cy, COLORREF colour);
    // Fills with the brush; a hollow brush fills nothing.
    void FillRect(const RECT* rc, CBrush* brush);
    BOOL Rectangle(int left, int top, int right, int bottom);
    BOOL Rectangle(const RECT* rc);
    // Returns the previous current position.
    POINT MoveTo(int x, int y);
    BOOL LineTo(int x, int y);

    // Draws text into *rc with the DT_ format. Without DT_NOPREFIX, "&" underlines the next
    // character and "&&" draws one "&". DT_END_ELLIPSIS cuts a line that does not fit and ends
    // it in "...". Without DT_SINGLELINE each "\n" starts a line and the vertical alignment is
    // the top. Returns the height of the text drawn.
    int DrawText(const std::string& text, RECT* rc, UINT format);
    // Width of the text and height of a line in the selected font.
    SIZE GetTextExtent(const std::string& text) const;

    // 1-pixel frame: top and left lines in topLeft (one pixel short at their far ends), right and
    // bottom lines in bottomRight (full length).
    void Draw3dRect(const RECT* rc, COLORREF topLeft, COLORREF bottomRight);
    void Draw3dRect(int x, int y, int cx, int cy, COLORREF topLeft, COLORREF bottomRight);
    // Two-pixel 3-D frame in system colours; BDR_ flags pick the outer and inner borders, BF_ flags
    // the sides. Raised outer: 3D light / dark shadow; raised inner: highlight / shadow; sunken
    // outer: shadow / highlight; sunken inner: dark shadow / 3D light (top-left / bottom-right).
    BOOL DrawEdge(RECT* rc, UINT edge, UINT flags);
    // The scroll-bar down-arrow button (DFC_SCROLL with DFCS_SCROLLDOWN, optionally DFCS_PUSHED
    // and DFCS_INACTIVE). FALSE for any other control.
    BOOL DrawFrameControl(RECT* rc, UINT type, UINT state);
    // Inverts every second pixel of the rectangle's outline; drawing it again removes it.
    void DrawFocusRect(const RECT* rc);

    // Draws the icon at its own size with its transparency.
    BOOL DrawIcon(int x, int y, HICON icon);
    // Draws a picture with its transparency at (x, y): the part source of it, or all of it when
    // source is empty. Text, frames and pictures all ignore the raster operation.
    void DrawImage(int x, int y, const QImage& image, const QRect& source = QRect());

    // Copies a w x h block from src at (xSrc, ySrc) to (x, y). The source must draw into an
    // image. Only SRCCOPY is supported; FALSE otherwise.
    BOOL BitBlt(int x, int y, int w, int h, CDC* src, int xSrc, int ySrc, DWORD rop);
    // Copies the source block wSrc x hSrc scaled to w x h, nearest pixel, no smoothing.
    BOOL StretchBlt(int x, int y, int w, int h, CDC* src, int xSrc, int ySrc, int wSrc, int hSrc, DWORD rop);

private:
    friend class CBitmap;
    // Deselects bitmap if it is the one selected (the bitmap is going away).
    void ReleaseBitmap(CBitmap* bitmap);

    struct PenState {
        int style = PS_SOLID;
        int width = 1;
        COLORREF colour = 0;
    };
    struct BrushState {
        bool hollow = false;
        COLORREF colour = RGB(255, 255, 255);
    };
    // Everything SaveDC keeps. The object pointers are handed back by selections only.
    struct State {
        PenState pen;
        CGdiObject* penObject = nullptr;
        BrushState brush;
        CGdiObject* brushObject = nullptr;
        QFont font;
        CGdiObject* fontObject = nullptr;
        int rop2 = R2_COPYPEN;
        COLORREF textColour = 0;
        COLORREF bkColour = RGB(255, 255, 255);
        int bkMode = OPAQUE;
        POINT position;
    };

    // Fills with the pen/brush raster operation in force.
    void FillWithRop(int x, int y, int cx, int cy, COLORREF colour);
    void FillFrameWithRop(int left, int top, int right, int bottom, int width, COLORREF colour);
    void DrawThinLine(POINT from, POINT to);
    void DrawWideLine(POINT from, POINT to);
    void DrawTextLine(const std::string& line, const RECT& rc, UINT format, int top,
                      const QFontMetrics& metrics);
    void DrawArrowDown(const RECT& rc, int dx, int dy, COLORREF colour);
    BOOL Blit(int x, int y, int w, int h, CDC* src, int xSrc, int ySrc, int wSrc, int hSrc, DWORD rop);

    QPainter* m_painter = nullptr;  // null: drawing calls do nothing; m_ownPainter for memory contexts
    std::unique_ptr<QPainter> m_ownPainter;  // memory contexts: active on m_bitmap's image
    bool m_memory = false;                   // made by CreateCompatibleDC
    CBitmap* m_bitmap = nullptr;             // selected bitmap of a memory context, or null
    State m_state;                  // what drawing uses now
    std::vector<State> m_saved;     // SaveDC stack, oldest first
};
