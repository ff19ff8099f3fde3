#pragma once

#include <cstddef>

namespace grading {

// Each level's WeightedRowSum, in a file of its own compiled for that level.
void WeightedRowSumSse2(const float *const *sources, const float *weights, size_t taps, float *out, size_t count);
void WeightedRowSumAvx2(const float *const *sources, const float *weights, size_t taps, float *out, size_t count);
void WeightedRowSumAvx512(const float *const *sources, const float *weights, size_t taps, float *out, size_t count);

} // namespace grading
