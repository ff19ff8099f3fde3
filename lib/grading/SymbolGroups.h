#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "PatternScan.h"

namespace grading {

// Start edge to stop edge, in modules, for 1 to 30 data columns (17 X each
// beside the 69 X of the patterns and row indicators) as a width rounds to
// a column count.
constexpr double kLeastWidthModules = 17 * 1 + 69 - 8.5, kMostWidthModules = 17 * 30 + 69 + 8.5;

// Whether a start edge and a stop edge this many modules apart may face each
// other across a symbol, with room for a module misjudged.
constexpr bool MayBeWidth(double modules) {
    return modules >= kLeastWidthModules * 0.95 && modules <= kMostWidthModules * 1.05;
}

// One symbol as the scan lines saw it: a start edge and the stop edge that
// faces it across the symbol's width, each a run of hits on neighbouring
// lines (more than one run where damage breaks an edge).
struct SymbolCandidate {
    int direction = 0, polarity = 0;
    std::vector<size_t> start, stop;       // indices into the table's lists, ascending
    double module = 0;                     // the start hits' median, along the scan
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0; // the box of its hits
};

struct SymbolSurvey {
    std::vector<SymbolCandidate> symbols; // top to bottom, then left to right
    bool partial = false;                 // a long start or stop edge faces nothing
    std::string problem;                  // when the patterns could not be sorted at all
};

// The middle value, the upper of the two middle ones for an even count; 0
// for none.
double MedianOf(std::vector<double> values);

// Sorts the hits the mask gave into symbols: edges by their lines and the
// bars that join them, then each edge with the one it faces across a
// symbol's width; a start and a stop look-alike within one symbol's rows are
// part of it.
SymbolSurvey SurveySymbols(const HitTable &hits, const DarkMask &mask);

} // namespace grading
