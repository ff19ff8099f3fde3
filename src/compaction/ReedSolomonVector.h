#pragma once

// The vector Reed-Solomon remainder: one driver (ReedSolomonVector.cpp) that
// runs a level's register steps over the data, and each level's entry point
// with its steps (ReedSolomonSse2.cpp, ReedSolomonAvx2.cpp,
// ReedSolomonAvx512.cpp).  docs/kernels.md derives them from the rule.  x86
// builds with vector kernels only.

#include <cstddef>
#include <cstdint>

namespace rsvector {

// The register steps of one level of kernels, over a window of the register
// that slides down a buffer one cell a step.
struct StepKernels {
    // Passes of eight over data[0..8m), the window sliding down from buf + n;
    // returns where it ends.  k is at least 16.
    size_t (*eightStepPasses)(const int32_t *data, size_t n, int32_t level, size_t k, uint32_t *buf);
    // Cell i gains f(i-3) t1 + f(i-2) t2 + f(i-1) t3 + f(i) t4.
    void (*multiplyAddQuad)(uint32_t *window, const int16_t *low, const int16_t *pairs, uint32_t t1, uint32_t t2,
                            uint32_t t3, uint32_t t4, size_t k);
    // Cell i gains f(i-1) t1 + f(i) t2.
    void (*multiplyAddPair)(uint32_t *window, const int16_t *pairs, uint32_t t1, uint32_t t2, size_t k);
};

// The remainder as TextbookRemainder gives it, by the steps given.
void VectorRemainder(const StepKernels &steps, const int32_t *data, size_t n, int32_t level, int32_t *out,
                     ptrdiff_t step);

// The entry point of each level.
void RemainderSse2(const int32_t *data, size_t n, int32_t level, int32_t *out, ptrdiff_t step);
void RemainderAvx2(const int32_t *data, size_t n, int32_t level, int32_t *out, ptrdiff_t step);
void RemainderAvx512(const int32_t *data, size_t n, int32_t level, int32_t *out, ptrdiff_t step);

} // namespace rsvector
