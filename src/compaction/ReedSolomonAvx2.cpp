#include "compaction/ReedSolomonVector.h"

#include <immintrin.h>

// The 256-bit kernels: eight cells a step.  Compiled for AVX2.

namespace rsvector {

// Cell i gains f(i-1) t1 + f(i) t2, eight cells at a time.
void MultiplyAddPairAvx2(uint32_t *window, const int16_t *pairs, uint32_t t1, uint32_t t2, size_t k) {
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

namespace {

inline void QuadBlockAvx2(uint32_t *window, const int16_t *low, const int16_t *pairs, __m256i ta, __m256i tb) {
    const __m256i fa = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(low));
    const __m256i fb = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(pairs));
    __m256i *cell = reinterpret_cast<__m256i *>(window);
    const __m256i sum = _mm256_add_epi32(_mm256_madd_epi16(fa, ta), _mm256_madd_epi16(fb, tb));
    _mm256_storeu_si256(cell, _mm256_add_epi32(_mm256_loadu_si256(cell), sum));
}

} // namespace

// Four steps: cell i gains f(i-3) t1 + f(i-2) t2 + f(i-1) t3 + f(i) t4, one
// load and store of each cell for four steps; two blocks of eight cells a
// turn, since the larger levels are long runs of them.
void MultiplyAddQuadAvx2(uint32_t *window, const int16_t *low, const int16_t *pairs, uint32_t t1, uint32_t t2,
                         uint32_t t3, uint32_t t4, size_t k) {
    const __m256i ta = _mm256_set1_epi32(static_cast<int>(t1 | (t2 << 16)));
    const __m256i tb = _mm256_set1_epi32(static_cast<int>(t3 | (t4 << 16)));
    size_t i = 0;
    for (; i + 16 <= k; i += 16) {
        QuadBlockAvx2(window + i, low + 2 * i, pairs + 2 * i, ta, tb);
        QuadBlockAvx2(window + i + 8, low + 2 * (i + 8), pairs + 2 * (i + 8), ta, tb);
    }
    if (i + 8 <= k) {
        QuadBlockAvx2(window + i, low + 2 * i, pairs + 2 * i, ta, tb);
        i += 8;
    }
    for (; i < k; ++i)
        window[i] += static_cast<uint32_t>(low[2 * i]) * t1 + static_cast<uint32_t>(low[2 * i + 1]) * t2 +
                     static_cast<uint32_t>(pairs[2 * i]) * t3 + static_cast<uint32_t>(pairs[2 * i + 1]) * t4;
}

namespace {

using namespace rsvector_inline;

// Cells i..i+7 gain f(i-7) t0 + ... + f(i) t7.
inline __m256i EightBlockAvx2(uint32_t *window, const int16_t *pairs, const __m256i *tp, size_t i) {
    const int16_t *f = pairs + 2 * i;
    const __m256i a = _mm256_add_epi32(
        _mm256_madd_epi16(_mm256_loadu_si256(reinterpret_cast<const __m256i *>(f - 12)), tp[0]),
        _mm256_madd_epi16(_mm256_loadu_si256(reinterpret_cast<const __m256i *>(f - 8)), tp[1]));
    const __m256i b = _mm256_add_epi32(
        _mm256_madd_epi16(_mm256_loadu_si256(reinterpret_cast<const __m256i *>(f - 4)), tp[2]),
        _mm256_madd_epi16(_mm256_loadu_si256(reinterpret_cast<const __m256i *>(f)), tp[3]));
    __m256i *cell = reinterpret_cast<__m256i *>(window + i);
    const __m256i out = _mm256_add_epi32(_mm256_loadu_si256(cell), _mm256_add_epi32(a, b));
    _mm256_storeu_si256(cell, out);
    return out;
}

struct TimesPairsAvx2 {
    __m256i tp[4];
};

inline TimesPairsAvx2 BroadcastPairsAvx2(__m128i t) {
    const __m256i both = _mm256_broadcastsi128_si256(t);
    return {{_mm256_shuffle_epi32(both, 0x00), _mm256_shuffle_epi32(both, 0x55), _mm256_shuffle_epi32(both, 0xAA),
             _mm256_shuffle_epi32(both, 0xFF)}};
}

inline Lanes NextCellsAvx2(uint32_t *window, const int16_t *pairs, const int16_t *, __m128i t, size_t k) {
    const TimesPairsAvx2 tp = BroadcastPairsAvx2(t);
    const __m256i cells = EightBlockAvx2(window, pairs, tp.tp, k - 16);
    return {_mm256_castsi256_si128(cells), _mm256_extracti128_si256(cells, 1)};
}

inline void OtherCellsAvx2(uint32_t *window, const int16_t *pairs, const int16_t *units, __m128i t, size_t k) {
    const TimesPairsAvx2 tp = BroadcastPairsAvx2(t);
    // The 128-bit units: 256-bit ones would move their middle blocks' sums
    // across halves, which costs what they save where 256-bit operations are
    // split in two.
    const UnitOperands operands = MakeUnitOperands(t);
    for (size_t i = 0; i + 2 * kUnit <= k; i += kUnit, units += kUnitValues)
        UnitSse2(window, units, operands, i);
    EightBlockAvx2(window, pairs, tp.tp, k - 8);
}

size_t EightStepPassesAvx2(const int32_t *data, size_t n, int32_t level, size_t k, uint32_t *buf) {
    return EightStepLoop<NextCellsAvx2, OtherCellsAvx2, Units>(data, n, level, k, buf);
}

} // namespace

void RemainderAvx2(const int32_t *data, size_t n, int32_t level, int32_t *out, ptrdiff_t step) {
    static constexpr StepKernels kSteps{EightStepPassesAvx2, MultiplyAddQuadAvx2, MultiplyAddPairAvx2};
    VectorRemainder(kSteps, data, n, level, out, step);
}

} // namespace rsvector
