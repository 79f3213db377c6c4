#include "platform/Monitors.h"

#include <cstdint>
#include <limits>

#include <QGuiApplication>
#include <QScreen>

namespace {

RECT ToRect(const QRect& rect)
{
    return {rect.left(), rect.top(), rect.left() + rect.width(), rect.top() + rect.height()};
}

// Squared distance from the point to the nearest pixel of the rectangle; 0 inside it.
std::int64_t DistanceSquared(const QRect& rect, POINT point)
{
    const std::int64_t dx = point.x < rect.left() ? rect.left() - point.x
                          : point.x > rect.right() ? point.x - rect.right() : 0;
    const std::int64_t dy = point.y < rect.top() ? rect.top() - point.y
                          : point.y > rect.bottom() ? point.y - rect.bottom() : 0;
    return dx * dx + dy * dy;
}

}  // namespace

HMONITOR MonitorFromPoint(POINT point, DWORD flags)
{
    HMONITOR nearest = nullptr;
    std::int64_t best = std::numeric_limits<std::int64_t>::max();
    for (QScreen* screen : QGuiApplication::screens()) {
        const std::int64_t distance = DistanceSquared(screen->geometry(), point);
        if (distance < best) {
            best = distance;
            nearest = screen;
        }
    }
    if (best != 0 && flags != MONITOR_DEFAULTTONEAREST)
        return nullptr;
    return nearest;
}

BOOL GetMonitorInfo(HMONITOR monitor, MONITORINFO* info)
{
    if (!monitor || !info || !QGuiApplication::screens().contains(monitor))
        return FALSE;
    info->rcMonitor = ToRect(monitor->geometry());
    info->rcWork = ToRect(monitor->availableGeometry());
    return TRUE;
}
