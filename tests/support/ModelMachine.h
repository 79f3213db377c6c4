#pragma once
// A machine of the test's own making for the lists and their rows: snapshots it serves, a
// processor count, memory figures that hold still and a bell that is only counted; with it a
// settings store of its own and the process operations in place, put back when it goes.
//
// Hand-built processes take identifiers from kFakeId up, which no process can have (the kernel
// hands out at most 2^22), so the process operations fail for them exactly as for a process
// that cannot be opened: no path, no window, no working set, the generic icon.

#include <string>
#include <utility>
#include <vector>

#include "model/ProcessOps.h"
#include "support/FakeMachine.h"
#include "support/TempSettings.h"

constexpr DWORD kFakeId = 5'000'000;

// 100-nanosecond units in one second of one processor.
constexpr ULONGLONG kSecond = 10'000'000;

class ModelMachine : public fake_perf::FakeMachine {
public:
    explicit ModelMachine(int processors = 1) : m_previousOps(GetProcessOps())
    {
        SetProcessors(processors);
        SetProcessOps(&m_ops);
        memory.dwLength = sizeof memory;
        memory.dwTotalPhys = 1'000'000'000;
        memory.dwAvailPhys = 400'000'000;
        memory.dwTotalPageFile = 8'000'000'000;
        memory.dwAvailPageFile = 2'000'000'000;
        Serve({});
    }
    ~ModelMachine() override { SetProcessOps(m_previousOps); }

    // Read by lists made after the call.
    void SetProcessors(int count)
    {
        SetValue(fake_perf::kEnvironment, "NUMBER_OF_PROCESSORS", fake_perf::Text(std::to_string(count)));
    }

    void SetMemory(const MEMORYSTATUS& status) { memory = status; }

    // The next snapshots hold these processes (after the idle process, if given) and threads;
    // the "_Total" instance the walk never hands out is added at the end. No processes: a
    // Process object without instances.
    void Serve(std::vector<fake_perf::Process> processes, const std::vector<fake_perf::Thread>* threads = nullptr)
    {
        if (!processes.empty())
            processes.push_back({"_Total", 0, 0, 0});
        ServeBlock(fake_perf::BuildBlock(processes, threads));
    }
    void Serve(std::vector<fake_perf::Process> processes, const std::vector<fake_perf::Thread>& threads)
    {
        Serve(std::move(processes), &threads);
    }

    MEMORYSTATUS MemoryStatus() const override { return memory; }
    BOOL Beep(DWORD frequency, DWORD duration) const override
    {
        beeps.push_back({frequency, duration});
        return TRUE;
    }

    TempSettings settings;
    MEMORYSTATUS memory{};  // what the lists read as the machine's figures
    mutable std::vector<std::pair<DWORD, DWORD>> beeps;  // frequency and duration of every Beep

private:
    ProcessOps m_ops;
    ProcessOps* m_previousOps;
};
