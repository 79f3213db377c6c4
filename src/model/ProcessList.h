#pragma once
// The machine's processes, one row each: the list that is current when the program starts.
//
// Every refresh takes one snapshot of the Process object. An instance matches the first row with
// its identifier and start time (a reused identifier is a new process); an instance no row
// matches takes over the first row of the same executable that the refresh has not met (a
// restarted process keeps its old row), or gets a new row. A row whose process now goes by
// another name (it started another program, or renamed itself) takes the new name and reads the
// path, window and icon again. The idle process (identifier 0) is
// the "%Free resources" row, and the machine load is 100 minus its processor share as it stood
// one refresh earlier. A row of this machine holds on to the process it stands for
// (CListEntry::WithProcess): what is done to the row reaches that process or none. A process that
// has exited but is not yet reaped is gone from the snapshot, so its row is marked stale as when
// it has been reaped. Needs GetProcessOps set.

#include <span>
#include <vector>

#include "model/BaseList.h"
#include "model/EndingProcesses.h"

class CProcessList : public CBaseList {
public:
    CProcessList(CListView* view, CLocalMachine& machine);
    ~CProcessList() override;

    void Refresh(BOOL autoClear) override;
    // The list's title becomes the machine's name as well, followed by the machine's own host
    // name once it has answered, when that is another name.
    void ConnectMachine(const std::string& machine) override;
    std::string GetTitle() const override;
    void ConnectLocal() override;
    // One round of the responsiveness check over the windows of the last refresh's processes;
    // never waits for an answer (platform/Windows.h, ProbeWindows). Every X client of a process
    // is asked, through its top window; its row is marked hung when the process is stopped, or when none of its
    // windows answered a ping within the time-out; it is cleared when one answers, or none can be
    // asked (no _NET_WM_PING) and the process runs. While pings are out, the row keeps its mark.
    // A row without a window is not judged, and shows the window its process has now.
    void CheckResponding() override;
    BOOL GetShowUnresponsive() const override { return m_showUnresponsive; }
    // 1000 ms of patience for a ping when on, 5000 ms when off.
    void SetShowUnresponsive(BOOL on) override;
    // Deletes only if it is stale, or every stale row when only is null.
    void ClearStale(CListEntry* only) override;
    void AnimateIn() override;
    // Asks the row's process to end, and kills it when it is still there after the grace period
    // (CEndingProcesses); the row shows it is ending and goes stale at the first refresh after it
    // has gone. Nothing on a remote machine, and nothing but the stale mark when the row's
    // process has already ended (its identifier may name another process by now).
    void Kill(CListEntry* entry) override;
    // The same without the grace period: killed at once.
    void KillAtOnce(CListEntry* entry) override;
    // The processes asked to end and still waited for.
    const CEndingProcesses& Ending() const { return m_ending; }
    BOOL IsProcessList() const override { return TRUE; }
    // The row under the screen point, after its row menu has been shown; null over no row.
    CListEntry* TrackContextMenu(int x, int y) override;
    // The row given, after its row menu has been shown at the screen point; null for none.
    CListEntry* TrackEntryMenu(CListEntry* entry, int x, int y) override;
    CListEntry* FindByPath(const std::string& path) override { return FindFirstByPath(path); }
    // The process's own icon, else (and always on a remote machine) the generic process icon.
    HICON LoadEntryIcon(DWORD id) override;

    // The "P&riority" item (0 "&Idle" to 3 "&Realtime") that names a priority class; classes
    // the menu does not name, and unreadable ones, give "&Idle".
    static int PriorityMenuPosition(long priorityClass);

protected:
    BOOL FirstInstance(PerfInstance& record) override { return m_reader.GetFirstProcess(record); }
    BOOL NextInstance(PerfInstance& record) override { return m_reader.GetNextProcess(record); }
    std::string ImagePathOf(DWORD id) override;
    CListEntry* CreateEntry(const PerfInstance& record, std::string imagePath) override;
    ULONGLONG WorkingSetOf(const CListEntry& entry, const PerfInstance& record) override;
    void NoteInstance(CListEntry& entry, const PerfInstance& record) override;
    void TakenOver(CListEntry& entry, const PerfInstance& record) override;
    bool MatchesStartTime() const override { return true; }

private:
    void Reidentify(CListEntry& entry, const PerfInstance& record);
    static WindowAnswer ProcessAnswer(std::span<const WindowAnswer> windows);
    void JudgeResponding(CListEntry& entry, WindowAnswer answer);

    struct LiveIdentity {
        DWORD id;
        LONGLONG startTime;
    };
    std::vector<LiveIdentity> m_liveIdentities;  // the processes of the last refresh
    CEntryIndex m_respondingIndex;  // the rows by identity, for CheckResponding
    CEndingProcesses m_ending;      // asked to end by Kill, killed when still there after the grace period
};
