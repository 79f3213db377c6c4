#pragma once
// A process list of hand-fed rows on a machine of the test's own making, painted by a real
// painter into a window image: rows "p0", "p1", ... in list order, their percentages set by
// readings, the colours the test chooses written to the settings store.

#include <algorithm>
#include <string>
#include <vector>

#include <QImage>

#include "settings/Settings.h"
#include "display/Gradient.h"
#include "model/ProcessList.h"
#include "platform/Gdi.h"
#include "support/FakePaintedView.h"
#include "support/ModelMachine.h"

class PaintFixture {
public:
    // Distinct from each other, from the system colours and from the back colour (black).
    static constexpr COLORREF kGrid = RGB(0x60, 0x50, 0x40);
    static constexpr COLORREF kText = RGB(0xF0, 0xF0, 0xF0);

    PaintFixture(int width, int height, int rows) : PaintFixture(width, height, Labels(rows)) {}
    PaintFixture(int width, int height, const std::vector<std::string>& labels)
        : PaintFixture(width, height, Processes(labels))
    {
    }
    // Rows of these processes; those with the identifier of a real one read its working set.
    PaintFixture(int width, int height, const std::vector<fake_perf::Process>& processes)
    {
        SetColour(colour_keys::kGrid, kGrid);
        SetColour(colour_keys::kText, kText);
        view.painter.LoadColours();
        list.LoadColours();
        machine.Serve(processes);
        list.Refresh(FALSE);
        view.Resize(width, height);
    }

    static std::vector<fake_perf::Process> Processes(const std::vector<std::string>& labels)
    {
        std::vector<fake_perf::Process> processes;
        for (size_t i = 0; i < labels.size(); ++i)
            processes.push_back({labels[i], kFakeId + static_cast<DWORD>(i), 0, 1});
        return processes;
    }

    static std::vector<std::string> Labels(int rows)
    {
        std::vector<std::string> labels;
        for (int i = 0; i < rows; ++i) {
            std::string label = "p";
            label += std::to_string(i);
            labels.push_back(label);
        }
        return labels;
    }

    // Writes one colour of the set; the lists and the painter read it at their next LoadColours.
    static void SetColour(const char* key, COLORREF colour)
    {
        WriteProfileString(colour_keys::kSection, key, ValueToHexText(colour));
    }
    // The Lo and Hi colours of one bar kind, for the list to draw with from now on.
    void SetBarColours(const char* lo, const char* hi, COLORREF loColour, COLORREF hiColour)
    {
        SetColour(lo, loColour);
        SetColour(hi, hiColour);
        list.LoadColours();
    }

    CListEntry& Row(int position) { return *list.GetAt(position); }

    // One refresh's worth for the row, a second after its last snapshot: that processor share
    // (of one processor) and that share of the machine's physical memory.
    void Feed(int position, DWORD cpu, DWORD memory)
    {
        FeedWorkingSet(position, cpu, memory * (machine.memory.dwTotalPhys / 100));
    }
    // The same with a working set of that many bytes.
    void FeedWorkingSet(int position, DWORD cpu, ULONGLONG workingSet)
    {
        CListEntry& row = Row(position);
        row.TakeReading(row.GetCurrentTime() + cpu * 100'000.0, workingSet, row.GetSampleTime() + 10'000'000);
        row.Update();
    }

    const QImage& Paint() { return view.Paint(&list); }

    // The pixel of the last paint.
    COLORREF Pixel(int x, int y) const { return view.window->Pixel(x, y); }

    // Top of the row showing the entry at that list position.
    int RowTop(int position) const { return 40 + 22 * (position - view.topRow); }

    ModelMachine machine;
    FakePaintedView view{640, 480};
    CProcessList list{&view, machine};
};

// Reference pictures, drawn with the graphics layer alone, for comparing parts of a paint.
namespace paint_reference {

inline QImage Region(const QImage& image, const RECT& rc)
{
    return image.copy(QRect(rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top));
}

// The default font of the header, which the rows' label and bar fonts copy.
inline LOGFONT DefaultFont()
{
    LOGFONT lf;
    static_cast<CFont*>(CGdiObject::FromStock(DEFAULT_GUI_FONT))->GetLogFont(&lf);
    return lf;
}

inline LOGFONT BoldFont()
{
    LOGFONT lf = DefaultFont();
    lf.lfWeight = FW_BOLD;
    return lf;
}

// DrawText of the text into rc with that font and colour, transparently over a ground.
inline QImage Text(int width, int height, COLORREF ground, const std::string& text, RECT rc, UINT format,
                   const LOGFONT& lf, COLORREF colour)
{
    Canvas canvas(width, height, ground);
    CFont font;
    font.CreateFontIndirect(&lf);
    canvas.dc().SelectObject(&font);
    canvas.dc().SetTextColor(colour);
    canvas.dc().SetBkMode(TRANSPARENT);
    canvas.dc().DrawText(text, &rc, format);
    return canvas.End().copy();
}

// A filled bar as the size of its filled part: the ramp of 100 steps (over fullWidth when full)
// with the bar text centred over it, on the ground; its last row is the gradient's unfilled one.
inline QImage Bar(int width, int height, COLORREF ground, COLORREF lo, COLORREF hi, BOOL full, int fullWidth,
                  const std::string& text, COLORREF textColour)
{
    Canvas canvas(std::max(width, 1), height, ground);
    RECT rc{0, 0, width, height};
    DrawGradient(&canvas.dc(), rc, 100, lo, hi, full, RECT{0, 0, fullWidth, height});
    const LOGFONT lf = DefaultFont();
    CFont font;
    font.CreateFontIndirect(&lf);
    canvas.dc().SelectObject(&font);
    canvas.dc().SetTextColor(textColour);
    canvas.dc().SetBkMode(TRANSPARENT);
    canvas.dc().DrawText(text, &rc, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    return canvas.End().copy(0, 0, width, height - 1);
}

}  // namespace paint_reference
