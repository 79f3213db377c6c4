#pragma once
// What the process list and the thread list have in common: the owned rows in display order,
// the performance reader, the user's display options, the colours, the stable sort, and the
// refresh that turns one snapshot into rows. The view drives whichever list is current through
// the virtual operations without knowing which one it is.
//
// Life: constructed by the view with itself (the view pointer is stored last, so nothing is
// repainted during construction); reads its options and colours from the settings store and
// writes the options back when destroyed. Each list keeps its own copy of every option. The
// painter's own resources for a list (its fonts and state-marker images) are the display's.
// User-interface thread only; a re-sort rebuilds the array and must not run inside a walk of it.

#include <string>
#include <vector>

#include "model/EntryIndex.h"
#include "model/ListEntry.h"
#include "perf/PerfData.h"
#include "platform/GdiObjects.h"
#include "platform/Memory.h"
#include "platform/WinTypes.h"

class CDC;
class CListView;
class IAlarmSink;
class IRowFilter;

enum SortType : int { kSortById = 0, kSortByLabel = 1, kSortByCpu = 2, kSortByMemory = 3 };

// The seven colours a list draws with, in the order they are read.
enum ListColour : int {
    kTextColour,
    kActivityLoColour,
    kActivityHiColour,
    kMemoryLoColour,
    kMemoryHiColour,
    kHungLoColour,
    kHungHiColour,
    kListColourCount
};

class CBaseList {
public:
    // The machine is the one the list reads when it is not connected to another; it outlives
    // the list.
    CBaseList(CListView* view, CLocalMachine& machine);
    virtual ~CBaseList();
    CBaseList(const CBaseList&) = delete;
    CBaseList& operator=(const CBaseList&) = delete;

    // The interface through which the view drives the current list.
    virtual void Refresh(BOOL autoClear) = 0;
    virtual void CheckResponding() {}
    virtual BOOL GetShowUnresponsive() const = 0;
    virtual void SetShowUnresponsive(BOOL on) = 0;
    virtual void ClearStale(CListEntry* only) { (void)only; }
    virtual void SetOwner(CListEntry* process) { (void)process; }
    virtual void AnimateIn() = 0;
    virtual HICON GetIcon() const { return m_icon; }
    virtual std::string GetTitle() const { return m_title; }
    virtual void Kill(CListEntry* entry) { (void)entry; }
    // End Process with Shift: no grace period.
    virtual void KillAtOnce(CListEntry* entry) { (void)entry; }
    virtual BOOL IsProcessList() const = 0;
    virtual CListEntry* TrackContextMenu(int x, int y) { return (void)x, (void)y, nullptr; }
    // The row menu for a row chosen otherwise than by the point (the keyboard's selection, the row
    // a mouse button went down on), shown at the screen point; returns the row it was shown for.
    virtual CListEntry* TrackEntryMenu(CListEntry* entry, int x, int y) { return (void)entry, (void)x, (void)y, nullptr; }
    virtual CListEntry* FindByPath(const std::string& path) { return (void)path, nullptr; }
    virtual HICON LoadEntryIcon(DWORD id) = 0;

    // The rows, in display order.
    int GetCount() const { return static_cast<int>(m_entries.size()); }
    CListEntry* GetAt(int position) const { return m_entries[static_cast<size_t>(position)]; }
    const std::vector<CListEntry*>& Entries() const { return m_entries; }
    // Deletes every row (the view hears of each first) and redraws the view.
    void RemoveAllEntries();

    // The rows the view shows, in display order: every row without a filter, else those the
    // filter shows. Numbered with the list positions, whenever the order changes, and at once
    // when the view sets its filter (null: none) or says its filter has changed.
    void SetRowFilter(const IRowFilter* filter);
    int GetRowCount() const { return static_cast<int>(m_rows.size()); }
    CListEntry* GetRowAt(int row) const { return m_rows[static_cast<size_t>(row)]; }
    const std::vector<CListEntry*>& Rows() const { return m_rows; }

    // Who hears of each alarm firing (null: no one but the bell).
    void SetAlarmSink(IAlarmSink* sink) { m_alarmSink = sink; }

    // Sorting. Equal keys keep their relative order in both directions; a sort type outside 0 to
    // 3 leaves the order as it is.
    int InsertSorted(CListEntry* entry);
    void Resort();
    void SetSortType(int type);
    void SetSortDirection(int direction);
    int GetSortType() const { return m_sortType; }
    int GetSortDirection() const { return m_sortDirection; }

    // Options. The setters of these two redraw the view at once.
    BOOL GetProgressive() const { return m_progressive; }
    void SetProgressive(BOOL on);
    BOOL GetHiWatermark() const { return m_hiWatermark; }
    void SetHiWatermark(BOOL on);
    // The bar options are the view's to change; it repaints by itself.
    BOOL GetShowTasks() const { return m_showTasks; }
    void SetShowTasks(BOOL on) { m_showTasks = on; }
    BOOL GetShowMemory() const { return m_showMemory; }
    void SetShowMemory(BOOL on) { m_showMemory = on; }
    int GetResponsivenessTimeout() const { return m_responsivenessTimeout; }

    // The machine. A list starts on this machine; ConnectMachine binds it to a remote one
    // (platform/MachineSpec.h) and ConnectLocal back to this one. Either empties the list.
    // While a remote machine is current, the operations that need the process itself (ending
    // it, its priority, window, responsiveness, icon, image path and modules) are not carried
    // out: rows get the generic icon, no window and no path, and the working set comes from the
    // snapshot. A remote machine that stops answering turns every row stale; a stale row whose
    // identity a later snapshot of that machine holds again comes back (the machine answered
    // again, the process never went).
    virtual void ConnectMachine(const std::string& machine);
    virtual void ConnectLocal();
    BOOL IsRemote() const { return m_reader.IsRemote(); }
    MachineStatus GetMachineStatus() const { return m_reader.GetMachineStatus(); }
    // What a remote machine gave of one of its processes (perf/PerfData.h); nullopt on this one.
    std::optional<ProcessDetails> RemoteDetails(DWORD id, LONGLONG startTime) const
    {
        return m_reader.GetRemoteDetails(id, startTime);
    }
    // 0 until the idle share has been measured over two snapshots.
    int GetMachineLoad() const { return m_machineLoad; }
    // Every row's next reading is a baseline (after a pause, or when the list is shown again):
    // a share is only ever measured between two snapshots the user saw one after the other. The
    // next refresh waits for a snapshot of this moment (CPerfData::RequestFreshSnapshot), since
    // the newest one already taken is as old as the pause.
    virtual void RestartMeasurement();
    int GetProcessorCount() const { return m_reader.GetProcessorCount(); }
    bool IsProcessorCountKnown() const { return m_reader.IsProcessorCountKnown(); }
    std::string GetMachineName() const { return m_reader.GetMachineName(); }
    // The memory figures of the refresh in progress (or the last one), shared by its rows.
    // The machine the list reads when not connected to another.
    CLocalMachine& GetMachine() const { return m_machine; }
    const MEMORYSTATUS& MemoryStatus() const { return m_memoryStatus; }
    // The machine's memory figures now: this machine's read afresh, a remote machine's as its last
    // snapshot brought them.
    MEMORYSTATUS CurrentMemoryStatus() const;
    // Identifiers of the instances of the last refresh, in snapshot order.
    const std::vector<DWORD>& GetCurrentIds() const { return m_currentIds; }

    // Writes the options to the settings store; the owner calls it (nothing is written when
    // the list goes).
    void WriteOptions() const;
    void LoadColours();
    COLORREF GetColour(ListColour which) const { return m_colours[which]; }

    CListView* GetView() const { return m_view; }

    // The display's drawing and hit testing of the rows, through the view.
    void DrawEntries(CDC* dc, BOOL full);
    CListEntry* HitTest(POINT client, int part);
    CListEntry* HitTestBar(POINT client);

protected:
    // The two steps of a snapshot walk, each filling the record.
    virtual BOOL FirstInstance(PerfInstance& record) = 0;
    virtual BOOL NextInstance(PerfInstance& record) = 0;
    // The executable of a process that no row matches by identity; empty for none.
    virtual std::string ImagePathOf(DWORD id) { return (void)id, std::string(); }
    // A row for an instance that no row matches, with its icon and window; the list appends it.
    virtual CListEntry* CreateEntry(const PerfInstance& record, std::string imagePath) = 0;
    // What the row keeps of each instance beyond its processor time: the working set (a remote
    // machine's from the snapshot record), and for
    // processes the snapshot position and the machine load of the idle row.
    virtual ULONGLONG WorkingSetOf(const CListEntry& entry, const PerfInstance& record) = 0;
    virtual void NoteInstance(CListEntry& entry, const PerfInstance& record) { (void)entry, (void)record; }
    // A row of an ended process now stands for this new one (its path matched).
    virtual void TakenOver(CListEntry& entry, const PerfInstance& record) { (void)entry, (void)record; }
    // Processes are told apart by their start time too, so a reused identifier is a new process.
    virtual bool MatchesStartTime() const = 0;

    // One refresh: walks the snapshot, matches every instance to a row (by identity, then by
    // image path among the rows not met yet, else a new row), updates the rows, marks the rows
    // it did not meet stale, re-sorts and beeps once if the alarm of any live row has fired; the
    // alarm sink then hears of each row whose alarm fired anew.
    void RefreshFromSnapshot();
    // The first row in list order with this path that the refresh in progress has not met (any
    // row outside a refresh); null for an empty path.
    CListEntry* FindFirstByPath(const std::string& path);
    void ClearStaleEntries(CListEntry* only);
    void DeleteEntry(CListEntry* entry);
    void DeleteAllEntries();
    void ReadMemoryFigures();
    // The outline animation between the view's client area and its centre, in screen
    // coordinates: growing from the centre, or shrinking to it.
    void AnimateOutline(BOOL grow);

    CLocalMachine& m_machine;  // read when not connected to another; outlives the list
    CPerfData m_reader;        // reads m_machine or the machine connected to
    int m_machineLoad = 0;   // percent of the machine busy after the last refresh; 0 unmeasured
    LONGLONG m_sampleTime = 0;  // GetSnapshotTime of the refresh in progress (or the last one)
    std::string m_title;     // header text
    HICON m_icon = nullptr;  // header icon; owned by the process list, shared by the thread list
    int m_responsivenessTimeout = 5000;  // ms a window is given to answer
    BOOL m_showUnresponsive = TRUE;      // "Show Unresponsive" as read and set

private:
    int Walk();
    void MatchById(int record);
    void MatchOthers(int record);
    CListEntry* TakeOver(CListEntry& entry, const PerfInstance& record);
    CListEntry* Append(CListEntry* entry);
    void RefreshEntry(CListEntry& entry, const PerfInstance& record);
    void MarkUnmetStale(int countBefore);
    void TellNewFirings();
    bool SortsBefore(const CListEntry& a, const CListEntry& b) const;
    void Renumber();
    // Gives the row, last in list order, its place among the shown rows (or none).
    void NumberRow(CListEntry& entry);

    std::vector<CListEntry*> m_entries;  // owned, in display order; positions match indexes
    std::vector<CListEntry*> m_rows;     // the entries the filter shows, in display order
    const IRowFilter* m_filter = nullptr;  // the view's; null shows every row
    IAlarmSink* m_alarmSink = nullptr;     // not owned
    std::vector<CListEntry*> m_newFirings;  // rows whose alarm fired anew in this refresh
    COLORREF m_colours[kListColourCount] = {};
    int m_sortDirection = 1;  // 0 ascending, any other value descending
    std::vector<DWORD> m_currentIds;
    CListView* m_view = nullptr;  // not owned; null until the constructor ends
    int m_sortType = 1;       // SortType; other values leave the order unchanged
    BOOL m_hiWatermark = TRUE;
    BOOL m_progressive = FALSE;
    BOOL m_showMemory = TRUE;
    BOOL m_showTasks = TRUE;
    MEMORYSTATUS m_memoryStatus{};       // read at the start of each refresh
    std::vector<PerfInstance> m_records;  // the snapshot's instances; reused, only grows
    std::vector<int> m_unmatched;         // records the first matching pass left over
    CEntryIndex m_index;                  // lookups of the refresh in progress
    bool m_refreshing = false;            // m_index describes m_entries
    bool m_alarmFired = false;            // some row's alarm has fired in this refresh
};
