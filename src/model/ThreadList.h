#pragma once
// The threads of one chosen process, one row each.
//
// The list follows the process by its identifier and start time, read from the process row at
// SetOwner: every refresh asks for that process's threads alone, and once the process has ended
// (or its identifier names a newer process) no thread is found and every row goes stale. Stale
// rows stay until the next SetOwner or RemoveAllEntries. The machine load comes from the idle
// process of the same snapshot, as the process list derives it. No context menu, responsiveness
// check or stale clearing of its own.

#include <memory>

#include "model/BaseList.h"

class CThreadList : public CBaseList {
public:
    CThreadList(CListView* view, CLocalMachine& machine);
    ~CThreadList() override;

    void Refresh(BOOL autoClear) override;
    BOOL GetShowUnresponsive() const override { return FALSE; }
    void SetShowUnresponsive(BOOL on) override { (void)on; }
    // Empties the list and points it at the process of this row; its label and icon (shared,
    // not owned) become the list's title and icon. Null leaves no process chosen.
    void SetOwner(CListEntry* process) override;
    void AnimateIn() override;
    BOOL IsProcessList() const override { return FALSE; }
    HICON LoadEntryIcon(DWORD id) override;

    void RestartMeasurement() override;

    BOOL HasOwner() const { return m_hasOwner; }
    DWORD GetOwnerId() const { return m_ownerId; }

protected:
    BOOL FirstInstance(PerfInstance& record) override;
    BOOL NextInstance(PerfInstance& record) override { return m_reader.GetNextThreadOfProcess(record); }
    CListEntry* CreateEntry(const PerfInstance& record, std::string imagePath) override;
    ULONGLONG WorkingSetOf(const CListEntry&, const PerfInstance&) override { return 0; }
    bool MatchesStartTime() const override { return false; }

private:
    void UpdateMachineLoad();

    BOOL m_hasOwner = FALSE;    // a process has been chosen
    DWORD m_ownerId = 0;        // the chosen process's identifier
    LONGLONG m_ownerStart = 0;  // and its start, which tells it from a later owner of the identifier
    std::unique_ptr<CListEntry> m_idle;  // the idle process's readings, never shown as a row
};
