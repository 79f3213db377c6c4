/*
 * Loads the counter-name strings from the registry and builds an array that leads from a title
 * index to its name. ReadCounterNames reads the highest index first, then the raw strings, then
 * allocates the array and lets IndexTable fill it with pointers into the string buffer. The
 * pointers live only as long as that buffer, so both stay together in one CounterNames.
 */
#include "perf/CounterNames.h"

#include <cstdlib>
#include <cstring>
#include <strings.h>

namespace {

constexpr const char* kPerflibKey = "software\\microsoft\\windows nt\\currentversion\\perflib";
constexpr const char* kEnglishKey = "software\\microsoft\\windows nt\\currentversion\\perflib\\009";

LONG ReadDword(HKEY key, const char* valueName, DWORD& value)
{
    DWORD size = sizeof value;
    return RegQueryValueExA(key, valueName, nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size);
}

// Reads a whole value into a buffer of its own size: a size query first, then the read.
LONG ReadWholeValue(HKEY key, const char* valueName, CounterNames& names)
{
    DWORD size = 0;
    LONG result = RegQueryValueExA(key, valueName, nullptr, nullptr, nullptr, &size);
    if (result != ERROR_SUCCESS)
        return result;
    // One byte more than the value, for the guard zero written below.
    names.table.reset(new (std::nothrow) char[static_cast<size_t>(size) + 1]);
    if (!names.table)
        return ERROR_NOT_ENOUGH_MEMORY;
    result = RegQueryValueExA(key, valueName, nullptr, nullptr, reinterpret_cast<BYTE*>(names.table.get()),
                              &size);
    // A guard zero past the end, so a table without its final terminator still ends.
    names.table[result == ERROR_SUCCESS ? size : 0] = '\0';
    // The second query sets size again, and that count is kept, not the one from the size query.
    names.tableSize = result == ERROR_SUCCESS ? size : 0;
    return result;
}

LONG ReadTable(HKEY perflib, HKEY configKey, HKEY performanceKey, CounterNames& names)
{
    DWORD version = 0;
    if (ReadDword(perflib, "Version", version) == ERROR_SUCCESS)
        return ReadWholeValue(performanceKey, "Counter 009", names);
    HKEY english = nullptr;
    LONG result = RegOpenKeyExA(configKey, kEnglishKey, 0, KEY_READ, &english);
    if (result != ERROR_SUCCESS)
        return result;
    result = ReadWholeValue(english, "Counters", names);
    RegCloseKey(english);
    return result;
}

// Pairs of strings: an index in decimal, then its name; an empty string ends the table.
void IndexTable(CounterNames& names)
{
    const char* at = names.table.get();
    const char* end = at + names.tableSize;
    // The strings "2" and "System" in a row make names[2] point at "System". An index with no name
    // after it ends the loop without being stored.
    while (at < end && *at != '\0') {
        const char* indexText = at;
        at += std::strlen(at) + 1;
        if (at >= end || *at == '\0')
            break;
        const char* name = at;
        at += std::strlen(at) + 1;
        const long index = std::strtol(indexText, nullptr, 10);
        // The array has lastIndex + 1 slots, so a higher index is dropped here instead of being
        // written past its end. If an index occurs twice, the later name stays.
        if (index >= 0 && static_cast<unsigned long>(index) <= names.lastIndex)
            names.names[index] = name;
    }
}

}  // namespace

LONG ReadCounterNames(HKEY configKey, HKEY performanceKey, CounterNames& names)
{
    names = CounterNames{};
    HKEY perflib = nullptr;
    LONG result = RegOpenKeyExA(configKey, kPerflibKey, 0, KEY_READ, &perflib);
    if (result != ERROR_SUCCESS)
        return result;
    result = ReadDword(perflib, "Last Counter", names.lastIndex);
    if (result == ERROR_SUCCESS)
        result = ReadTable(perflib, configKey, performanceKey, names);
    RegCloseKey(perflib);
    if (result == ERROR_SUCCESS) {
        // Slots run from 0 to lastIndex inclusive. The empty parentheses below set them to null,
        // which marks an index without a name.
        const size_t entries = static_cast<size_t>(names.lastIndex) + 1;
        names.names.reset(new (std::nothrow) const char*[entries]());
        if (!names.names)
            result = ERROR_NOT_ENOUGH_MEMORY;
    }
    // Drops whatever was read so far, including lastIndex, so a failed call leaves no half-built
    // table.
    if (result != ERROR_SUCCESS) {
        names = CounterNames{};
        return result;
    }
    IndexTable(names);
    return ERROR_SUCCESS;
}

DWORD FindCounterIndex(const CounterNames& names, const char* wanted)
{
    if (!names.names)
        return 0;
    // The end test stands after the comparison so that lastIndex itself is examined and the
    // counter cannot wrap, even if lastIndex is the largest DWORD.
    for (DWORD index = 0;; ++index) {
        const char* name = names.names[index];
        if (name && strcasecmp(name, wanted) == 0)
            return index;
        if (index == names.lastIndex)
            return 0;
    }
}
