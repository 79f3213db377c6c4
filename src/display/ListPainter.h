#pragma once
// The painter of the current list: every paint of the view draws the whole client area into a
// back buffer (background, header with the list's icon and title, the percentage grid, then the
// visible rows) and copies it to the window in one block transfer, so the list never flickers.
//
// It also owns the drawing, layout and hit testing of the rows and of the list, which the model
// reaches through its CListView: the view forwards its overrides of CalcLayout, GetRect,
// DrawEntry, DrawEntries, HitTest, HitTestBar and AnimateRect to the members of those names here.
//
// Row geometry, in client pixels: the header band is 40 high and rows are 22 high, row i of the
// view spanning y = 40 + 22 i to 40 + 22 i + 22. Per row: icon 16 x 16 at x 4; label x 20 to 104;
// state markers from x 94 (the stale cross from x 84); both bars from x 118 to client width - 100,
// the processor bar above the memory bar when both show; history graph from client right - 100
// to client right - 20.
//
// Life: one per view, made with it and destroyed with it; the view outlives it. The painter holds
// the back buffer (made on the first paint, re-made when the client size changes), the memory
// context drawing into it, the back and grid colours, and the fonts and state-marker images the
// rows are drawn with. It owns no list, entry or view. User-interface thread only.

#include <memory>

#include "display/GradientCache.h"
#include "display/OutlineSurface.h"
#include "display/PaintCache.h"
#include "display/ShownRows.h"
#include "platform/DC.h"
#include "platform/ImageList.h"

class CBaseList;
class CListEntry;
class CPaintedView;

class CListPainter : private COutlineSurface {
public:
    // Fixed layout.
    static constexpr int kHeaderHeight = 40;  // top of the first row
    static constexpr int kRowHeight = 22;
    static constexpr int kBarLeft = 118;
    static constexpr int kBarRightMargin = 100;   // bars end this far left of the client's right
    static constexpr int kGridRightMargin = 20;   // closing grid line, end of the history graph

    explicit CListPainter(CPaintedView* view);
    ~CListPainter() override;
    CListPainter(const CListPainter&) = delete;
    CListPainter& operator=(const CListPainter&) = delete;

    // Reads "Back Color" and "Grid Color" from the settings; the view calls it again after the
    // colours change.
    void LoadColours();
    COLORREF GetBackColour() const { return m_backColour; }
    COLORREF GetGridColour() const { return m_gridColour; }

    // Paints the whole client area with the list (null: background, no header text, grid only)
    // into the back buffer and copies it to dc at (0, 0). While an outline animation runs, only
    // copies the buffer as the animation left it.
    void Draw(CDC* dc, CBaseList* list);
    // Background, header and grid into the back buffer: the first stage of Draw.
    void DrawBackground(const RECT& client, CBaseList* list);

    // The rows. CalcLayout recomputes the entry's five rectangles when its row is visible and
    // says whether it is; GetRect of part 0 is the label rectangle, of part 1 or 2 the row's left
    // part x 0 to 118; an invisible row gives an empty rectangle.
    BOOL CalcLayout(CListEntry& entry) const;
    RECT GetRect(CListEntry& entry, int part) const;
    // Draws a visible row; full adds the bars and the history graph.
    void DrawEntry(CDC* dc, CListEntry& entry, BOOL full);
    void DrawBars(CDC* dc, CListEntry& entry);
    void DrawHistory(CDC* dc, CListEntry& entry);

    // The list: every entry's Draw in list order; the entry whose GetRect of the part holds the
    // point (where the last paint of the list showed a row there: that row, or none once it has
    // gone; elsewhere the first such entry in list order); the first visible entry whose memory
    // bar holds it. Null when none.
    void DrawEntries(CDC* dc, CBaseList& list, BOOL full);
    CListEntry* HitTest(CBaseList& list, POINT client, int part) const;
    // The entry is leaving its list: the screen's row of it no longer answers a hit test.
    void EntryLeaving(const CListEntry* entry) { m_shown.Forget(entry); }
    CListEntry* HitTestBar(CBaseList& list, POINT client) const;

    // The outline animation between two screen rectangles, drawn over the picture of the last
    // paint and shown through the view's PaintNow. Nothing happens before the first paint.
    void AnimateRect(RECT from, RECT to, int delayMs, BOOL grow);

private:
    CDC* GetDC() override;
    void Flush() override;
    void ReleaseDC(CDC* dc) override;

    // An icon's pictures, told apart by their image data rather than by the handle, which a new
    // icon can reuse.
    struct IconKey {
        qint64 colour;
        qint64 mask;
        bool operator==(const IconKey&) const = default;
    };
    struct IconKeyHash {
        size_t operator()(const IconKey& key) const;
    };

    // The entry's image list: its icon as image 0 (none without an icon).
    CImageList& RowIcon(HICON icon);
    void ResizeBuffer(CDC* dc, int width, int height);
    void DrawHeader(CBaseList& list);
    void DrawGrid(const RECT& client);
    void DrawLabelAndIcon(CDC* dc, CListEntry& entry, const CBaseList& list);
    void DrawMarkers(CDC* dc, CListEntry& entry);
    void DrawBar(CDC* dc, const RECT& bar, int filledRight, DWORD percent, COLORREF textColour,
                 COLORREF lo, COLORREF hi);
    static void DrawHighWater(CDC* dc, const RECT& bar, DWORD mark);
    // The part of a row (as GetRect numbers them) whose top is rowTop.
    static RECT RowPartRect(int rowTop, int part);

    CPaintedView* m_view;          // not owned; outlives the painter
    COLORREF m_backColour = 0;     // fills the whole client area
    COLORREF m_gridColour = 0;     // grid lines and percentage labels
    CDC m_memoryDC;                // memory context drawing into m_buffer, for the painter's life
    std::unique_ptr<CBitmap> m_buffer;  // selected into m_memoryDC; null until the first paint
    int m_bufferWidth = 0;         // size of m_buffer; both 0 until the first paint
    int m_bufferHeight = 0;
    CFont m_boldFont;              // label of the selected row
    CFont m_labelFont;             // labels of the other rows
    CFont m_barFont;               // bar texts
    CImageList m_stateMarks;       // bitmap 134: alarm fired, hung, alarm set, stale
    CImageList m_noIcon;           // the empty image list of a row without an icon
    CPaintCache<IconKey, std::unique_ptr<CImageList>, IconKeyHash> m_rowIcons;  // 16 x 16, one image each
    CGradientCache m_gradients;    // the bars' bands, drawn once per bar size and colours
    bool m_animating = false;      // an outline animation is drawing into m_memoryDC
    CShownRows m_shown;            // the rows of the last paint of a list
};
