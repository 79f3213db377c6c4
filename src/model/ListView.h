#pragma once
// What the lists and their entries need from the view that shows them. The view implements it;
// the model holds a plain pointer to it and never includes anything of the display.
//
// Contract:
// - Every call comes from the user-interface thread, from inside a list or entry operation.
// - EntryLeaving is called for every entry before it leaves its list and is deleted (stale
//   clearing, auto clear, RemoveAllEntries, the thread list's SetOwner, the list's destruction,
//   which the view runs from its own destructor, so the call must then touch only what is still
//   alive). The entry is still whole during the call; the view drops every pointer it keeps to it
//   (selected, context and tooltip entry) and must not keep any afterwards.
// - The drawing, layout, hit-testing, menu and animation operations of the lists and entries are
//   the display's: the model's members of those names forward here, so the display builds them
//   against the model's data without the model depending on it.

#include "platform/WinTypes.h"
#include "platform/Windows.h"

class CBaseList;
class CDC;
class CListEntry;

// The refresh speeds of the view; an entry measures its readings against their timer periods.
enum UpdateSpeed : int { kSpeedHigh = 0, kSpeedNormal = 1, kSpeedLow = 2, kSpeedPaused = 3 };

class CListView {
public:
    virtual ~CListView() = default;

    // State of the view the model reads and sets.
    virtual int GetUpdateSpeed() const = 0;  // 0 to 3, UpdateSpeed
    virtual int GetTopRow() const = 0;
    virtual void SetTopRow(int row) = 0;
    virtual CListEntry* GetSelectedEntry() const = 0;
    virtual void SetSelectedEntry(CListEntry* entry) = 0;
    virtual RECT GetClientRect() const = 0;
    virtual POINT ClientToScreen(POINT point) const = 0;
    virtual POINT ScreenToClient(POINT point) const = 0;
    // The program's own main window, which no entry ever probes.
    virtual HWND GetMainWindow() const = 0;

    // Repainting: invalidate the whole client area (with or without erasing the background),
    // paint what is invalid at once, or both with erasing (invalidate, erase, update now).
    virtual void Invalidate(BOOL erase) = 0;
    virtual void UpdateWindow() = 0;
    virtual void RedrawWindow() = 0;

    virtual void EntryLeaving(CListEntry* entry) = 0;

    // The display's operations on the model's rows and lists.
    virtual BOOL CalcLayout(CListEntry& entry) = 0;
    virtual RECT GetRect(CListEntry& entry, int part) = 0;
    virtual void DrawEntry(CDC* dc, CListEntry& entry, BOOL full) = 0;
    virtual void DrawEntries(CDC* dc, CBaseList& list, BOOL full) = 0;
    virtual CListEntry* HitTest(CBaseList& list, POINT client, int part) = 0;
    virtual CListEntry* HitTestBar(CBaseList& list, POINT client) = 0;
    // Shows the row menu (menu 131, its first popup) at the screen point with the "P&riority"
    // item at priorityPosition (0 to 3) bulleted; its commands go to the view.
    virtual void TrackRowMenu(CListEntry& entry, POINT screen, int priorityPosition) = 0;
    // An outline moving from one screen rectangle to the other, one frame per delay ms.
    virtual void AnimateRect(RECT from, RECT to, int delayMs, BOOL grow) = 0;
};
