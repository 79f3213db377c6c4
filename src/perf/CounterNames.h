#pragma once
// The English counter-name table of a machine, indexed by title index for the few lookups a
// reader makes when it connects. Released as soon as those indexes are resolved.

#include <memory>
#include <new>

#include "platform/Registry.h"
#include "platform/WinTypes.h"

struct CounterNames {
    std::unique_ptr<char[]> table;         // zero-terminated index and name strings, in pairs
    DWORD tableSize = 0;                   // bytes of table
    std::unique_ptr<const char*[]> names;  // lastIndex + 1 entries into table, null where unset
    DWORD lastIndex = 0;                   // "Last Counter": the highest index in use
};

// Reads the table (from "Counter 009" of the performance key when the perflib key has a
// "Version", else from "Counters" of its "009" subkey) and indexes it. Returns a Win32 error
// code; on failure names is left empty.
LONG ReadCounterNames(HKEY configKey, HKEY performanceKey, CounterNames& names);

// The lowest index whose name equals the wanted one without regard to case; 0 when none does.
DWORD FindCounterIndex(const CounterNames& names, const char* wanted);
