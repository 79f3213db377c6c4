#pragma once
// The outline that moves between the client area and its centre when the view switches lists.

#include "platform/WinTypes.h"

class COutlineSurface;

// Step of one frame: the larger width of the two rectangles / 37.5 and the larger height / 50,
// truncated, each at least 1 pixel so that every animation reaches its target.
SIZE AnimationStep(const RECT& from, const RECT& to);

// Draws an inverted 1-pixel outline on the surface from one screen rectangle to the other: each
// frame is drawn, flushed, kept for delayMs milliseconds, drawn again (which removes it) and
// flushed. Growing, each side moves outward by one step until it reaches the target's side;
// shrinking, inward. The last frame is the target itself; the surface's picture is unchanged
// afterwards. Blocks the calling thread for the whole animation.
void AnimateRect(COutlineSurface& surface, RECT from, RECT to, int delayMs, BOOL grow);
