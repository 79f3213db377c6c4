#pragma once
// This machine as the program reads it: its two registry trees (platform/Registry.h), the scans
// of its processes behind the performance tree (platform/LocalPerfSource.h), its memory figures
// and its bell.
//
// There is no program-wide machine: the application makes one at start and hands it, through
// constructors, to whatever reads the machine (the lists, their readers, the process
// operations). A test makes its own, or one of a class of its own that answers some readings
// otherwise (every reading below is virtual): a machine whose processes and figures the test
// chooses, or a tree laid out like /proc.
//
// Contract:
// - Key(HKEY_LOCAL_MACHINE) and Key(HKEY_PERFORMANCE_DATA) are this machine's root keys, for
//   RegOpenKeyExA and RegQueryValueExA; RegCloseKey leaves them open. They and every key opened
//   below them are valid while the machine lives, and are closed before it goes.
// - The readings answer as the registry states for its values; failures come back as results.
// - User-interface thread only (the scans run on a thread of their source's own).

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/LocalPerfSource.h"
#include "platform/MachineTree.h"
#include "platform/Memory.h"
#include "platform/WinTypes.h"

struct RegKeyNode;
using HKEY = RegKeyNode*;

class CLocalMachine {
public:
    // procRoot: the tree the process scans read, "/proc" for the live one.
    explicit CLocalMachine(std::string procRoot = "/proc");
    virtual ~CLocalMachine();
    CLocalMachine(const CLocalMachine&) = delete;
    CLocalMachine& operator=(const CLocalMachine&) = delete;

    // The root key of this machine's tree that the predefined key names; null for any other key.
    HKEY Key(HKEY predefined) const;

    // The configuration tree (platform/MachineTree.h): lower-case paths and value names.
    // "NUMBER_OF_PROCESSORS" is the count of online processors.
    virtual bool HasConfigKey(std::string_view path) const;
    virtual std::optional<RegValue> ConfigValue(std::string_view path, std::string_view name) const;

    // One value of the performance tree, answered as RegQueryValueExA does: "Counter 009" the
    // name table, a value name of title indexes one block of the process scans.
    virtual LONG QueryPerformance(const std::string& valueName, BYTE* data, DWORD* cbData);
    // The next query of the Process object waits for a scan begun now
    // (CLocalPerfSource::RequestFresh).
    virtual void RequestFreshPerformanceData();
    // The working set the scan the last process-list query was served read for the process
    // (CLocalPerfSource::ScannedWorkingSet); false when none did lately.
    virtual bool ScannedWorkingSet(DWORD processId, ULONGLONG& bytes) const;

    // GlobalMemoryStatus of this machine (platform/Memory.h), dwLength set.
    virtual MEMORYSTATUS MemoryStatus() const;
    // Beep (platform/Beep.h): the display's bell.
    virtual BOOL Beep(DWORD frequency, DWORD duration) const;

    // The scans behind the performance tree, for a look at how they go.
    const CLocalPerfSource& Scans() const { return m_scans; }

private:
    CLocalPerfSource m_scans;
    std::unique_ptr<RegKeyNode> m_configRoot;
    std::unique_ptr<RegKeyNode> m_performanceRoot;
};
