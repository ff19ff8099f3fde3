#include <immintrin.h>

#include "compaction/ReedSolomonSteps128.h"
#include "compaction/ReedSolomonSteps256.h"
#include "compaction/ReedSolomonTables.h"
#include "compaction/ReedSolomonVector.h"

// The AVX2 level's steps, eight cells a block.  Compiled for AVX2.

namespace rsvector {
namespace {

using namespace rssteps128;

// The pass's feedback in pairs, (t(2m), t(2m+1)) in every lane of tp[m].
struct FeedbackPairsAvx2 {
    __m256i tp[4];
};

inline FeedbackPairsAvx2 BroadcastFeedbackPairsAvx2(__m128i t) {
    const __m256i both = _mm256_broadcastsi128_si256(t);
    return {{_mm256_shuffle_epi32(both, 0x00), _mm256_shuffle_epi32(both, 0x55), _mm256_shuffle_epi32(both, 0xAA),
             _mm256_shuffle_epi32(both, 0xFF)}};
}

// Cells i..i+7 gain f(i-7) t0 + ... + f(i) t7.  Returns the cells as stored.
inline __m256i AddPassToEightCells(uint32_t *window, const int16_t *pairs, const FeedbackPairsAvx2 &t, size_t i) {
    const int16_t *f = pairs + 2 * i;
    const __m256i a = _mm256_add_epi32(
        _mm256_madd_epi16(_mm256_loadu_si256(reinterpret_cast<const __m256i *>(f - 12)), t.tp[0]),
        _mm256_madd_epi16(_mm256_loadu_si256(reinterpret_cast<const __m256i *>(f - 8)), t.tp[1]));
    const __m256i b = _mm256_add_epi32(
        _mm256_madd_epi16(_mm256_loadu_si256(reinterpret_cast<const __m256i *>(f - 4)), t.tp[2]),
        _mm256_madd_epi16(_mm256_loadu_si256(reinterpret_cast<const __m256i *>(f)), t.tp[3]));
    __m256i *cell = reinterpret_cast<__m256i *>(window + i);
    const __m256i out = _mm256_add_epi32(_mm256_loadu_si256(cell), _mm256_add_epi32(a, b));
    _mm256_storeu_si256(cell, out);
    return out;
}

inline EightLanes AddPassToLeadCellsAvx2(uint32_t *window, const int16_t *pairs, const int16_t *, __m128i t, size_t k) {
    const __m256i cells = AddPassToEightCells(window, pairs, BroadcastFeedbackPairsAvx2(t), k - 16);
    return {_mm256_castsi256_si128(cells), _mm256_extracti128_si256(cells, 1)};
}

// The 128-bit units, then the top eight cells: 256-bit units would move
// their middle blocks' sums across halves, which costs what they save where
// 256-bit operations are split in two.
inline void AddPassToOtherCellsAvx2(uint32_t *window, const int16_t *pairs, const int16_t *units, __m128i t, size_t k) {
    const FeedbackPairsAvx2 tp = BroadcastFeedbackPairsAvx2(t);
    AddPassToUnits(window, units, t, k);
    AddPassToEightCells(window, pairs, tp, k - 8);
}

size_t EightStepPassesAvx2(const int32_t *data, size_t n, int32_t level, size_t k, uint32_t *buf) {
    return RunEightStepPasses<AddPassToLeadCellsAvx2, AddPassToOtherCellsAvx2, KaratsubaUnits>(data, n, level, k, buf);
}

} // namespace

void RemainderAvx2(const int32_t *data, size_t n, int32_t level, int32_t *out, ptrdiff_t step) {
    static constexpr StepKernels kSteps{EightStepPassesAvx2, MultiplyAddQuad256, MultiplyAddPair256};
    VectorRemainder(kSteps, data, n, level, out, step);
}

} // namespace rsvector
