#include "platform/ProcessIdentity.h"

#include <cstdio>
#include <unistd.h>

#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "platform/ProcFiles.h"
#include "platform/ProcParsers.h"

namespace {

constexpr DWORD kRowAccess = PROCESS_TERMINATE | PROCESS_SET_INFORMATION | PROCESS_QUERY_INFORMATION;
constexpr std::size_t kLongestStat = 4096;

// Whether /proc/<pid>/stat shows a process that started then and has not exited. A stat read by
// identifier could be a later owner's; a handle still naming its process after the read shows
// that it was not.
bool StatShowsProcess(DWORD processId, LONGLONG startTime, HANDLE handle)
{
    char path[32];
    std::snprintf(path, sizeof path, "/proc/%u/stat", processId);
    const std::optional<std::string> stat = ReadProcFile(path, kLongestStat);
    const std::optional<TaskLife> life = stat ? ParseTaskLife(*stat) : std::nullopt;
    if (!life || HasExited(life->state, life->threads))
        return false;
    const auto ticksPerSecond = static_cast<ULONGLONG>(sysconf(_SC_CLK_TCK));
    const bool started = ticksPerSecond > 0 &&
                         TicksToUnits(life->startTicks, ticksPerSecond) == static_cast<ULONGLONG>(startTime);
    return started && ProcessHandleStillNamesProcess(handle);
}

using Opener = HANDLE (*)(DWORD access, DWORD processId);

HANDLE OpenForNow(DWORD access, DWORD processId) { return OpenProcess(access, FALSE, processId); }

// A handle on the process that started then, or null when the identifier now names another.
HANDLE OpenStarted(DWORD processId, LONGLONG startTime, Opener open)
{
    HANDLE handle = open(kRowAccess, processId);
    if (handle && !StatShowsProcess(processId, startTime, handle)) {
        CloseHandle(handle);
        return nullptr;
    }
    return handle;
}

}  // namespace

CProcessIdentity::CProcessIdentity(DWORD processId, LONGLONG startTime)
    : m_id(processId),
      m_startTime(startTime),
      m_handle(processId ? OpenStarted(processId, startTime, OpenLastingProcess) : nullptr)
{
}

CProcessIdentity::~CProcessIdentity() { Release(); }

CProcessIdentity::CProcessIdentity(CProcessIdentity&& other) noexcept
    : m_id(other.m_id), m_startTime(other.m_startTime), m_handle(std::exchange(other.m_handle, nullptr)),
      m_ended(other.m_ended)
{
}

CProcessIdentity& CProcessIdentity::operator=(CProcessIdentity&& other) noexcept
{
    if (this != &other) {
        Release();
        m_id = other.m_id;
        m_startTime = other.m_startTime;
        m_handle = std::exchange(other.m_handle, nullptr);
        m_ended = other.m_ended;
    }
    return *this;
}

void CProcessIdentity::Release()
{
    if (m_handle)
        CloseHandle(m_handle);
    m_handle = nullptr;
}

bool CProcessIdentity::Is(DWORD processId, LONGLONG startTime) const
{
    return m_id != 0 && m_id == processId && m_startTime == startTime;
}

bool CProcessIdentity::WithProcess(const std::function<void(HANDLE)>& act)
{
    if (m_id == 0 || m_ended)
        return false;
    if (!m_handle)
        m_handle = OpenStarted(m_id, m_startTime, OpenLastingProcess);
    // Where the open-file limit leaves no room for a kept handle, one for this act alone.
    HANDLE transient = m_handle ? nullptr : OpenStarted(m_id, m_startTime, OpenForNow);
    HANDLE handle = m_handle ? m_handle : transient;
    const bool alive = handle && StatShowsProcess(m_id, m_startTime, handle);
    if (alive)
        act(handle);
    if (transient)
        CloseHandle(transient);
    if (!alive) {
        Release();
        m_ended = true;
    }
    return alive;
}
