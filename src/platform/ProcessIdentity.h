#pragma once
// The one process a row of the process list stands for: its identifier and its start, and while
// the row lasts a handle on it (a pidfd), so that no later owner of a reused identifier is ever
// taken for it.
//
// Contract:
// - The start is in 100-nanosecond units since boot, as the Process object's "Elapsed Time" counts
//   it (stat's starttime through TicksToUnits).
// - WithProcess runs its act only while the process is still the one and still running:
//   /proc/<pid>/stat shows the same start and no exit (a zombie has exited), and the handle
//   still names its process after that read, so the stat was not a later owner's. Once the
//   process is not the one, it never is again: an identity that has ended stays ended.
// - Made with a process, the identity opens it at once, for PROCESS_TERMINATE,
//   PROCESS_SET_INFORMATION and PROCESS_QUERY_INFORMATION, and keeps the handle; where the
//   open-file limit leaves no room for it, each WithProcess opens one for its act alone.
// - Cost: one pidfd per identity while it lasts; WithProcess reads /proc/<pid>/stat and signals
//   the pidfd once. Nothing is thrown or logged.

#include <functional>

#include "platform/Process.h"
#include "platform/WinTypes.h"

class CProcessIdentity {
public:
    CProcessIdentity() = default;
    CProcessIdentity(DWORD processId, LONGLONG startTime);
    ~CProcessIdentity();
    CProcessIdentity(CProcessIdentity&& other) noexcept;
    CProcessIdentity& operator=(CProcessIdentity&& other) noexcept;
    CProcessIdentity(const CProcessIdentity&) = delete;
    CProcessIdentity& operator=(const CProcessIdentity&) = delete;

    // Whether this identity was made for that process (nothing is asked of the system).
    bool Is(DWORD processId, LONGLONG startTime) const;
    // Whether it was made for a process at all.
    bool NamesProcess() const { return m_id != 0; }
    // Runs act with a handle on the process when it is still the one and running, and says so;
    // false, act not run, otherwise (also for an identity made without a process). The handle
    // is the identity's: act does not close or keep it.
    bool WithProcess(const std::function<void(HANDLE)>& act);

private:
    void Release();

    DWORD m_id = 0;            // 0: stands for no process
    LONGLONG m_startTime = 0;  // 100 ns units since boot
    HANDLE m_handle = nullptr;
    bool m_ended = false;      // found gone, or another process, once
};
