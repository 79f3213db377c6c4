#pragma once
// One paint of the list as the view makes it: a 1920 x 1080 client area with 45 rows of a
// hand-fed process list, each with its own processor and memory shares and a history of several
// refreshes, drawn by the real painter into a window image.

#include <string>
#include <vector>

#include "support/PaintFixture.h"

namespace paint_bench {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr int kRows = 45;

class FullScreenList {
public:
    FullScreenList() : fixture_(kWidth, kHeight, Labels())
    {
        for (int refresh = 0; refresh < 8; ++refresh)
            for (int row = 0; row < kRows; ++row)
                fixture_.Feed(row, static_cast<DWORD>((row * 7 + refresh * 13) % 100),
                              static_cast<DWORD>((row * 3 + refresh) % 60));
        fixture_.Paint();  // makes the back buffer and the bars' bands
    }
    void Paint() { fixture_.Paint(); }
    int Rows() const { return fixture_.list.GetCount(); }

private:
    // Names of the lengths process names have.
    static std::vector<std::string> Labels()
    {
        static const char* const kNames[] = {"systemd", "Xorg", "gnome-shell", "firefox-esr", "kworker/3:1-events",
                                             "pipewire", "bash", "vantrel"};
        std::vector<std::string> labels;
        for (int i = 0; i < kRows; ++i) {
            std::string label(kNames[i % 8]);
            label.append(std::to_string(i));
            labels.push_back(std::move(label));
        }
        return labels;
    }

    PaintFixture fixture_;
};

}  // namespace paint_bench
