/*
 * Picks the kernel for the active processor level on each call and hands the arguments straight
 * on. The plain loops serve the Reference level and builds without PDF417_SIMD.
 */
#include "RowSums.h"

#include "RowSumsKernels.h"
#include "common/CpuLevel.h"

namespace grading {

void WeightedRowSum(const float *const *sources, const float *weights, size_t taps, float *out, size_t count) {
#if PDF417_SIMD
    switch (ActiveCpuLevel()) {
    case CpuLevel::Avx512:
        return WeightedRowSumAvx512(sources, weights, taps, out, count);
    case CpuLevel::Avx2:
        return WeightedRowSumAvx2(sources, weights, taps, out, count);
    case CpuLevel::Sse2:
        return WeightedRowSumSse2(sources, weights, taps, out, count);
    case CpuLevel::Reference:
        break;
    }
#endif
    WeightedRowSumRule(sources, weights, taps, out, count);
}

// Reads values[0] at every level, so count must be at least 1. Avx512 shares the eight-lane AVX2
// kernel to keep the lane order.
ValueRange RangeOfValues(const float *values, size_t count) {
#if PDF417_SIMD
    switch (ActiveCpuLevel()) {
    case CpuLevel::Avx512:
    case CpuLevel::Avx2:
        return RangeOfValuesAvx2(values, count);
    case CpuLevel::Sse2:
        return RangeOfValuesSse2(values, count);
    case CpuLevel::Reference:
        break;
    }
#endif
    return RangeOfValuesRule(values, count);
}

} // namespace grading
