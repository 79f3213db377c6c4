// Arbitrary values as another client's _NET_WM_ICON property: every image handed out must be
// one the values really hold, of a size within the limits.
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/Windows.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::vector<std::uint32_t> values(size / 4);
    if (!values.empty())
        std::memcpy(values.data(), data, values.size() * 4);
    std::size_t used = 0;
    for (const WindowIconImage& image : ParseWindowIcons(values)) {
        if (image.width < 1 || image.height < 1 || image.width > MaxWindowIconSide ||
            image.height > MaxWindowIconSide ||
            image.argb.size() != static_cast<std::size_t>(image.width) * image.height)
            __builtin_trap();
        used += 2 + image.argb.size();
    }
    if (used != 0 && used != values.size())
        __builtin_trap();  // images are read from all the values or not at all
    return 0;
}
