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

} // namespace grading
