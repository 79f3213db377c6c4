#pragma once
// The screens of the display and the part of each that windows may use (its work area: the
// screen less the desktop's panels), in the desktop's coordinates.
//
// Contract:
// - MonitorFromPoint with MONITOR_DEFAULTTONEAREST always names a screen while there is one:
//   the screen holding the point, else the one nearest to it. With MONITOR_DEFAULTTONULL a point
//   outside every screen names none. No screen at all: none.
// - GetMonitorInfo fills the screen's rectangle and work area; FALSE when the monitor names no
//   screen (any more).
// - User-interface thread only.

#include "platform/WinTypes.h"

class QScreen;

using HMONITOR = QScreen*;

constexpr DWORD MONITOR_DEFAULTTONULL = 0;
constexpr DWORD MONITOR_DEFAULTTONEAREST = 2;

struct MONITORINFO {
    RECT rcMonitor;  // the whole screen
    RECT rcWork;     // the work area
};

HMONITOR MonitorFromPoint(POINT point, DWORD flags);
BOOL GetMonitorInfo(HMONITOR monitor, MONITORINFO* info);

// Whether the point lies in the rectangle (left and top edges in, right and bottom out).
constexpr bool PtInRect(const RECT& rect, POINT point)
{
    return point.x >= rect.left && point.x < rect.right && point.y >= rect.top && point.y < rect.bottom;
}
