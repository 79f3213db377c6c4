// Takes one scan of this machine's processes and prints, as "name=value" lines, the working set
// that scan answers for the given process and for itself, for tests that need another user's
// view of a process.

#include <unistd.h>

#include <cstdlib>
#include <iostream>
#include <string>

#include "platform/LocalMachine.h"
#include "platform/PerfTitles.h"

namespace {

std::string Scanned(const CLocalMachine& machine, DWORD processId)
{
    ULONGLONG bytes = 0;
    return machine.ScannedWorkingSet(processId, bytes) ? std::to_string(bytes) : "none";
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
        return 2;
    CLocalMachine machine;
    DWORD size = 0;
    if (machine.QueryPerformance(std::to_string(perf_title::kProcess), nullptr, &size) != ERROR_SUCCESS)
        return 1;
    std::cout << "target=" << Scanned(machine, static_cast<DWORD>(std::strtoul(argv[1], nullptr, 10))) << "\n"
              << "self=" << Scanned(machine, static_cast<DWORD>(getpid())) << std::endl;
    return 0;
}
