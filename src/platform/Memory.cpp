/*
 * Fills the memory record from two proc files read afresh on each call: the machine's figures from
 * meminfo and this process's reserved address space from statm.
 */
#include "platform/Memory.h"

#include <optional>
#include <string>
#include <unistd.h>

#include "platform/ProcFiles.h"
#include "platform/ProcParsers.h"

namespace {

ULONGLONG ReservedAddressSpace()
{
    const std::optional<std::string> statm = ReadProcFile("/proc/self/statm", 256);
    const std::optional<unsigned long long> pages = statm ? ParseStatmSize(*statm) : std::nullopt;
    // statm counts pages: 1000 pages of 4096 bytes give 4,096,000. An unreadable file counts as
    // nothing reserved.
    return pages ? *pages * static_cast<ULONGLONG>(sysconf(_SC_PAGESIZE)) : 0;
}

}  // namespace

void GlobalMemoryStatus(MEMORYSTATUS* status)
{
    if (!status)
        return;
    *status = MEMORYSTATUS{};
    const std::optional<std::string> meminfo = ReadProcFile("/proc/meminfo", 1u << 16);
    if (!meminfo)
        return;
    *status = MemoryStatusOfMeminfo(*meminfo, ReservedAddressSpace());
}
