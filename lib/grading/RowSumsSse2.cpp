// WeightedRowSum, 4 pixels at a time: each lane's sum made in the rule's
// order, a multiply then an add (no fused multiply-add, which rounds once).
#include <emmintrin.h>

#include "RowSums.h"
#include "RowSumsKernels.h"

namespace grading {

void WeightedRowSumSse2(const float *const *sources, const float *weights, size_t taps, float *out, size_t count) {
    size_t x = 0;
    for (; x + 4 <= count; x += 4) {
        __m128 sum = _mm_setzero_ps();
        for (size_t t = 0; t < taps; ++t)
            sum = _mm_add_ps(sum, _mm_mul_ps(_mm_set1_ps(weights[t]), _mm_loadu_ps(sources[t] + x)));
        _mm_storeu_ps(out + x, sum);
    }
    // The last few pixels as the rule makes them.
    for (; x < count; ++x) {
        float sum = 0;
        for (size_t t = 0; t < taps; ++t)
            sum += weights[t] * sources[t][x];
        out[x] = sum;
    }
}

ValueRange RangeOfValuesSse2(const float *values, size_t count) {
    // _mm_min_ps(v, low) is v < low ? v : low, lane for lane: the rule's test.
    __m128 low0 = _mm_set1_ps(values[0]), low1 = low0, high0 = low0, high1 = low0;
    size_t i = 0;
    for (; i + 8 <= count; i += 8) {
        const __m128 a = _mm_loadu_ps(values + i), b = _mm_loadu_ps(values + i + 4);
        low0 = _mm_min_ps(a, low0);
        low1 = _mm_min_ps(b, low1);
        high0 = _mm_max_ps(a, high0);
        high1 = _mm_max_ps(b, high1);
    }
    float low[8], high[8];
    _mm_storeu_ps(low, low0);
    _mm_storeu_ps(low + 4, low1);
    _mm_storeu_ps(high, high0);
    _mm_storeu_ps(high + 4, high1);
    return LanesInTurn(low, high, values + i, count - i);
}

} // namespace grading
