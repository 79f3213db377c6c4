// Until the main window exists, the program prints one snapshot of the live process list.
#include <cstdio>

#include "perf/PerfData.h"

int main()
{
    CPerfData data;
    data.ConnectLocal();
    std::printf("Machine: %s  Processors: %d\n\n", data.GetMachineName().c_str(), data.GetProcessorCount());
    std::printf("%-32s %8s %14s\n", "Name", "PID", "CPU time (s)");
    PerfInstance record;
    for (BOOL ok = data.GetFirstProcess(record); ok; ok = data.GetNextProcess(record))
        std::printf("%-32s %8u %14.2f\n", record.name.c_str(), record.id, record.processorTime / 1e7);
    return 0;
}
