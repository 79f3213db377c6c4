#pragma once
// The title indexes of the performance objects and counters this machine publishes, and the
// English name table ("Counter 009", perflib "009\Counters") that maps indexes to names.
//
// "% Processor Time" is listed twice, as on systems where several objects name the same
// counter: the blocks carry the lower index, which is the one a lowest-index lookup resolves.
// "Memory" and "Working Set" are in the blocks of remote machines only (platform/PcpPerfSource.h):
// this machine's figures come from GlobalMemoryStatus and the process calls.

#include <span>
#include <string_view>

#include "platform/WinTypes.h"

namespace perf_title {
inline constexpr DWORD kMemory = 4;
inline constexpr DWORD kProcessorTime = 6;
inline constexpr DWORD kPhysicalBytes = 8;
inline constexpr DWORD kAvailableBytes = 10;
inline constexpr DWORD kPagingFileBytes = 12;
inline constexpr DWORD kPagingFileFreeBytes = 14;
inline constexpr DWORD kProcess = 20;
inline constexpr DWORD kIdProcess = 22;
inline constexpr DWORD kElapsedTime = 24;
inline constexpr DWORD kWorkingSet = 26;
inline constexpr DWORD kThread = 30;
inline constexpr DWORD kIdThread = 32;
inline constexpr DWORD kProcessorTimeAgain = 40;
inline constexpr DWORD kLast = kProcessorTimeAgain;  // "Last Counter": the highest index listed
}  // namespace perf_title

// The name table: zero-terminated pairs of decimal index and name, then an empty string.
std::span<const BYTE> PerfNameTable();

// Whether a performance value name asks for that table: "Counter 009", in any case.
bool IsNameTableValue(std::string_view valueName);
