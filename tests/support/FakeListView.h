#pragma once
// A view for the model's tests: it holds the state the lists read and set (speed, top row,
// selection, client area), drops its pointers to leaving entries as a real view must, and
// records what the lists asked of it.

#include <algorithm>
#include <vector>

#include "model/BaseList.h"
#include "model/ListEntry.h"
#include "model/ListView.h"

class FakeListView : public CListView {
public:
    int speed = kSpeedNormal;
    int topRow = 0;
    CListEntry* selected = nullptr;
    CListEntry* context = nullptr;
    RECT client{0, 0, 640, 480};
    POINT screenOrigin{100, 50};  // where the client area's top left is on the screen
    HWND mainWindow;
    CListEntry* hit = nullptr;  // what HitTest answers

    // What the lists did.
    std::vector<CListEntry*> leaving;  // in the order the lists announced them
    std::vector<DWORD> leavingIds;     // their identifiers, read during the announcement
    std::vector<int> topRowsSet;
    int invalidations = 0;
    int erasingInvalidations = 0;
    int updates = 0;
    int redraws = 0;
    struct Menu {
        POINT screen;
        int priorityPosition;
    };
    std::vector<Menu> menus;
    std::vector<POINT> hitTests;
    struct Animation {
        RECT from;
        RECT to;
        int delayMs;
        BOOL grow;
    };
    std::vector<Animation> animations;

    int GetUpdateSpeed() const override { return speed; }
    int GetTopRow() const override { return topRow; }
    void SetTopRow(int row) override
    {
        topRow = row;
        topRowsSet.push_back(row);
    }
    CListEntry* GetSelectedEntry() const override { return selected; }
    void SetSelectedEntry(CListEntry* entry) override { selected = entry; }
    RECT GetClientRect() const override { return client; }
    POINT ClientToScreen(POINT p) const override { return {p.x + screenOrigin.x, p.y + screenOrigin.y}; }
    POINT ScreenToClient(POINT p) const override { return {p.x - screenOrigin.x, p.y - screenOrigin.y}; }
    HWND GetMainWindow() const override { return mainWindow; }
    void Invalidate(BOOL erase) override { ++(erase ? erasingInvalidations : invalidations); }
    void UpdateWindow() override { ++updates; }
    void RedrawWindow() override { ++redraws; }

    void EntryLeaving(CListEntry* entry) override
    {
        leaving.push_back(entry);
        leavingIds.push_back(entry->GetId());
        if (selected == entry)
            selected = nullptr;
        if (context == entry)
            context = nullptr;
        if (hit == entry)
            hit = nullptr;
    }
    bool Left(const CListEntry* entry) const
    {
        return std::find(leaving.begin(), leaving.end(), entry) != leaving.end();
    }

    BOOL CalcLayout(CListEntry&) override { return FALSE; }
    RECT GetRect(CListEntry&, int) override { return {}; }
    void DrawEntry(CDC*, CListEntry&, BOOL) override {}
    void DrawEntries(CDC*, CBaseList&, BOOL) override {}
    CListEntry* HitTest(CBaseList&, POINT point, int) override
    {
        hitTests.push_back(point);
        return hit;
    }
    CListEntry* HitTestBar(CBaseList&, POINT) override { return nullptr; }
    void TrackRowMenu(CListEntry&, POINT screen, int priorityPosition) override { menus.push_back({screen, priorityPosition}); }
    void AnimateRect(RECT from, RECT to, int delayMs, BOOL grow) override
    {
        animations.push_back({from, to, delayMs, grow});
    }
};
