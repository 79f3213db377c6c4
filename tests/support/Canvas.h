#pragma once
// An image to draw on through a device context, for pixel checks: a QImage of a given size
// filled with a ground colour, a painter on it and a CDC over that painter.

#include <utility>
#include <vector>

#include <QImage>
#include <QPainter>

#include "platform/DC.h"

class Canvas {
public:
    Canvas(int width, int height, COLORREF ground = RGB(0x20, 0x40, 0x60))
        : m_image(width, height, QImage::Format_RGB32), m_ground(ground)
    {
        m_image.fill(ToQColor(ground));
        m_painter.begin(&m_image);
        m_dc.Attach(&m_painter);
    }
    ~Canvas() { End(); }

    CDC& dc() { return m_dc; }
    COLORREF ground() const { return m_ground; }

    // Ends painting so the image can be compared or saved; drawing afterwards does nothing.
    const QImage& End()
    {
        if (m_painter.isActive()) {
            m_dc.Attach(nullptr);
            m_painter.end();
        }
        return m_image;
    }
    // The image as it is now (the raster painter writes through at once).
    const QImage& image() const { return m_image; }

    COLORREF Pixel(int x, int y) const { return FromQColor(QColor::fromRgb(m_image.pixel(x, y))); }
    bool IsGround(int x, int y) const { return Pixel(x, y) == m_ground; }

    // Every pixel of the rectangle has the colour.
    bool AllOf(const RECT& rc, COLORREF colour) const
    {
        for (int y = rc.top; y < rc.bottom; ++y)
            for (int x = rc.left; x < rc.right; ++x)
                if (Pixel(x, y) != colour)
                    return false;
        return true;
    }

    // The smallest rectangle holding every pixel that is not the ground; empty when none.
    RECT InkBounds() const
    {
        RECT bounds{m_image.width(), m_image.height(), 0, 0};
        for (int y = 0; y < m_image.height(); ++y)
            for (int x = 0; x < m_image.width(); ++x)
                if (!IsGround(x, y)) {
                    bounds.left = std::min<LONG>(bounds.left, x);
                    bounds.top = std::min<LONG>(bounds.top, y);
                    bounds.right = std::max<LONG>(bounds.right, x + 1);
                    bounds.bottom = std::max<LONG>(bounds.bottom, y + 1);
                }
        return bounds.right > bounds.left ? bounds : RECT{};
    }

    // The pixels that differ from another image of the same size.
    std::vector<POINT> Differences(const QImage& other) const
    {
        std::vector<POINT> points;
        for (int y = 0; y < m_image.height(); ++y)
            for (int x = 0; x < m_image.width(); ++x)
                if (m_image.pixel(x, y) != other.pixel(x, y))
                    points.push_back(POINT{x, y});
        return points;
    }

private:
    QImage m_image;
    COLORREF m_ground;
    QPainter m_painter;
    CDC m_dc;
};
