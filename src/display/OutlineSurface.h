#pragma once
// Where the outline animation (display/AnimateRect.h) draws its frames. Under X11 compositors
// nothing can be drawn on the screen itself, so the view lends the picture it shows instead.
//
// Contract: GetDC, then any number of drawing and Flush calls, then ReleaseDC with that context.
// The context's coordinates are screen coordinates; what is drawn outside the view is lost.

class CDC;

class COutlineSurface {
public:
    virtual ~COutlineSurface() = default;

    // A context over the view's picture; null when there is nothing to draw on yet.
    virtual CDC* GetDC() = 0;
    // Puts what has been drawn so far on screen before returning.
    virtual void Flush() = 0;
    virtual void ReleaseDC(CDC* dc) = 0;
};
