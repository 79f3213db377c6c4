#pragma once
// A real process's start time as this machine's snapshots give it (100 ns units since boot), for
// hand-built snapshots that name real processes.

#include <sys/types.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <string>

#include "platform/ProcessState.h"

inline LONGLONG SnapshotStartOf(pid_t pid)
{
    std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
    const std::string stat((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    const std::optional<StatRunState> run = ParseStatRunState(stat);
    const auto ticksPerSecond = static_cast<unsigned long long>(sysconf(_SC_CLK_TCK));
    return run ? static_cast<LONGLONG>(run->startTicks * 10'000'000ull / ticksPerSecond) : 0;
}
