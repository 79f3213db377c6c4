#include "platform/ProcessState.h"

#include <unistd.h>

#include <algorithm>
#include <string>

#include "platform/ProcFiles.h"
#include "platform/ProcParsers.h"

namespace {

constexpr LONGLONG kUnitsPerSecond = 10'000'000;
// A stat line is a few hundred bytes; a name of 16 bytes cannot make it much longer.
constexpr std::size_t kMaxStatBytes = 4096;

}  // namespace

bool IsProcessStopped(DWORD processId, LONGLONG startTime)
{
    const std::string path = "/proc/" + std::to_string(processId) + "/stat";
    const std::optional<std::string> stat = ReadProcFile(path.c_str(), kMaxStatBytes);
    const std::optional<TaskLife> run = stat ? ParseTaskLife(*stat) : std::nullopt;
    if (!run || (run->state != 'T' && run->state != 't'))
        return false;
    // The snapshots turn ticks into 100 ns units; going back divides out the same factor.
    const long ticksPerSecond = std::max(1L, sysconf(_SC_CLK_TCK));
    const auto startTicks =
        static_cast<unsigned long long>(static_cast<__int128>(startTime) * ticksPerSecond / kUnitsPerSecond);
    return startTime == 0 || startTicks == run->startTicks;
}
