#pragma once
// A machine of the test's own making for the lists and their rows: snapshots served through the
// registry seam, a processor count, memory figures that hold still, a settings store of its own,
// the process operations in place and the bell observed. Everything is put back when it goes.
//
// Hand-built processes take identifiers from kFakeId up, which no process can have (the kernel
// hands out at most 2^22), so the process operations fail for them exactly as for a process
// that cannot be opened: no path, no window, no working set, the generic icon.

#include <string>
#include <utility>
#include <vector>

#include "model/MemoryStatus.h"
#include "model/ProcessOps.h"
#include "platform/Beep.h"
#include "support/FakePerfRegistry.h"
#include "support/TempSettings.h"

constexpr DWORD kFakeId = 5'000'000;

// 100-nanosecond units in one second of one processor.
constexpr ULONGLONG kSecond = 10'000'000;

class ModelMachine {
public:
    explicit ModelMachine(int processors = 1) : previousOps_(GetProcessOps())
    {
        SetProcessors(processors);
        SetProcessOps(&ops_);
        SetBeepHookForTesting([this](DWORD frequency, DWORD duration) { beeps.push_back({frequency, duration}); });
        memory.dwLength = sizeof memory;
        memory.dwTotalPhys = 1'000'000'000;
        memory.dwAvailPhys = 400'000'000;
        memory.dwTotalPageFile = 8'000'000'000;
        memory.dwAvailPageFile = 2'000'000'000;
        SetMemoryStatusForTesting(memory);
        Serve({});
    }
    ~ModelMachine()
    {
        ResetMemoryStatusForTesting();
        SetBeepHookForTesting({});
        SetProcessOps(previousOps_);
    }
    ModelMachine(const ModelMachine&) = delete;
    ModelMachine& operator=(const ModelMachine&) = delete;

    // Read by lists made after the call.
    void SetProcessors(int count)
    {
        OverrideMachineValueForTesting(fake_perf::kEnvironment, "NUMBER_OF_PROCESSORS",
                                       fake_perf::Text(std::to_string(count)));
    }
    void SetMemory(const MEMORYSTATUS& status)
    {
        memory = status;
        SetMemoryStatusForTesting(memory);
    }

    // The next snapshots hold these processes (after the idle process, if given) and threads;
    // the "_Total" instance the walk never hands out is added at the end. No processes: a
    // Process object without instances.
    void Serve(std::vector<fake_perf::Process> processes, const std::vector<fake_perf::Thread>* threads = nullptr)
    {
        if (!processes.empty())
            processes.push_back({"_Total", 0, 0, 0});
        registry.ServeBlock(fake_perf::BuildBlock(processes, threads));
    }
    void Serve(std::vector<fake_perf::Process> processes, const std::vector<fake_perf::Thread>& threads)
    {
        Serve(std::move(processes), &threads);
    }

    TempSettings settings;
    fake_perf::FakePerfRegistry registry;
    MEMORYSTATUS memory{};
    std::vector<std::pair<DWORD, DWORD>> beeps;  // frequency and duration of every Beep

private:
    ProcessOps ops_;
    ProcessOps* previousOps_;
};
