#include "platform/ProcessState.h"

#include <unistd.h>

#include <algorithm>
#include <string>

#include "platform/ProcFiles.h"

namespace {

constexpr int kStartField = 22;
constexpr LONGLONG kUnitsPerSecond = 10'000'000;
// A stat line is a few hundred bytes; a name of 16 bytes cannot make it much longer.
constexpr std::size_t kMaxStatBytes = 4096;

}  // namespace

// The name may hold blanks and parentheses, so it ends at the last ')'. The fields after it
// (the state is field 3) are separated by single blanks.
std::optional<StatRunState> ParseStatRunState(std::string_view stat)
{
    const size_t close = stat.rfind(')');
    if (close == std::string_view::npos || stat.find('(') > close || close + 3 >= stat.size() ||
        stat[close + 1] != ' ' || stat[close + 3] != ' ')
        return std::nullopt;
    const char state = stat[close + 2];
    std::string_view rest = stat.substr(close + 3);
    for (int field = 4; field < kStartField && !rest.empty(); ++field)
        rest.remove_prefix(std::min(rest.find(' ', 1), rest.size()));
    if (rest.size() < 2 || rest[0] != ' ' || rest[1] == ' ')
        return std::nullopt;
    const std::optional<unsigned long long> start = TakeNumber(rest);
    if (!start || (!rest.empty() && rest[0] != ' ' && rest[0] != '\n'))
        return std::nullopt;
    return StatRunState{state, *start};
}

bool IsProcessStopped(DWORD processId, LONGLONG startTime)
{
    const std::string path = "/proc/" + std::to_string(processId) + "/stat";
    const std::optional<std::string> stat = ReadProcFile(path.c_str(), kMaxStatBytes);
    const std::optional<StatRunState> run = stat ? ParseStatRunState(*stat) : std::nullopt;
    if (!run || (run->state != 'T' && run->state != 't'))
        return false;
    // The snapshots turn ticks into 100 ns units; going back divides out the same factor.
    const long ticksPerSecond = std::max(1L, sysconf(_SC_CLK_TCK));
    const auto startTicks =
        static_cast<unsigned long long>(static_cast<__int128>(startTime) * ticksPerSecond / kUnitsPerSecond);
    return startTime == 0 || startTicks == run->startTicks;
}
