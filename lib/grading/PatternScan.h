#pragma once

#include <array>
#include <vector>

#include "Threshold.h"

namespace grading {

// A start pattern's leading edge, or a stop pattern's trailing edge, where
// one scan line crosses it, in image coordinates; module is the pattern's
// own along that line.
struct PatternHit {
    double x = 0, y = 0;
    double module = 0;
};

struct PatternHits {
    std::vector<PatternHit> start, stop;
};

// The scan directions: along the rows left to right, down the columns, along
// the rows right to left, up the columns; the symbol's quarter turns.
struct Direction {
    double ux, uy;
};
constexpr std::array<Direction, 4> kDirections = {{{1, 0}, {0, 1}, {-1, 0}, {0, -1}}};

// [direction][polarity], polarity 1 for light bars on dark; each list in the
// order of its scan lines, then along them.
using HitTable = std::array<std::array<PatternHits, 2>, 4>;

// Every row and every column of the mask, in both directions; a line that
// repeats the one before has its hits, moved to it.
HitTable ScanForPatterns(const DarkMask &mask);
// The same, every line scanned on its own: the rule ScanForPatterns keeps to.
HitTable ScanForPatternsLineByLine(const DarkMask &mask);

} // namespace grading
