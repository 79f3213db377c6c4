#pragma once
// The system's look for the owner-drawn controls of the dialogs: the named system colours, the
// few system metrics the controls size themselves by, and the classic three-dimensional edges,
// all drawn pixel by pixel with QPainter.
//
// Contract:
// - The system colours come from the application palette at the moment of the call, so a palette
//   change shows at the next paint. Every colour is opaque.
// - Rectangles are RECTs: right and bottom are exclusive, as everywhere in the program.
// - Drawing calls paint exactly the pixels stated and nothing outside the rectangle given.
// - User-interface thread only (they read the application's palette and style).

#include <QColor>
#include <QRect>

#include "platform/WinTypes.h"

class QPainter;

namespace look {

// System colours, named as the drawing code refers to them.
enum SysColour {
    COLOR_BTNFACE,       // face of buttons and of the palette popup
    COLOR_BTNSHADOW,     // shadow side of an edge, cell outlines
    COLOR_BTNTEXT,       // caption text of buttons
    COLOR_BTNHIGHLIGHT,  // lit side of an edge, ground of the chosen colour cell
    COLOR_3DLIGHT,       // outer lit side of a raised edge, ground of a chosen text box
    COLOR_3DDKSHADOW,    // outer dark side of a raised edge
};
COLORREF GetSysColor(SysColour index);

// System metrics in pixels.
enum SysMetric {
    SM_CXEDGE,    // width of a three-dimensional edge
    SM_CYEDGE,    // height of a three-dimensional edge
    SM_CXHTHUMB,  // width of the thumb of a horizontal scroll bar
    SM_CYVTHUMB,  // height of the thumb of a vertical scroll bar
};
int GetSystemMetrics(SysMetric index);

QColor ToQColor(COLORREF colour);
COLORREF FromQColor(const QColor& colour);  // drops the alpha channel
QRect ToQRect(const RECT& rect);
RECT Inflated(const RECT& rect, LONG dx, LONG dy);  // negative values shrink
bool PtInRect(const RECT& rect, POINT point);

// Edge kinds for DrawEdge: one ring each, outer rings drawn outside inner ones.
constexpr UINT BDR_RAISEDOUTER = 0x1;  // lit 3D light, dark 3D dark shadow
constexpr UINT BDR_SUNKENOUTER = 0x2;  // lit button shadow, dark button highlight
constexpr UINT BDR_RAISEDINNER = 0x4;  // lit button highlight, dark button shadow
constexpr UINT BDR_SUNKENINNER = 0x8;  // lit 3D dark shadow, dark 3D light
constexpr UINT EDGE_RAISED = BDR_RAISEDOUTER | BDR_RAISEDINNER;
constexpr UINT EDGE_SUNKEN = BDR_SUNKENOUTER | BDR_SUNKENINNER;

// Draws the edge on all four sides of the rectangle, one pixel per ring. The top and left sides
// take the ring's upper colour, the bottom and right sides its lower colour, which also owns the
// top-right and bottom-left corner pixels.
void DrawEdge(QPainter& painter, const RECT& rect, UINT edge);

void FillRect(QPainter& painter, const RECT& rect, COLORREF colour);

// A rectangle's one-pixel outline inside its bounds.
void FrameRect(QPainter& painter, const RECT& rect, COLORREF colour);

// The down arrow of a scroll bar: a raised button face (a flat shadow frame when pushed, the
// glyph then one pixel lower and further right) with a triangle in the button-text colour, or
// embossed in highlight and shadow when inactive.
void DrawScrollDownArrow(QPainter& painter, const RECT& rect, bool pushed, bool inactive);

// Inverts every other pixel of the rectangle's outline, so drawing it twice restores the ground.
void DrawFocusRect(QPainter& painter, const RECT& rect);

}  // namespace look
