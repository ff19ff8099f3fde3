#pragma once

#include <cstddef>

namespace grading {

// out[x] = the sum over t of weights[t] * sources[t][x], added in the order
// of t from 0: the one step of the print's blur (along a row, sources are the
// row shifted; down, they are the rows above and below) and of the aperture's
// disc.  Each sum is made in that order at every processor level, so every
// level gives the same floats.
void WeightedRowSum(const float *const *sources, const float *weights, size_t taps, float *out, size_t count);

// The rule, as plain loops: what every level's kernel is tested against.
void WeightedRowSumRule(const float *const *sources, const float *weights, size_t taps, float *out, size_t count);

} // namespace grading
