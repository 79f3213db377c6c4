#include "platform/Memory.h"

#include <optional>
#include <string>
#include <string_view>
#include <unistd.h>

#include "platform/ProcFiles.h"

namespace {

constexpr ULONGLONG UserAddressSpace = 1ull << 47;

// The kB figure of one "Name:   1234 kB" line, in bytes.
std::optional<ULONGLONG> MeminfoBytes(std::string_view meminfo, std::string_view name)
{
    std::size_t at = 0;
    while (at < meminfo.size()) {
        const std::size_t end = std::min(meminfo.find('\n', at), meminfo.size());
        std::string_view line = meminfo.substr(at, end - at);
        at = end + 1;
        if (line.size() > name.size() && line.substr(0, name.size()) == name &&
            line[name.size()] == ':') {
            line.remove_prefix(name.size() + 1);
            const std::optional<unsigned long long> kilobytes = TakeNumber(line);
            if (!kilobytes || *kilobytes > (~0ull >> 10))
                return std::nullopt;
            return *kilobytes << 10;
        }
    }
    return std::nullopt;
}

ULONGLONG ReservedAddressSpace()
{
    const std::optional<std::string> statm = ReadProcFile("/proc/self/statm", 256);
    std::string_view fields = statm ? std::string_view(*statm) : std::string_view();
    const std::optional<unsigned long long> pages = TakeNumber(fields);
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
    const ULONGLONG total = MeminfoBytes(*meminfo, "MemTotal").value_or(0);
    const ULONGLONG available = std::min(total, MeminfoBytes(*meminfo, "MemAvailable").value_or(0));
    const ULONGLONG swapTotal = MeminfoBytes(*meminfo, "SwapTotal").value_or(0);
    const ULONGLONG swapFree = std::min(swapTotal, MeminfoBytes(*meminfo, "SwapFree").value_or(0));
    status->dwLength = sizeof(MEMORYSTATUS);
    status->dwMemoryLoad = total ? static_cast<DWORD>((total - available) * 100 / total) : 0;
    status->dwTotalPhys = total;
    status->dwAvailPhys = available;
    status->dwTotalPageFile = total + swapTotal;
    status->dwAvailPageFile = available + swapFree;
    status->dwTotalVirtual = UserAddressSpace;
    status->dwAvailVirtual = UserAddressSpace - std::min(UserAddressSpace, ReservedAddressSpace());
}
