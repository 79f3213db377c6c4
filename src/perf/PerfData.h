#pragma once
// The performance-data reader of one list.
//
// The reader belongs to a machine (platform/LocalMachine.h), given at construction, which
// outlives it: "local" is that machine. Call order: ConnectLocal or ConnectMachine (either resolves the object and counter names to
// title indexes; a later connection replaces the earlier one), then any number of walks. A walk is one first step (GetFirstProcess, GetFirstThread or
// GetFirstThreadOfProcess), which takes a new snapshot, followed by next steps of the same kind
// until one returns FALSE. Each first step replaces the snapshot and invalidates the previous
// walk. FindProcessInstance looks into the current snapshot without taking a new one.
//
// Guarantees: a step never reads outside the bytes the query returned; a block whose offsets
// point outside them ends the walk (FALSE). Failures of the system are results, never thrown.
// Used from the user-interface thread only.
//
// A remote machine (platform/Registry.h, RegConnectRegistryA) is walked the same way and never
// makes a step wait for the network: while it does not answer, first steps return FALSE and
// GetMachineStatus says why. Its processor count is read again after every snapshot until
// the machine has given one, and its blocks also carry each process's working set and the
// machine's memory figures.

#include <memory>
#include <optional>
#include <string>

#include "platform/LocalMachine.h"
#include "platform/Memory.h"
#include "platform/PerfFormat.h"
#include "platform/Registry.h"
#include "platform/WinTypes.h"

// One instance as the walk hands it out. The caller owns it and reuses it for a whole walk.
struct PerfInstance {
    std::string name;            // at most 255 bytes for a process, 99 for a thread
    DWORD id = 0;                // "ID Process" or "ID Thread", the first 32 bits
    double processorTime = 0.0;  // "% Processor Time" in 100 ns units; 0 without that counter
    int position = 0;            // position in the Process object; set by the process steps only
    LONGLONG startTime = 0;      // "Elapsed Time" raw value (start in 100 ns since boot) or 0;
                                 // process steps only. Tells a reused identifier from its old owner.
    ULONGLONG workingSet = 0;    // "Working Set" in bytes, or 0 where the block has none (this
                                 // machine's blocks); process steps only
};

class CPerfData {
public:
    static constexpr DWORD kInitialBufferSize = 51200;
    static constexpr DWORD kBufferGrowth = 1024;
    static constexpr size_t kMaxProcessName = 255;
    static constexpr size_t kMaxThreadName = 99;

    explicit CPerfData(CLocalMachine& machine);
    ~CPerfData();
    CPerfData(const CPerfData&) = delete;
    CPerfData& operator=(const CPerfData&) = delete;

    BOOL ConnectLocal();
    // Binds the reader to the machine this host string names (platform/MachineSpec.h).
    // Always TRUE: connecting goes on in the background, and its failures show in
    // GetMachineStatus. The machine name is two backslashes and the host string without its
    // credentials.
    BOOL ConnectMachine(const std::string& machine);
    BOOL IsRemote() const { return m_performanceKey != m_machine.Key(HKEY_PERFORMANCE_DATA); }
    // kLocal for this machine.
    MachineStatus GetMachineStatus() const { return RegQueryMachineStatus(m_performanceKey); }
    // A remote machine's owner, command line and start of a process of its snapshots (by its
    // identifier and start time, as a record gives them); nullopt on this machine.
    std::optional<ProcessDetails> GetRemoteDetails(DWORD id, LONGLONG startTime) const
    {
        return RegQueryProcessDetails(m_performanceKey, id, startTime);
    }
    // The memory figures of the current snapshot's "Memory" object (dwLength set, virtual
    // figures 0); FALSE when the snapshot has none, as this machine's never have.
    BOOL GetMemoryStatus(MEMORYSTATUS& status) const;
    std::string GetMachineName() const { return m_machineName; }
    int GetProcessorCount() const { return m_processorCount; }
    // This machine's count is always known; a remote machine's once it has given it.
    bool IsProcessorCountKnown() const { return !IsRemote() || m_processorCountKnown; }

    // The next process snapshot of this machine is one begun after this call, waited for (within
    // a bound) instead of the newest one its scanning thread has finished, which for a list not
    // refreshed for a while is as old as that (platform/Registry.h). ConnectLocal asks for it too.
    // Nothing for a remote machine: its snapshots never wait.
    void RequestFreshSnapshot() { RegRequestFreshPerformanceData(m_performanceKey); }

    BOOL GetFirstProcess(PerfInstance& record);
    BOOL GetNextProcess(PerfInstance& record);
    BOOL GetFirstThread(int parent, PerfInstance& record);
    BOOL GetNextThread(int parent, PerfInstance& record);

    // The threads of the process with this identifier, found by its position in the same
    // snapshot, which holds that process's threads alone. FALSE when the process is gone.
    BOOL GetFirstThreadOfProcess(DWORD processId, PerfInstance& record);
    BOOL GetNextThreadOfProcess(PerfInstance& record);

    // Fills the record from the first process instance of the current snapshot whose id matches
    // (id 0 is the idle process). FALSE when there is no snapshot or no such instance.
    BOOL FindProcessInstance(DWORD processId, PerfInstance& record);

    // When the current snapshot was taken, in 100 ns units of its source's clock (this machine's:
    // the time since boot; a remote machine's: its sample's timestamp); 0 without a snapshot or
    // when the block gives no time. A sample served again carries the same time.
    LONGLONG GetSnapshotTime() const;

    DWORD GetBufferSize() const { return m_bufferSize; }
    const char* GetQueryValue() const { return m_queryValue; }

private:
    // The counter definitions a walk reads, found once per walk.
    struct Definitions {
        const PERF_COUNTER_DEFINITION* time = nullptr;
        const PERF_COUNTER_DEFINITION* id = nullptr;
        const PERF_COUNTER_DEFINITION* start = nullptr;  // process walks only
        const PERF_COUNTER_DEFINITION* workingSet = nullptr;  // process walks only
    };

    void Disconnect();
    void MarkAllReadable() const;
    void MarkPastTheDataUnreadable() const;
    LONG QueryData(const char* valueName);
    bool TakeSnapshot(const char* valueName);
    bool ReadProcessorCount(HKEY configKey);
    void BuildCounterIndex();

    template <class T>
    const T* At(const void* base, ULONGLONG offset, size_t bytes = sizeof(T)) const;
    const PERF_OBJECT_TYPE* FindObject(DWORD titleIndex) const;
    const PERF_COUNTER_DEFINITION* FindCounter(const PERF_OBJECT_TYPE* object, DWORD titleIndex) const;
    const PERF_INSTANCE_DEFINITION* FirstInstance(const PERF_OBJECT_TYPE* object) const;
    const PERF_INSTANCE_DEFINITION* NextInstance(const PERF_INSTANCE_DEFINITION* instance) const;
    bool ReadCounter(const PERF_INSTANCE_DEFINITION* instance, const PERF_COUNTER_DEFINITION* counter,
                     size_t bytes, ULONGLONG& value) const;
    void ReadName(const PERF_INSTANCE_DEFINITION* instance, size_t maxBytes, std::string& name) const;
    void Fill(PerfInstance& record, const PERF_INSTANCE_DEFINITION* instance, const Definitions& defs,
              bool isProcess) const;
    Definitions ProcessDefinitions(const PERF_OBJECT_TYPE* object) const;
    BOOL StartWalk(const PERF_OBJECT_TYPE* object, const Definitions& defs);
    BOOL FindThreadFrom(int parent, PerfInstance& record);
    static int InstanceCount(const PERF_OBJECT_TYPE* object);

    CLocalMachine& m_machine;
    HKEY m_performanceKey;  // the machine's root key, or a remote machine's, which the reader closes
    HKEY m_configKey;       // likewise
    DWORD m_bufferSize = kInitialBufferSize;  // bytes allocated; only grows
    std::unique_ptr<BYTE[]> m_buffer;         // the snapshot block; null until the first snapshot
    DWORD m_dataSize = 0;                     // bytes of the current snapshot; 0 without one
    const PERF_OBJECT_TYPE* m_processObject = nullptr;  // into m_buffer, valid until next snapshot
    const PERF_OBJECT_TYPE* m_threadObject = nullptr;
    int m_processorCount = 1;  // at least 1
    DWORD m_processIndex = 0;  // title indexes; 0 while unresolved, which matches nothing
    DWORD m_processTimeIndex = 0;
    DWORD m_processIdIndex = 0;
    DWORD m_elapsedTimeIndex = 0;
    DWORD m_threadIndex = 0;
    DWORD m_threadTimeIndex = 0;
    DWORD m_threadIdIndex = 0;
    DWORD m_workingSetIndex = 0;
    DWORD m_memoryIndex = 0;
    DWORD m_physicalIndex = 0;
    DWORD m_availableIndex = 0;
    DWORD m_pagingFileIndex = 0;
    DWORD m_pagingFileFreeIndex = 0;
    char m_queryValue[24] = "";         // "Process Thread": both objects
    char m_processQueryValue[12] = "";  // "Process": the Process object alone, no thread files read
    const PERF_OBJECT_TYPE* m_walkObject = nullptr;        // the object being walked
    const PERF_INSTANCE_DEFINITION* m_instance = nullptr;  // where the walk stands; null when over
    Definitions m_definitions;                             // of m_walkObject
    int m_position = 0;                                    // of m_instance within m_walkObject
    int m_threadParent = -1;  // position of the process GetFirstThreadOfProcess found
    std::string m_machineName;  // two backslashes and the computer name or the host string
    bool m_processorCountKnown = false;  // a remote machine has given its count
};
