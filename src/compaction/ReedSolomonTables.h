#pragma once

// The tables the vector Reed-Solomon kernels read, derived from the rule's
// generator coefficients (ReedSolomonRule.h); docs/kernels.md derives each.
// x86 builds with vector kernels only.

#include <cstddef>
#include <cstdint>

#include "compaction/ReedSolomonRule.h"

namespace rsvector {

constexpr int32_t kPrime = kRsPrime;
constexpr int32_t kLevels = kRsLevels;
constexpr size_t kMaxCodewordsWithEcc = 928 + 1 + kRsMaxEcc;

constexpr int32_t EccCount(int32_t level) { return 2 << level; }

// The negated coefficients f(i) = -a(i) mod 929 as pairs (f(i-1), f(i)) for
// every cell i, with f(i) = 0 below 0.  Each level's pairs have six zero
// pairs before them, so that the pairs a few cells further down,
// (f(i-3), f(i-2)) and on to (f(i-7), f(i-6)), are the same table read lower.
const int16_t *CoefficientPairs(int32_t level);

// The four feedback values of a four-step pass from its inputs: t = B c, c
// the data codewords plus the register cells they meet (levels 1 to 8).
struct FourStepFeedback {
    uint32_t b[4][4];
};
const FourStepFeedback &FourStepFeedbackOf(int32_t level);

// Steps a pass of the eight-step kernels takes, at levels of sixteen cells or
// more.
constexpr size_t kStepsPerPass = 8;
constexpr size_t kEightStepMinCells = 2 * kStepsPerPass;

// The eight feedback values of a pass from the data, the top cells as they
// were two passes back and the feedback of the pass before: with c the
// eight data codewords plus the top cells and t = B c, the top cells after a
// pass are the cells before it plus F t, so the next pass's t is B u + H t
// (mod 929), u the data plus the cells before, H = B F.  Only H t waits for
// the pass before.
struct EightStepFeedback {
    // Columns in pairs for pmaddwd: for l = 2m, 2m + 1, lane j holds
    // (M[j][l], M[j][l + 1]); m = 0..3, eight lanes each.
    int16_t b[64];
    int16_t h[64];
};
const EightStepFeedback &EightStepFeedbackOf(int32_t level);

// A pass's step on the cells below the top sixteen, split as Karatsuba's
// product is: per unit of sixteen cells, nine rows of four coefficient pairs
// (see ReedSolomonTables.cpp).  Made on first use: the AVX-512 kernels never
// read them.
constexpr size_t kUnitCells = 16;
constexpr size_t kUnitRowValues = 8;               // int16 values in a row of four pairs
constexpr size_t kUnitValues = 9 * kUnitRowValues; // a unit's rows
const int16_t *KaratsubaUnits(int32_t level);

// Level 2's eight cells from each data codeword's own power of x, for up to
// kDirectCodewords codewords: entry m holds (x^(8+2m+1), x^(8+2m)) mod g for
// each cell.
constexpr size_t kDirectCells = 8;
constexpr size_t kDirectCodewords = 928;
const int16_t *DirectPowerPairs();

} // namespace rsvector
