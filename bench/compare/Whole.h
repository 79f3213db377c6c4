#pragma once
// The whole program as a person runs it: on an X server of the comparison's own (Xvfb, full HD)
// under openbox, next to htop and top at the same interval on terminals of their own, and, for
// the time to a first painted list, next to lxtask on the same display. Refreshes are counted
// from each program's reads (ReadBursts), paints from the damage to Vantrel's window
// (WindowWatch), htop's frames from its terminal output.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "compare/Children.h"
#include "compare/ReadBursts.h"
#include "compare/Stats.h"
#include "compare/WindowWatch.h"

class WindowManagerHost;

namespace compare {

struct WholeOptions {
    std::string program;  // the whole program
    int rounds = 6;       // rounds of the whole program next to htop and top
    int seconds = 10;     // one round
    int settleSeconds = 180;  // the longest wait for memory to level off
    int startRounds = 5;      // starts of Vantrel and lxtask, alternately
    int pingSeconds = 30;     // pinging the window at 10,000 processes; 0: not at all
};

// The X server with its window manager and the watchers of its windows and of reads.
class Desk {
public:
    Desk();
    ~Desk();
    Desk(const Desk&) = delete;
    Desk& operator=(const Desk&) = delete;

    bool Started() const;
    std::string Failure() const;
    const std::string& Display() const;
    WindowWatch& Windows() { return *m_windows; }
    ReadBursts& Reads() { return m_reads; }

private:
    std::unique_ptr<WindowManagerHost> m_host;
    std::unique_ptr<WindowWatch> m_windows;
    ReadBursts m_reads;
};

// Every figure of one population, round by round where there are rounds.
struct WholeFigures {
    size_t tasks = 0;      // processes when the population's rounds began
    size_t mostTasks = 0;  // the most seen during them
    int leftOut = 0;       // rounds left out: other programs' processes came and went
    int startsLeftOut = 0;
    bool memoryDisturbed = false;
    std::vector<double> vantrelMs, vantrelPerSecond, paintsPerRefresh, paintShare, scanMs, htopMs, htopFrames,
        topPerSecond;
    int vantrelRefreshes = 0;
    int htopRefreshes = 0;
    int topRefreshes = 0;
    double roundSeconds = 0;
    std::optional<Memory> memory, htopMemory, topMemory;
    double memorySeconds = 0;
    bool levelled = false;
    std::vector<double> vantrelStartMs, lxtaskStartMs;  // exec to the first paint after the map
    std::vector<double> vantrelAfterReadsMs, lxtaskAfterReadsMs;  // and after the start-up reads
};

// Vantrel and lxtask started alternately; from exec to the first painted list, in ms.
void MeasureStarts(Desk& desk, const WholeOptions& o, WholeFigures& f);
// Vantrel, htop and top side by side in rounds, each round after a few in-process scans; then
// Vantrel's memory once it levels off.
void MeasureWhole(Desk& desk, const WholeOptions& o, WholeFigures& f);
void PrintWhole(const char* name, const WholeFigures& f);
void PrintStarts(const WholeFigures& f);
struct PingFigures {
    size_t tasks = 0;
    std::vector<double> trips;  // round trips in ms, sorted
    WholeFigures starts;        // Vantrel's and lxtask's starts at that population
};
// At about 10,000 processes: the starts of Vantrel and lxtask, then _NET_WM_PING round trips to
// Vantrel's window while it refreshes.
PingFigures MeasurePings(Desk& desk, const WholeOptions& o);

}  // namespace compare
