/*
 * Most calls are forwarded: performance queries and working sets go to m_scans, configuration
 * lookups to machine_tree, and memory and bell to the platform calls.
 */
#include "platform/LocalMachine.h"

#include <unistd.h>

#include <algorithm>

#include "platform/Beep.h"
#include "platform/PerfTitles.h"
#include "platform/RegKeyNode.h"
#include "platform/RegValueBytes.h"
#include "platform/Registry.h"

// Both root nodes are given this object's address, so the machine must stay where it was built.
CLocalMachine::CLocalMachine(std::string procRoot)
    : m_scans(std::move(procRoot)),
      m_configRoot(std::make_unique<RegKeyNode>(RegKeyNode{false, "", this, nullptr, true})),
      m_performanceRoot(std::make_unique<RegKeyNode>(RegKeyNode{true, "", this, nullptr, true}))
{}

// Defaulted here because unique_ptr needs the complete RegKeyNode to delete it, and the header
// only declares that type.
CLocalMachine::~CLocalMachine() = default;

HKEY CLocalMachine::Key(HKEY predefined) const
{
    if (predefined == HKEY_LOCAL_MACHINE)
        return m_configRoot.get();
    return predefined == HKEY_PERFORMANCE_DATA ? m_performanceRoot.get() : nullptr;
}

bool CLocalMachine::HasConfigKey(std::string_view path) const { return machine_tree::HasKey(path); }

std::optional<RegValue> CLocalMachine::ConfigValue(std::string_view path, std::string_view name) const
{
    const long online = sysconf(_SC_NPROCESSORS_ONLN);
    // sysconf returns -1 on failure, and the max turns that into 1, so the reported count is at
    // least one.
    return machine_tree::Value(path, name, static_cast<int>(std::max(1L, online)));
}

LONG CLocalMachine::QueryPerformance(const std::string& valueName, BYTE* data, DWORD* cbData)
{
    // The name table is answered without touching m_scans, so it neither starts nor waits for a
    // scan.
    if (IsNameTableValue(valueName))
        return ReturnValueBytes(PerfNameTable(), data, cbData);
    return m_scans.Query(valueName, data, cbData);
}

void CLocalMachine::RequestFreshPerformanceData() { m_scans.RequestFresh(); }

bool CLocalMachine::ScannedWorkingSet(DWORD processId, ULONGLONG& bytes) const
{
    return m_scans.ScannedWorkingSet(processId, bytes);
}

MEMORYSTATUS CLocalMachine::MemoryStatus() const
{
    MEMORYSTATUS status{};
    status.dwLength = sizeof status;
    GlobalMemoryStatus(&status);
    return status;
}

// The leading :: matters: an unqualified Beep would find this member and call itself without end.
BOOL CLocalMachine::Beep(DWORD frequency, DWORD duration) const { return ::Beep(frequency, duration); }
