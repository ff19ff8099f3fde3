#pragma once

// The 256-bit two- and four-step passes, eight cells a block, of the AVX2
// and AVX-512 levels: each level's file compiles them with its own target
// flags (internal linkage, so that no file's copy stands in for another's).
// They run the whole register only at levels 0 and 1, of two and four
// cells, and elsewhere the last few codewords: 512 bits would gain nothing.

#include <immintrin.h>

#include <cstddef>
#include <cstdint>

namespace {
namespace rssteps256 {

// Cell i gains f(i-1) t1 + f(i) t2, eight cells at a time.
inline void MultiplyAddPair256(uint32_t *window, const int16_t *pairs, uint32_t t1, uint32_t t2, size_t k) {
    const __m256i t = _mm256_set1_epi32(static_cast<int>(t1 | (t2 << 16)));
    size_t i = 0;
    for (; i + 8 <= k; i += 8) {
        const __m256i f = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(pairs + 2 * i));
        __m256i *cell = reinterpret_cast<__m256i *>(window + i);
        _mm256_storeu_si256(cell, _mm256_add_epi32(_mm256_loadu_si256(cell), _mm256_madd_epi16(f, t)));
    }
    for (; i < k; ++i)
        window[i] += static_cast<uint32_t>(pairs[2 * i]) * t1 + static_cast<uint32_t>(pairs[2 * i + 1]) * t2;
}

inline void AddFourStepsToEightCells(uint32_t *window, const int16_t *low, const int16_t *pairs, __m256i ta,
                                     __m256i tb) {
    const __m256i fa = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(low));
    const __m256i fb = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(pairs));
    __m256i *cell = reinterpret_cast<__m256i *>(window);
    const __m256i sum = _mm256_add_epi32(_mm256_madd_epi16(fa, ta), _mm256_madd_epi16(fb, tb));
    _mm256_storeu_si256(cell, _mm256_add_epi32(_mm256_loadu_si256(cell), sum));
}

// Four steps: cell i gains f(i-3) t1 + f(i-2) t2 + f(i-1) t3 + f(i) t4, one
// load and store of each cell for four steps; two blocks of eight cells a
// turn, since the larger levels are long runs of them.
inline void MultiplyAddQuad256(uint32_t *window, const int16_t *low, const int16_t *pairs, uint32_t t1, uint32_t t2,
                               uint32_t t3, uint32_t t4, size_t k) {
    const __m256i ta = _mm256_set1_epi32(static_cast<int>(t1 | (t2 << 16)));
    const __m256i tb = _mm256_set1_epi32(static_cast<int>(t3 | (t4 << 16)));
    size_t i = 0;
    for (; i + 16 <= k; i += 16) {
        AddFourStepsToEightCells(window + i, low + 2 * i, pairs + 2 * i, ta, tb);
        AddFourStepsToEightCells(window + i + 8, low + 2 * (i + 8), pairs + 2 * (i + 8), ta, tb);
    }
    if (i + 8 <= k) {
        AddFourStepsToEightCells(window + i, low + 2 * i, pairs + 2 * i, ta, tb);
        i += 8;
    }
    for (; i < k; ++i)
        window[i] += static_cast<uint32_t>(low[2 * i]) * t1 + static_cast<uint32_t>(low[2 * i + 1]) * t2 +
                     static_cast<uint32_t>(pairs[2 * i]) * t3 + static_cast<uint32_t>(pairs[2 * i + 1]) * t4;
}

} // namespace rssteps256
} // namespace
