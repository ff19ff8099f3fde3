#pragma once

#include <cstddef>

#include "RowSums.h"

namespace grading {

// Each level's WeightedRowSum, in a file of its own compiled for that level.
void WeightedRowSumSse2(const float *const *sources, const float *weights, size_t taps, float *out, size_t count);
void WeightedRowSumAvx2(const float *const *sources, const float *weights, size_t taps, float *out, size_t count);
void WeightedRowSumAvx512(const float *const *sources, const float *weights, size_t taps, float *out, size_t count);

// What every level's RangeOfValues ends with, as the rule: the values past
// the lanes' last eight into lane 0, then the eight lanes into one.
ValueRange LanesInTurn(float *low, float *high, const float *rest, size_t restCount);

// RangeOfValues's eight lanes in two SSE2 registers, or in one AVX2 register
// (which the AVX-512 level runs too: sixteen lanes would not be the rule's).
ValueRange RangeOfValuesSse2(const float *values, size_t count);
ValueRange RangeOfValuesAvx2(const float *values, size_t count);

} // namespace grading
