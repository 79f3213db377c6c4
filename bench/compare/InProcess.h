#pragma once
// What the comparison measures inside its own process: per population the floors of reading
// /proc, a process-list refresh through every layer, a thread-list refresh of this process (ten
// threads) against its own floor, all in alternating rounds, and a first refresh; the model alone
// over hand-built lists; one paint of a full-screen view.

#include <vector>

#include "compare/Stats.h"

namespace compare {

extern volatile int g_stop;

struct PopulationFigures {
    size_t tasks = 0;
    // processor ms per round, round by round
    std::vector<double> floor;      // stat + statm of every process, opened per read
    std::vector<double> keptFloor;  // the same with kept descriptors, as the program reads
    std::vector<double> refresh;    // one process-list refresh
    std::vector<double> threads;    // one thread-list refresh of this process
    std::vector<double> threadFloor;  // that process's stat, its threads' stat kept open, /proc/stat
    double first = 0;  // a first refresh that makes every row, ms
    int rows = 0;
    double bytesPerRow = 0;  // heap the rows of a first refresh take
};

PopulationFigures MeasurePopulation(int rounds);
void PrintPopulationHeader();
void PrintPopulation(const char* name, const PopulationFigures& f);

// The model alone at 1,000 and 10,000 hand-built rows, and its share of a refresh at 10,000
// processes at the largest population's cost per process.
void PrintModel(int rounds, const PopulationFigures& largest);
// One paint of 45 rows against the base population's refresh, round by round.
Spread PaintRatio(int rounds, const PopulationFigures& base);

// One refresh through every layer of this machine's process list, for the whole-program rounds.
class ScanProbe {
public:
    ScanProbe();
    ~ScanProbe();
    ScanProbe(const ScanProbe&) = delete;
    ScanProbe& operator=(const ScanProbe&) = delete;
    // The median processor ms of a few refreshes.
    double Median(int refreshes);

private:
    struct Lists;
    Lists* m_lists;
};

}  // namespace compare
