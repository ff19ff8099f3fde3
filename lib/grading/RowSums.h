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

// The lowest and the highest of count values (at least one), as a scan
// profile's Rmin and Rmax: in eight lanes, lane j taking values j, j + 8, ...,
// each keeping its own unless a value is beyond it (a < b ? a : b, as the
// processors' vector minimum and maximum compare), the values past the last
// eight taken into lane 0, then lanes 1 to 7 into lane 0 in turn.  Every
// level keeps those lanes, so every level gives the same floats, signed
// zeros and NaNs included.
struct ValueRange {
    float low = 0, high = 0;
};
ValueRange RangeOfValues(const float *values, size_t count);
ValueRange RangeOfValuesRule(const float *values, size_t count);

} // namespace grading
