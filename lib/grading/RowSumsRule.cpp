/*
 * Plain-loop forms of the weighted sum and the range search, plus the final lane merge that the
 * vector range kernels also call. Float addition depends on order, so the loops fix the order the
 * kernels must follow.
 */
#include "RowSums.h"
#include "RowSumsKernels.h"

namespace grading {

void WeightedRowSumRule(const float *const *sources, const float *weights, size_t taps, float *out, size_t count) {
    for (size_t x = 0; x < count; ++x) {
        float sum = 0;
        for (size_t t = 0; t < taps; ++t)
            sum += weights[t] * sources[t][x];
        out[x] = sum;
    }
}

ValueRange RangeOfValuesRule(const float *values, size_t count) {
    constexpr size_t kLanes = 8;
    float low[kLanes], high[kLanes];
    // With fewer than eight values, lanes 1 to 7 simply keep values[0].
    for (size_t j = 0; j < kLanes; ++j)
        low[j] = high[j] = values[0];
    size_t i = 0;
    for (; i + kLanes <= count; i += kLanes)
        for (size_t j = 0; j < kLanes; ++j) {
            const float v = values[i + j];
            // A NaN in v fails the comparison and is passed over, but one in values[0] stays in
            // every lane.
            low[j] = v < low[j] ? v : low[j];
            high[j] = v > high[j] ? v : high[j];
        }
    // Of 19 values, 16 went through the lanes and the last three go into lane 0.
    return LanesInTurn(low, high, values + i, count - i);
}

ValueRange LanesInTurn(float *low, float *high, const float *rest, size_t restCount) {
    for (size_t i = 0; i < restCount; ++i) {
        low[0] = rest[i] < low[0] ? rest[i] : low[0];
        high[0] = rest[i] > high[0] ? rest[i] : high[0];
    }
    ValueRange r{low[0], high[0]};
    for (size_t j = 1; j < 8; ++j) {
        r.low = low[j] < r.low ? low[j] : r.low;
        r.high = high[j] > r.high ? high[j] : r.high;
    }
    return r;
}

} // namespace grading
