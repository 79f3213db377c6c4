// Arbitrary bytes as an icon theme's index.theme, then the index read from them. What the reader
// promises of any text is checked: folders of a size, inside the theme, and each one's fit and
// distance agreeing for every side.
#include <cstdint>

#include "platform/IconTheme.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray contents(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const IconThemeIndex index = ParseIconThemeIndex(contents);
    for (const IconThemeFolder& folder : index.folders) {
        if (folder.size <= 0 || folder.path.isEmpty() || folder.path.contains(".."))
            __builtin_trap();
        for (int side : {1, 16, 32, 48, 256})
            if (folder.Fits(side) != (folder.Distance(side) == 0) || folder.Distance(side) < 0)
                __builtin_trap();
    }
    return 0;
}
