#pragma once
// The bars' colour ramps, kept as one-row pictures: a bar of the same size, colours and ramp as
// one drawn before is copied instead of being drawn band by band (up to a hundred brushes and
// rectangles). Every pixel is the one DrawGradient draws, and the context is left as DrawGradient
// leaves it.
//
// The cache holds the pictures of one paint and the one before it, so bars that keep their size
// from paint to paint are drawn once; a bar that went away is forgotten a paint later.

#include <cstdint>
#include <unordered_map>

#include <QImage>

#include "platform/WinTypes.h"

class CDC;

class CGradientCache {
public:
    // DrawGradient's result. Drawn band by band (and not kept) when the context's raster operation
    // is not R2_COPYPEN.
    void Draw(CDC* dc, RECT rc, int steps, COLORREF from, COLORREF to, BOOL full, RECT rcFull);
    // Starts a paint: what the paint before the last one used and the last one did not is dropped.
    void NextPaint();
    size_t Size() const { return m_current.size() + m_previous.size(); }

private:
    struct Key {
        int width;
        int steps;
        COLORREF from;
        COLORREF to;
        int fullWidth;  // width of rcFull with full, else -1
        bool operator==(const Key&) const = default;
    };
    struct KeyHash {
        size_t operator()(const Key& key) const;
    };
    using Pictures = std::unordered_map<Key, QImage, KeyHash>;

    QImage& Strip(const Key& key, int steps, COLORREF from, COLORREF to, BOOL full, RECT rcFull);

    Pictures m_current;   // rows used in this paint, each key.width x 1
    Pictures m_previous;  // rows used in the paint before and not yet in this one
};
