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

} // namespace grading
