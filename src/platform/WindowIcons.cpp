/*
 * Walks the flat list record by record, and one malformed record discards the images already
 * gathered.
 */
#include "platform/Windows.h"

std::vector<WindowIconImage> ParseWindowIcons(const std::vector<std::uint32_t>& values)
{
    std::vector<WindowIconImage> images;
    std::size_t at = 0;
    while (at < values.size()) {
        if (values.size() - at < 2)
            return {};
        const std::uint32_t width = values[at];
        const std::uint32_t height = values[at + 1];
        // The cap on both sides also keeps the pixel count to at most 1024 * 1024.
        if (width == 0 || height == 0 || width > MaxWindowIconSide || height > MaxWindowIconSide)
            return {};
        const std::size_t pixels = static_cast<std::size_t>(width) * height;
        // Compared by subtraction, which cannot wrap because two values are known to remain.
        if (values.size() - at - 2 < pixels)
            return {};
        const auto first = values.begin() + static_cast<std::ptrdiff_t>(at + 2);
        images.push_back({width, height, std::vector<std::uint32_t>(first, first + static_cast<std::ptrdiff_t>(pixels))});
        // A 2 by 2 image at index 0 takes 6 values, so the next header is at 6.
        at += 2 + pixels;
    }
    return images;
}
