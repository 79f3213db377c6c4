#pragma once
// The goals of the comparison, each against its measured median: met, or missed by how much.

#include <cstdio>
#include <string>
#include <vector>

#include "compare/Stats.h"

namespace compare {

class Goals {
public:
    // A goal of at most limit (in the unit given; "x" for a ratio), met by a median at or below it.
    void Add(std::string goal, const Spread& measured, double limit, std::string unit = "x")
    {
        m_lines.push_back({std::move(goal), measured, limit, std::move(unit)});
    }

    void Print() const
    {
        std::printf("\ngoals (median of the rounds against the goal; interquartile range in brackets)\n");
        for (const Line& line : m_lines) {
            const std::string format = line.unit == "x" ? "%.2f" : "%.1f";
            std::string measured = Text(line.measured, format.c_str()) + " " + line.unit;
            char verdict[96];
            if (line.measured.n == 0)
                std::snprintf(verdict, sizeof verdict, "not measured in this run");
            else if (line.measured.median <= line.limit)
                std::snprintf(verdict, sizeof verdict, "met");
            else
                std::snprintf(verdict, sizeof verdict, "missed by %.0f %%",
                              100.0 * (line.measured.median / line.limit - 1.0));
            std::printf("  %-62s %-24s %s\n", line.goal.c_str(), measured.c_str(), verdict);
        }
        std::fflush(stdout);
    }

private:
    struct Line {
        std::string goal;
        Spread measured;
        double limit;
        std::string unit;
    };
    std::vector<Line> m_lines;
};

}  // namespace compare
