// Arbitrary bytes as a desktop-entry file, then the entry read from them, and the same bytes as
// one Exec value.
#include <cstdint>

#include <QString>

#include "platform/DesktopEntry.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray contents(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    if (const std::optional<DesktopEntry> entry = ParseDesktopEntry(contents)) {
        if (entry->icon.isEmpty() || entry->programs.isEmpty())
            __builtin_trap();
        for (const QString& program : entry->programs)
            if (program.isEmpty())
                __builtin_trap();
    }
    ProgramOf(QString::fromUtf8(contents));
    return 0;
}
