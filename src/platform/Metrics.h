#pragma once
// System metrics: sizes in pixels that controls lay themselves out by.
//
// Contract:
// - SM_CXEDGE and SM_CYEDGE are the width and height of a three-dimensional edge: 2, the two
//   rings that CDC::DrawEdge draws.
// - SM_CXHTHUMB and SM_CYVTHUMB are the thumb sizes of scroll bars: 16 pixels at 96 dots per inch,
//   scaled to the primary screen's logical resolution (16 without a screen).
// - SM_CXSCREEN and SM_CYSCREEN are the primary screen's width and height (0 without a screen).
// - Any other index gives 0. User-interface thread only (it reads the screen).

constexpr int SM_CXSCREEN = 0;
constexpr int SM_CYSCREEN = 1;
constexpr int SM_CYVTHUMB = 9;
constexpr int SM_CXHTHUMB = 10;
constexpr int SM_CXEDGE = 45;
constexpr int SM_CYEDGE = 46;

int GetSystemMetrics(int index);
