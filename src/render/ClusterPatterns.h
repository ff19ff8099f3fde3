#pragma once

// The three symbol-character tables (clusters 0, 3 and 6), indexed by codeword:
// each entry is the eight bar/space widths as ASCII digits and a NUL.
constexpr int kClusterCount = 3;
constexpr int kPatternCount = 929;
constexpr int kPatternEntry = 9;
constexpr int kPatternDigits = 8;

extern const char kClusterPatterns[kClusterCount][kPatternCount][kPatternEntry];
