// Runs the process operations on one process identifier as the user this program runs as, and
// prints one "name=value" line per result, for tests that need the view of another user.

#include <cstdio>
#include <cstdlib>
#include <iostream>

#include "model/ProcessOps.h"
#include "platform/Process.h"

int main(int argc, char** argv)
{
    if (argc != 2)
        return 2;
    const DWORD processId = static_cast<DWORD>(std::strtoul(argv[1], nullptr, 10));
    ProcessOps ops;
    VARIANT modules;
    VariantInit(&modules);
    modules.vt = VT_ERROR;  // a mark: GetModules must leave it alone when it fails
    SHORT success = -1;
    ops.GetModules(processId, &modules, &success);
    std::cout << "path=" << ops.GetImagePath(processId) << "\n"
              << "workingset=" << ops.GetWorkingSet(processId) << "\n"
              << "priority=" << ops.GetPriority(processId) << "\n"
              << "modules=" << success << " " << modules.vt << "\n"
              << "setpriority=" << ops.SetPriority(processId, IDLE_PRIORITY_CLASS) << std::endl;
    VariantClear(&modules);
    return 0;
}
