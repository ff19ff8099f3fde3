#pragma once

// The 256-bit two- and four-step passes, eight cells a block, that the AVX2
// and AVX-512 levels both run (ReedSolomonSteps256.cpp, compiled for AVX2).
// They run the whole register only at levels 0 and 1, of two and four cells,
// and elsewhere the last few codewords: 512 bits would gain nothing, and the
// same code built with the AVX-512 flags ran slower.

#include <cstddef>
#include <cstdint>

namespace rsvector {

// Cell i gains f(i-1) t1 + f(i) t2.
void MultiplyAddPair256(uint32_t *window, const int16_t *pairs, uint32_t t1, uint32_t t2, size_t k);

// Cell i gains f(i-3) t1 + f(i-2) t2 + f(i-1) t3 + f(i) t4.
void MultiplyAddQuad256(uint32_t *window, const int16_t *low, const int16_t *pairs, uint32_t t1, uint32_t t2,
                        uint32_t t3, uint32_t t4, size_t k);

} // namespace rsvector
