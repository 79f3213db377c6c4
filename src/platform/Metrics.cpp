/*
 * Answers metric queries with fixed pixel sizes or with figures asked of Qt's primary screen on
 * each call, so a changed screen shows in the next answer.
 */
#include "platform/Metrics.h"

#include <cmath>

#include <QGuiApplication>
#include <QScreen>

namespace {

int ScaledToScreen(int pixelsAt96Dpi)
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return pixelsAt96Dpi;
    // Rounds to the nearest pixel: 16 becomes 20 at 120 dots per inch and 24 at 144.
    return static_cast<int>(std::lround(pixelsAt96Dpi * screen->logicalDotsPerInch() / 96.0));
}

int PrimaryScreenSide(bool width)
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return 0;
    return width ? screen->geometry().width() : screen->geometry().height();
}

}  // namespace

int GetSystemMetrics(int index)
{
    switch (index) {
    case SM_CXEDGE:
    case SM_CYEDGE:
        return 2;
    case SM_CXHTHUMB:
    case SM_CYVTHUMB:
        return ScaledToScreen(16);
    case SM_CXSCREEN:
    case SM_CYSCREEN:
        return PrimaryScreenSide(index == SM_CXSCREEN);
    default:
        return 0;
    }
}
