#include "display/GradientCache.h"

#include <algorithm>
#include <functional>

#include <QPainter>

#include "display/Gradient.h"
#include "platform/DC.h"

size_t CGradientCache::KeyHash::operator()(const Key& key) const
{
    size_t hash = 0;
    for (const size_t part : {size_t(key.width), size_t(key.steps), size_t(key.from),
                              size_t(key.to), size_t(key.fullWidth)})
        hash = hash * 1000003u ^ std::hash<size_t>{}(part);
    return hash;
}

void CGradientCache::NextPaint()
{
    m_previous = std::move(m_current);
    m_current.clear();
}

void CGradientCache::Draw(CDC* dc, RECT rc, int steps, COLORREF from, COLORREF to, BOOL full, RECT rcFull)
{
    const int width = rc.right - rc.left;
    const int height = rc.bottom - rc.top;
    // Band by band where a picture would not be the same: another raster operation, or nothing
    // to fill at all.
    if (dc->GetROP2() != R2_COPYPEN || std::min(steps, width) <= 0 || height <= 1) {
        DrawGradient(dc, rc, steps, from, to, full, rcFull);
        return;
    }
    const Key key{width, steps, from, to, full ? int(rcFull.right - rcFull.left) : -1};
    QImage& strip = Strip(key, steps, from, to, full, rcFull);
    QPainter painter(&strip);
    CDC source(&painter);
    dc->SelectStockObject(NULL_PEN);
    // The null pen's Rectangle leaves the bottom row of every band unfilled.
    dc->StretchBlt(rc.left, rc.top, width, height - 1, &source, 0, 0, width, 1, SRCCOPY);
}

// One row of the bar as DrawGradient fills it; every filled row of a band is the same.
QImage& CGradientCache::Strip(const Key& key, int steps, COLORREF from, COLORREF to, BOOL full, RECT rcFull)
{
    if (auto found = m_current.find(key); found != m_current.end())
        return found->second;
    if (auto found = m_previous.find(key); found != m_previous.end())
        return m_current.emplace(key, std::move(m_previous.extract(found).mapped())).first->second;

    QImage picture(key.width, 2, QImage::Format_RGB32);
    {
        QPainter painter(&picture);
        CDC dc(&painter);
        DrawGradient(&dc, RECT{0, 0, key.width, 2}, steps, from, to, full,
                     RECT{0, 0, rcFull.right - rcFull.left, 1});
    }
    return m_current.emplace(key, picture.copy(0, 0, key.width, 1)).first->second;
}
