#pragma once

#include <vector>

#include "GradeReport.h"

namespace grading {

// A bar of the ideal symbol, from its leading to its trailing edge, in
// modules from the start pattern's leading edge.
struct IdealBar {
    int begin = 0, end = 0;
};

// Every row's bars as the decoded codewords, the row indicators the rows,
// columns and level imply, and the start and stop patterns draw them.  Empty
// for a report that did not decode.
std::vector<std::vector<IdealBar>> IdealRows(const GradeReport &report);

// The modules a row spans, start to stop.
inline int RowModules(int columns) { return 17 * columns + 69; }

} // namespace grading
