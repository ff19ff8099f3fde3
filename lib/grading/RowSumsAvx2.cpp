// WeightedRowSum, 8 pixels at a time: each lane's sum made in the rule's
// order, a multiply then an add (no fused multiply-add, which rounds once).
#include <immintrin.h>

#include "RowSums.h"
#include "RowSumsKernels.h"

namespace grading {

void WeightedRowSumAvx2(const float *const *sources, const float *weights, size_t taps, float *out, size_t count) {
    size_t x = 0;
    for (; x + 8 <= count; x += 8) {
        __m256 sum = _mm256_setzero_ps();
        for (size_t t = 0; t < taps; ++t)
            sum = _mm256_add_ps(sum, _mm256_mul_ps(_mm256_set1_ps(weights[t]), _mm256_loadu_ps(sources[t] + x)));
        _mm256_storeu_ps(out + x, sum);
    }
    // The last few pixels as the rule makes them.
    for (; x < count; ++x) {
        float sum = 0;
        for (size_t t = 0; t < taps; ++t)
            sum += weights[t] * sources[t][x];
        out[x] = sum;
    }
}

ValueRange RangeOfValuesAvx2(const float *values, size_t count) {
    // _mm256_min_ps(v, low) is v < low ? v : low, lane for lane: the rule's test.
    __m256 low8 = _mm256_set1_ps(values[0]), high8 = low8;
    size_t i = 0;
    for (; i + 8 <= count; i += 8) {
        const __m256 v = _mm256_loadu_ps(values + i);
        low8 = _mm256_min_ps(v, low8);
        high8 = _mm256_max_ps(v, high8);
    }
    float low[8], high[8];
    _mm256_storeu_ps(low, low8);
    _mm256_storeu_ps(high, high8);
    return LanesInTurn(low, high, values + i, count - i);
}

} // namespace grading
