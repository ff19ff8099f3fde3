#include "RowSums.h"

namespace grading {

void WeightedRowSumRule(const float *const *sources, const float *weights, size_t taps, float *out, size_t count) {
    for (size_t x = 0; x < count; ++x) {
        float sum = 0;
        for (size_t t = 0; t < taps; ++t)
            sum += weights[t] * sources[t][x];
        out[x] = sum;
    }
}

} // namespace grading
