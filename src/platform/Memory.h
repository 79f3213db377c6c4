#pragma once
// The machine's memory figures.
//
// Contract:
// - GlobalMemoryStatus reads /proc/meminfo on every call (one small file). Sizes are bytes, in
//   64 bits. The physical figures are MemTotal and MemAvailable; the page file is memory and
//   swap together: MemTotal + SwapTotal, of which MemAvailable + SwapFree is free. The memory
//   load is the share of physical memory in use, 0..100. The virtual figures are this process's
//   user address space (47 bits) and what of it is not yet reserved.
// - When /proc/meminfo cannot be read every figure but dwLength is 0.

#include "platform/WinTypes.h"

struct MEMORYSTATUS {
    DWORD dwLength;          // sizeof this record
    DWORD dwMemoryLoad;      // percent of physical memory in use
    ULONGLONG dwTotalPhys;
    ULONGLONG dwAvailPhys;
    ULONGLONG dwTotalPageFile;
    ULONGLONG dwAvailPageFile;
    ULONGLONG dwTotalVirtual;
    ULONGLONG dwAvailVirtual;
};

void GlobalMemoryStatus(MEMORYSTATUS* status);
