#pragma once
// The process-status calls: a process's modules, their files, and its memory counters.
//
// Contract:
// - Each call needs a handle opened with PROCESS_QUERY_INFORMATION | PROCESS_VM_READ and fails
//   without it. Data is read from /proc/[pid] at the time of the call, with two exceptions that
//   live as long as the handle: the executable's path is the one read when it was opened, and the
//   module list is read by the first call through it that needs one, so that an enumeration and
//   the file names of its modules come from the same memory map. A new handle reads afresh.
// - A module is a file mapped executable into the process (/proc/[pid]/maps); its handle is the
//   start address of that file's first mapping. The main executable comes first, then the other
//   files in address order, each once.
// - Cost: the first EnumProcessModules or GetModuleFileNameExA with a module through a handle
//   reads the whole maps file, later ones nothing; GetModuleFileNameExA without a module reads
//   nothing either; GetProcessMemoryInfo reads /proc/[pid]/statm alone. Every call that succeeds
//   checks that the process is still there (one pidfd signal).
// - Failures are FALSE or 0; nothing is thrown or logged.

#include <cstddef>

#include "platform/Process.h"
#include "platform/WinTypes.h"

// Never dereferenced: the value is an address in the other process.
struct ModuleMapping;
using HMODULE = ModuleMapping*;

// Stores up to cb / sizeof(HMODULE) handles; *needed gets the bytes all of them would take, so
// needed / sizeof(HMODULE) handles are valid when needed <= cb.
BOOL EnumProcessModules(HANDLE process, HMODULE* modules, DWORD cb, DWORD* needed);

// The full path of a module's file, or with a null module of the process's executable. At most
// size - 1 characters are copied, the rest cut, and a zero byte ends them; the result is the
// number of characters copied, 0 on failure (unknown module, size 0, path unreadable).
DWORD GetModuleFileNameExA(HANDLE process, HMODULE module, char* fileName, DWORD size);

// Sizes are 64-bit: processes larger than 4 GB are common.
struct PROCESS_MEMORY_COUNTERS {
    DWORD cb;                           // sizeof this record, set by the caller
    DWORD PageFaultCount;               // not gathered: 0
    ULONGLONG PeakWorkingSetSize;       // not gathered: 0
    ULONGLONG WorkingSetSize;           // resident set in bytes
    ULONGLONG QuotaPeakPagedPoolUsage;  // no such pools on Linux: 0
    ULONGLONG QuotaPagedPoolUsage;
    ULONGLONG QuotaPeakNonPagedPoolUsage;
    ULONGLONG QuotaNonPagedPoolUsage;
    ULONGLONG PagefileUsage;            // not gathered: 0
    ULONGLONG PeakPagefileUsage;        // not gathered: 0
};

// cb must be at least sizeof(PROCESS_MEMORY_COUNTERS). Fills WorkingSetSize (resident pages
// times the page size); the fields marked above stay 0.
BOOL GetProcessMemoryInfo(HANDLE process, PROCESS_MEMORY_COUNTERS* counters, DWORD cb);
