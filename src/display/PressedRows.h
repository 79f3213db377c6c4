#pragma once
// Which row a mouse action is for: the row that was under the pointer when its button went
// down, even when the rows have re-sorted since (the list re-sorts on every refresh, so a row can
// move away under a resting pointer between the two presses of a double click, or between a
// press and the context menu it brings).
//
// The view records every press with the row it hit; a double click (which Qt delivers after
// its own second press, with that press's time) or a context menu then asks for the row of the
// press it belongs to. A row that leaves its list is forgotten at once. User-interface thread
// only; the rows are not owned.

#include <QPoint>

class CListEntry;

struct PressedRow {
    bool known = false;  // a press of this action was recorded; else hit test where it is now
    bool gone = false;   // that press's row has left its list since: the action is for nothing
    CListEntry* entry = nullptr;  // the row it went down on; null over no row
};

class CPressedRows {
public:
    void LeftPressed(CListEntry* entry, QPoint at, unsigned long time);
    void RightPressed(CListEntry* entry, QPoint at);
    // The row of the first press of a double click at the point and time.
    PressedRow DoubleClicked(QPoint at, unsigned long time) const;
    // The row of the right press that brought a context menu at the point; each press brings
    // one menu.
    PressedRow ContextMenu(QPoint at);
    void Forget(const CListEntry* entry);

private:
    struct Press {
        bool recorded = false;
        bool gone = false;
        CListEntry* entry = nullptr;
        QPoint at;
        unsigned long time = 0;
    };
    static PressedRow RowOf(const Press& press);

    Press m_lastLeft;     // the latest left press
    Press m_earlierLeft;  // the one before it
    Press m_lastRight;
};
