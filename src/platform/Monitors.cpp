/*
 * Finds the screen for a point by measuring its distance to each screen's geometry, and reports a
 * screen's rectangles after checking its handle against the current list.
 */
#include "platform/Monitors.h"

#include <cstdint>
#include <limits>

#include <QGuiApplication>
#include <QScreen>

namespace {

RECT ToRect(const QRect& rect)
{
    // QRect::right() is the last pixel inside, while RECT's right edge lies outside: left 0 and
    // width 1920 must give 1920, not 1919.
    return {rect.left(), rect.top(), rect.left() + rect.width(), rect.top() + rect.height()};
}

// Squared distance from the point to the nearest pixel of the rectangle; 0 inside it. Taken in
// double precision: a point may lie anywhere in the int range.
double DistanceSquared(const QRect& rect, POINT point)
{
    const std::int64_t x = point.x;
    const std::int64_t y = point.y;
    const std::int64_t dx = x < rect.left() ? rect.left() - x : x > rect.right() ? x - rect.right() : 0;
    const std::int64_t dy = y < rect.top() ? rect.top() - y : y > rect.bottom() ? y - rect.bottom() : 0;
    return static_cast<double>(dx) * static_cast<double>(dx) + static_cast<double>(dy) * static_cast<double>(dy);
}

}  // namespace

HMONITOR MonitorFromPoint(POINT point, DWORD flags)
{
    HMONITOR nearest = nullptr;
    double best = std::numeric_limits<double>::infinity();
    for (QScreen* screen : QGuiApplication::screens()) {
        const double distance = DistanceSquared(screen->geometry(), point);
        // Strictly less, so the first screen listed wins a tie.
        if (distance < best) {
            best = distance;
            nearest = screen;
        }
    }
    // The distance is 0 only when some screen holds the point.
    if (best != 0 && flags != MONITOR_DEFAULTTONEAREST)
        return nullptr;
    return nearest;
}

BOOL GetMonitorInfo(HMONITOR monitor, MONITORINFO* info)
{
    // The handle is only compared here, so one of a removed screen is not dereferenced.
    if (!monitor || !info || !QGuiApplication::screens().contains(monitor))
        return FALSE;
    info->rcMonitor = ToRect(monitor->geometry());
    info->rcWork = ToRect(monitor->availableGeometry());
    return TRUE;
}
