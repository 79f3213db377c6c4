#pragma once
// The readers of the /proc texts behind the process-status and memory calls (a process's maps
// and statm, the machine's meminfo), apart from the files, so that any text can be fed to them.
// The kernel's texts are trusted for nothing: every field is checked, and a text that does not
// parse gives nullopt or the figures stated.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Memory.h"

// One file mapped executable into a process.
struct MappedModule {
    std::uintptr_t start = 0;  // the address of the file's first mapping, executable or not
    std::string path;          // absolute, as the kernel shows it
};

// The files of a maps text ("start-end perms offset dev inode   path" lines) that some mapping
// may run code from, each once: the one at executablePath first, the others in address order.
// Lines without a path or with a malformed address range are skipped.
std::vector<MappedModule> ParseModuleMaps(std::string_view maps, const std::optional<std::string>& executablePath);

// Clock ticks of /proc's times (stat's) in the 100-nanosecond units of the performance data; the
// largest value when they do not fit.
ULONGLONG TicksToUnits(ULONGLONG ticks, ULONGLONG ticksPerSecond);

// What a task's stat line ("pid (comm) state ppid ...") tells of its life.
struct TaskLife {
    char state = '?';                   // field 3
    unsigned long long threads = 0;     // field 20
    unsigned long long startTicks = 0;  // field 22: clock ticks from boot to the task's start
};
// nullopt when the name's parentheses or one of the three fields are missing or malformed.
std::optional<TaskLife> ParseTaskLife(std::string_view stat);
// Whether a process has exited and only waits for its parent to reap it (a zombie). Its leader
// shows Z also when it alone has ended while other threads run on: the process lives while any
// thread but the leader remains.
bool HasExited(char state, unsigned long long threads);

// The resident pages of a statm text (its second field); nullopt when the first two fields are
// not both numbers.
std::optional<unsigned long long> ParseStatmResident(std::string_view statm);
// The size in pages of a statm text (its first field); nullopt when it is not a number.
std::optional<unsigned long long> ParseStatmSize(std::string_view statm);

// The machine's figures from a meminfo text, as GlobalMemoryStatus states them; reservedBytes is
// this process's reserved address space. Missing or unreadable lines count as 0.
MEMORYSTATUS MemoryStatusOfMeminfo(std::string_view meminfo, ULONGLONG reservedBytes);
