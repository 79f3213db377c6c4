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

// The resident pages of a statm text (its second field); nullopt when the first two fields are
// not both numbers.
std::optional<unsigned long long> ParseStatmResident(std::string_view statm);
// The size in pages of a statm text (its first field); nullopt when it is not a number.
std::optional<unsigned long long> ParseStatmSize(std::string_view statm);

// The machine's figures from a meminfo text, as GlobalMemoryStatus states them; reservedBytes is
// this process's reserved address space. Missing or unreadable lines count as 0.
MEMORYSTATUS MemoryStatusOfMeminfo(std::string_view meminfo, ULONGLONG reservedBytes);
