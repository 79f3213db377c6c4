#pragma once
// The one view of the main window: it owns the process list and the thread list (one of them
// current) and the painter, refreshes the current list on its timer, pushes the machine summary
// to the frame, keeps its scroll bar in step with the list, turns mouse, wheel and keys into list
// operations, and carries out the commands of its menus, toolbar buttons and keys.
//
// Life: made by the frame with the settings store and the process operations in place (the
// lists connect their readers and read their options as they are made). It starts paused;
// OnInitialUpdate hands it the frame, places the scroll bar and sets the Normal speed, which
// starts the timer and refreshes at once. On destruction it writes its three options, then the
// thread list and the process list write theirs (so the process list's are the ones stored).
//
// Entry pointers: the selected, context and tooltip entries point into the lists and own
// nothing; each is dropped the moment its entry leaves its list (EntryLeaving), also while a
// menu or dialog opened for it is on screen.
//
// The top visible row is the scroll bar's position; the view keeps no other copy of it. The bar
// works like the list's own scroll information: range 0 to count - 1 with a page of the visible
// rows, so the position runs from 0 to count - page. The count is that of the rows shown: with
// text in the find box, the rows it finds (both lists are filtered alike); the rows hidden go
// on being refreshed, and the keys, the mouse and the scroll bar know only the rows shown.
//
// User-interface thread only. Timer ticks keep arriving while menus and dialogs are open.

#include <functional>
#include <memory>
#include <string>

#include <QElapsedTimer>
#include <QWidget>

#include "dialogs/ColourSink.h"
#include "display/FindFilter.h"
#include "display/ListPainter.h"
#include "display/PaintedView.h"
#include "display/PressedRows.h"
#include "display/RowSelection.h"
#include "model/ListView.h"
#include "model/ProcessList.h"
#include "model/ThreadList.h"
#include "platform/CmdTarget.h"
#include "platform/TimeSpan.h"

class IAlarmSink;
class IFrameSink;
class QHelpEvent;
class QKeyEvent;
class QMenu;
class QScrollBar;
class QTimer;

class CQuillonView : public QWidget,
                     public CCmdTarget,
                     public CListView,
                     public CPaintedView,
                     public IColourSink {
public:
    // Row layout the view shares with the painter.
    static constexpr int kHeaderHeight = CListPainter::kHeaderHeight;
    static constexpr int kRowHeight = CListPainter::kRowHeight;
    static constexpr int kScrollBarWidth = 18;
    // A tooltip shows at most this many characters.
    static constexpr int kMaxTipLength = 79;

    // The lists read this machine when not connected to another; it outlives the view.
    explicit CQuillonView(CLocalMachine& machine, QWidget* parent = nullptr);
    ~CQuillonView() override;

    // Takes the frame (which outlives the view), places the scroll bar for the current size and
    // sets the stored speed ("Options"/"Update Speed", Normal by default): the timer starts and
    // the first refresh runs at once (also when the stored speed is Paused, which then stays).
    void OnInitialUpdate(IFrameSink* frame);
    // Writes the view's options and both lists' to the settings store, the process list's last
    // so that its values are the ones kept. The frame calls it after every command and at close.
    void WriteOptions() const;

    CBaseList* GetCurrentList() const { return m_currentList; }
    CProcessList& GetProcessList() { return m_processList; }
    CThreadList& GetThreadList() { return m_threadList; }

    // (client height - 40) / 22 - 1, truncated toward zero.
    int GetVisibleRows() const override;
    // The scroll bar's position.
    int GetTopRow() const override;
    // Sets the scroll bar's position only; the bar keeps it within its range.
    void SetTopRow(int row) override;
    // 0 High (500 ms), 1 Normal (1000 ms), 2 Low (5000 ms), 3 Paused. A running speed names the
    // machine to the frame, (re-)arms the timer and refreshes at once; Paused stops the timer.
    void SetUpdateSpeed(int speed);
    int GetUpdateSpeed() const override { return m_updateSpeed; }
    // From the process list to the context entry's threads (nothing without a context entry),
    // or back to the processes; the outline animates and the view repaints at once.
    void SwitchList();
    // Makes both lists show the machine the box names (platform/MachineSpec.h): this one for an
    // empty box or this computer's name, else a remote machine through Performance Co-Pilot.
    // The process list becomes current, both lists start empty, and the frame hears the
    // machine's name at once; at a running speed the first refresh follows at once.
    void ConnectTo(const std::string& machine);
    // The machine as pane 1 shows it: its name, the remote machine's own host name once it has
    // answered (unless that is the name already), and while it is not answering (or cannot be
    // reached) the reason, each in parentheses: "\\rb (remotebox)", "\\rb (not answering)".
    std::string MachineText() const;
    // One refresh cycle, as every timer tick runs it: the machine summary and the running time
    // to the frame, the current list refreshed and probed, the scroll bar set to the new count,
    // the rows whose picture changed invalidated.
    void OnTimer();

    // The find box's text: both lists show the rows it finds (every row for an empty text), the
    // selected row is scrolled into view when it is one of them, and the frame hears the count.
    void SetFindText(const QString& text);
    // Both lists tell the sink of every alarm that fires (null: no one).
    void SetAlarmSink(IAlarmSink* sink);

    // How long the view has been refreshing, by the clock: paused time is not counted.
    CTimeSpan GetDuration() const;
    // As the dialog bar shows it: "HH:MM:SS", with the days before it ("D.HH:MM:SS") past 24 hours.
    static std::string FormatDuration(const CTimeSpan& duration);
    static std::string MemoryText(const MEMORYSTATUS& memory);
    BOOL GetAutoClear() const { return m_autoClear; }
    BOOL GetFullGradient() const override { return m_fullGradient; }
    BOOL GetRelativeMemory() const override { return m_relativeMemory; }
    BOOL GetApplicationsOnly() const { return m_applicationsOnly; }
    BOOL GetAlwaysOnTop() const { return m_alwaysOnTop; }
    CListEntry* GetContextEntry() const { return m_contextEntry; }
    CListEntry* GetTooltipEntry() const { return m_tooltipEntry; }
    QScrollBar* GetScrollBar() const { return m_scrollBar; }
    // The tooltip text for a client point, as the tip shows it (at most kMaxTipLength
    // characters): the entry's name tip over the left part of its row, its memory tip over its
    // memory bar, else empty. Makes the entry found (or none) the tooltip entry.
    QString TooltipTextAt(QPoint client);
    static QString TipText(CListEntry& entry, bool name);

    // CListView: the state the lists read and set.
    CListEntry* GetSelectedEntry() const override { return m_selection.Get(); }
    void SetSelectedEntry(CListEntry* entry) override { m_selection.Set(entry); }
    RECT GetClientRect() const override;
    POINT ClientToScreen(POINT client) const override;
    POINT ScreenToClient(POINT screen) const override;
    HWND GetMainWindow() const override;
    void Invalidate(BOOL erase) override;
    void UpdateWindow() override;
    void RedrawWindow() override;
    void EntryLeaving(CListEntry* entry) override;
    // CListView: the painter's rows and lists.
    BOOL CalcLayout(CListEntry& entry) override { return m_painter.CalcLayout(entry); }
    RECT GetRect(CListEntry& entry, int part) override { return m_painter.GetRect(entry, part); }
    void DrawEntry(CDC* dc, CListEntry& entry, BOOL full) override { m_painter.DrawEntry(dc, entry, full); }
    void DrawEntries(CDC* dc, CBaseList& list, BOOL full) override { m_painter.DrawEntries(dc, list, full); }
    CListEntry* HitTest(CBaseList& list, POINT client, int part) override;
    CListEntry* HitTestBar(CBaseList& list, POINT client) override;
    void TrackRowMenu(CListEntry& entry, POINT screen, int priorityPosition) override;
    void AnimateRect(RECT from, RECT to, int delayMs, BOOL grow) override;
    // CPaintedView.
    void PaintNow() override;
    // IColourSink: both lists and the painter take the stored colours, then a redraw shows them.
    void ColoursStored() override;

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    // The commands act on the view's state as the view's own handlers would.
    friend class CViewCommands;

    void ToggleAlwaysOnTop();
    // The first popup of a menu resource on the frame's router; null without a frame.
    std::unique_ptr<QMenu> LoadMenu(UINT menuId);
    // Opens the first popup of a menu resource under the toolbar button of the command.
    void DropDown(UINT buttonId, UINT menuId);
    CCommandRouter* Router() const;
    // The toolbar shows states that change without a command: the list shown, the refresh.
    void UpdateCommandStates();
    // The entry commands act on the process the row stood for when it was chosen, not on one
    // that has taken the row over since (a restarted program keeps its row).
    void SetContextEntry(CListEntry* entry);
    // The context row is not stale and stands for the process it was chosen for.
    bool ContextRowIsLive() const;
    // Commands that act on the process itself are disabled while a remote machine is current,
    // and on a context row that is not live.
    bool ActsOnProcesses() const;
    // Runs act on the context row's process while the row is live and its process still the one
    // (CListEntry::WithProcess); a row whose process has ended is marked stale and redrawn.
    // True when act ran.
    bool ActOnContextProcess(const std::function<void(HANDLE)>& act);
    // The machine's name and processor count to the frame.
    void NameMachine();
    // The current list's count to the frame: its rows, or while the find box filters, the rows
    // shown of them all.
    void ShowCount();
    void WriteUpdateSpeed() const;

    // The scroll bar's range and page for the current list's count and the visible rows, shown
    // only when the rows do not all fit.
    void UpdateScrollBar();
    void PlaceScrollBar();
    // Invalidates what a paint would change (CListPainter::Changes).
    void InvalidateChanges();
    void ShowTooltip(QHelpEvent* help);
    void RefreshTooltip();
    void ScrollOneRow(int delta);

    // The process list's row of the process; null when it has none.
    CListEntry* ProcessRow(DWORD id) const;
    // What a double click on the row (null: on empty space) does.
    void OpenRow(CListEntry* entry);
    // The row menu for the selected row, at its name.
    void ShowSelectedRowMenu();
    // A command of the row menu on the row, as the menu would run it (not while disabled).
    void RunRowCommand(CListEntry* entry, UINT id);
    // false for a key that is not the list's.
    bool OnListKey(const QKeyEvent& event);

    int m_updateSpeed = kSpeedPaused;  // UpdateSpeed; paused until the initial update sets "Update Speed"
    CBaseList* m_currentList;          // &m_processList or &m_threadList
    CProcessList m_processList;
    CThreadList m_threadList;
    BOOL m_autoClear;         // "AutoClear": stale rows go in the refresh that finds them gone
    BOOL m_fullGradient;      // "100% Gradient": one ramp over the whole bar width
    BOOL m_relativeMemory;    // "Relative Memory": memory bars against the largest working set
    BOOL m_applicationsOnly;  // "Applications Only": toggled, shown and stored; nothing reads it
    CFindFilter m_find;       // the find box's text; the session's only, never stored
    CListPainter m_painter;
    CRowSelection m_selection;              // drawn selected
    IFrameSink* m_frame = nullptr;          // not owned; null until the initial update
    QElapsedTimer m_runningSince;           // valid while refreshing at a running speed
    qint64 m_runningMsBefore = 0;           // running time of the earlier stretches, ms
    CListEntry* m_tooltipEntry = nullptr;   // entry whose tip shows; in a list or null
    CListEntry* m_contextEntry = nullptr;   // target of the entry commands; in a list or null
    DWORD m_contextId = 0;                  // the context row's process when the row was chosen
    LONGLONG m_contextStart = 0;
    BOOL m_alwaysOnTop = FALSE;             // not stored: every run starts without it
    CPressedRows m_presses;                 // rows the mouse buttons went down on
    int m_rowMenuPriority = -1;             // item of "P&riority" bulleted in the row menu; -1 none
    QScrollBar* m_scrollBar;                // child; its position is the top row
    QTimer* m_refreshTimer;                 // child; runs only at a running speed
    bool m_closing = false;                 // the destructor has run; the lists are going
    bool m_refreshing = false;              // OnTimer is refreshing the current list
};
