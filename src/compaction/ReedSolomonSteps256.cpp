/*
 * Adds two or four steps of the register to a window of 32-bit cells in one sweep, multiplying
 * pairs of 16-bit coefficients by feedback values packed the same way. Sums are left unreduced mod
 * 929, so callers must keep the cells from overflowing.
 */
#include "compaction/ReedSolomonSteps256.h"

#include <immintrin.h>

// The 256-bit two- and four-step passes.  Compiled for AVX2.

namespace rsvector {
namespace {

// Lane j gains low[2j] t1 + low[2j+1] t2 + pairs[2j] t3 + pairs[2j+1] t4. The pointers already
// stand at the block and need no alignment.
inline void AddFourStepsToEightCells(uint32_t *window, const int16_t *low, const int16_t *pairs, __m256i ta,
                                     __m256i tb) {
    const __m256i fa = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(low));
    const __m256i fb = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(pairs));
    __m256i *cell = reinterpret_cast<__m256i *>(window);
    const __m256i sum = _mm256_add_epi32(_mm256_madd_epi16(fa, ta), _mm256_madd_epi16(fb, tb));
    _mm256_storeu_si256(cell, _mm256_add_epi32(_mm256_loadu_si256(cell), sum));
}

} // namespace

// Eight cells at a time.
void MultiplyAddPair256(uint32_t *window, const int16_t *pairs, uint32_t t1, uint32_t t2, size_t k) {
    // t1 takes the low half to meet the even-indexed value of each pair. Both must be below 2^15,
    // as the multiply reads signed 16-bit halves.
    const __m256i t = _mm256_set1_epi32(static_cast<int>(t1 | (t2 << 16)));
    size_t i = 0;
    for (; i + 8 <= k; i += 8) {
        const __m256i f = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(pairs + 2 * i));
        __m256i *cell = reinterpret_cast<__m256i *>(window + i);
        _mm256_storeu_si256(cell, _mm256_add_epi32(_mm256_loadu_si256(cell), _mm256_madd_epi16(f, t)));
    }
    // With k = 2 or 4 no block fits, and this loop does every cell.
    for (; i < k; ++i)
        window[i] += static_cast<uint32_t>(pairs[2 * i]) * t1 + static_cast<uint32_t>(pairs[2 * i + 1]) * t2;
}

// One load and store of each cell for four steps; two blocks of eight cells
// a turn, since the larger levels are long runs of them.
void MultiplyAddQuad256(uint32_t *window, const int16_t *low, const int16_t *pairs, uint32_t t1, uint32_t t2,
                        uint32_t t3, uint32_t t4, size_t k) {
    const __m256i ta = _mm256_set1_epi32(static_cast<int>(t1 | (t2 << 16)));
    const __m256i tb = _mm256_set1_epi32(static_cast<int>(t3 | (t4 << 16)));
    size_t i = 0;
    for (; i + 16 <= k; i += 16) {
        AddFourStepsToEightCells(window + i, low + 2 * i, pairs + 2 * i, ta, tb);
        AddFourStepsToEightCells(window + i + 8, low + 2 * (i + 8), pairs + 2 * (i + 8), ta, tb);
    }
    // At most one block of eight remains: k = 8 is finished here, k = 4 falls to the scalar loop.
    if (i + 8 <= k) {
        AddFourStepsToEightCells(window + i, low + 2 * i, pairs + 2 * i, ta, tb);
        i += 8;
    }
    for (; i < k; ++i)
        window[i] += static_cast<uint32_t>(low[2 * i]) * t1 + static_cast<uint32_t>(low[2 * i + 1]) * t2 +
                     static_cast<uint32_t>(pairs[2 * i]) * t3 + static_cast<uint32_t>(pairs[2 * i + 1]) * t4;
}

} // namespace rsvector
