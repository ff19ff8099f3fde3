#pragma once

#include <string>
#include <vector>

#include "ScanProfile.h"

namespace grading {

// A pixel line across the symbol: which row its row indicators say it
// crosses, and the data codewords it read there.
struct RowLine {
    double v = 0;
    int row = -1;
    std::vector<int> data; // per column, -1 where none was read in the row's cluster
};

// The symbol's rows, columns and level by majority of what the lines' row
// indicators carry; problem says why not.
struct RowDiscovery {
    std::vector<RowLine> lines;
    int rows = 0, level = -1;
    std::string problem;
};

// Reads every pixel line of the frame (single pixels, a quarter module apart)
// for a symbol of columns data columns.
RowDiscovery DiscoverRows(const ApertureSampler &plain, const SymbolFrame &frame, int columns, Edges edges);

// With the global threshold first; with local ones where that reads no shape
// or leaves rows unfound (a line keeps what it read first, and a shape read
// from a few lines gives way to one that finds more rows).  localEdges says
// whether local thresholds were used.
RowDiscovery FindRows(const ApertureSampler &plain, const SymbolFrame &frame, int columns, bool &localEdges);

struct RowExtent {
    double top = 0, bottom = -1; // v; empty when bottom < top
    bool Empty() const { return bottom < top; }
};

// Row r's lines: the longest run of lines that read it, lines that read no
// row not breaking it (a stray misread elsewhere does not stretch it), kept
// within the symbol's own height, which blur may smear.
RowExtent ExtentOf(const std::vector<RowLine> &lines, int r, double height);

} // namespace grading
