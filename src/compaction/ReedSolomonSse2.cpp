#include "compaction/ReedSolomonSteps128.h"
#include "compaction/ReedSolomonTables.h"
#include "compaction/ReedSolomonVector.h"

// The SSE2 level's steps, four cells a block: the baseline of every x86
// build.

namespace rsvector {
namespace {

using namespace rssteps128;

// Two steps of the register at once.  With the window moved down by two,
// cell i gains f(i-1) t1 + f(i) t2: a two-term dot product of 16-bit values
// (pmaddwd), four cells at a time.
void MultiplyAddPairSse2(uint32_t *window, const int16_t *pairs, uint32_t t1, uint32_t t2, size_t k) {
    size_t i = 0;
    const __m128i t = _mm_set1_epi32(static_cast<int>(t1 | (t2 << 16)));
    for (; i + 4 <= k; i += 4) {
        const __m128i f = _mm_loadu_si128(reinterpret_cast<const __m128i *>(pairs + 2 * i));
        __m128i *cell = reinterpret_cast<__m128i *>(window + i);
        _mm_storeu_si128(cell, _mm_add_epi32(_mm_loadu_si128(cell), _mm_madd_epi16(f, t)));
    }
    for (; i < k; ++i)
        window[i] += static_cast<uint32_t>(pairs[2 * i]) * t1 + static_cast<uint32_t>(pairs[2 * i + 1]) * t2;
}

// Four steps, one load and store of each cell for four steps; the four-step
// passes run at levels of four cells or more, whose counts are multiples of
// four.
void MultiplyAddQuadSse2(uint32_t *window, const int16_t *low, const int16_t *pairs, uint32_t t1, uint32_t t2,
                         uint32_t t3, uint32_t t4, size_t k) {
    const __m128i ta = _mm_set1_epi32(static_cast<int>(t1 | (t2 << 16)));
    const __m128i tb = _mm_set1_epi32(static_cast<int>(t3 | (t4 << 16)));
    for (size_t i = 0; i < k; i += 4) {
        const __m128i fa = _mm_loadu_si128(reinterpret_cast<const __m128i *>(low + 2 * i));
        const __m128i fb = _mm_loadu_si128(reinterpret_cast<const __m128i *>(pairs + 2 * i));
        __m128i *cell = reinterpret_cast<__m128i *>(window + i);
        const __m128i sum = _mm_add_epi32(_mm_madd_epi16(fa, ta), _mm_madd_epi16(fb, tb));
        _mm_storeu_si128(cell, _mm_add_epi32(_mm_loadu_si128(cell), sum));
    }
}

// The pass's feedback in pairs, (t(2m), t(2m+1)) in every lane of tp[m].
struct FeedbackPairsSse2 {
    __m128i tp[4];
};

inline FeedbackPairsSse2 BroadcastFeedbackPairsSse2(__m128i t) {
    return {{_mm_shuffle_epi32(t, 0x00), _mm_shuffle_epi32(t, 0x55), _mm_shuffle_epi32(t, 0xAA),
             _mm_shuffle_epi32(t, 0xFF)}};
}

// Cells i..i+3 gain f(i-7) t0 + f(i-6) t1 + ... + f(i) t7.  Returns the
// cells as stored.
inline __m128i AddPassToFourCells(uint32_t *window, const int16_t *pairs, const FeedbackPairsSse2 &t, size_t i) {
    const auto f = [pairs, i](size_t down) {
        return _mm_loadu_si128(reinterpret_cast<const __m128i *>(pairs + 2 * i - 2 * down));
    };
    const __m128i a = _mm_add_epi32(_mm_madd_epi16(f(6), t.tp[0]), _mm_madd_epi16(f(4), t.tp[1]));
    const __m128i b = _mm_add_epi32(_mm_madd_epi16(f(2), t.tp[2]), _mm_madd_epi16(f(0), t.tp[3]));
    __m128i *cell = reinterpret_cast<__m128i *>(window + i);
    const __m128i out = _mm_add_epi32(_mm_loadu_si128(cell), _mm_add_epi32(a, b));
    _mm_storeu_si128(cell, out);
    return out;
}

inline EightLanes AddPassToLeadCellsSse2(uint32_t *window, const int16_t *pairs, const int16_t *, __m128i t, size_t k) {
    const FeedbackPairsSse2 tp = BroadcastFeedbackPairsSse2(t);
    return {AddPassToFourCells(window, pairs, tp, k - 16), AddPassToFourCells(window, pairs, tp, k - 12)};
}

// The units up to the top sixteen cells, then the top eight.
inline void AddPassToOtherCellsSse2(uint32_t *window, const int16_t *pairs, const int16_t *units, __m128i t, size_t k) {
    const FeedbackPairsSse2 tp = BroadcastFeedbackPairsSse2(t);
    AddPassToUnits(window, units, t, k);
    AddPassToFourCells(window, pairs, tp, k - 8);
    AddPassToFourCells(window, pairs, tp, k - 4);
}

size_t EightStepPassesSse2(const int32_t *data, size_t n, int32_t level, size_t k, uint32_t *buf) {
    return RunEightStepPasses<AddPassToLeadCellsSse2, AddPassToOtherCellsSse2, KaratsubaUnits>(data, n, level, k, buf);
}

} // namespace

void RemainderSse2(const int32_t *data, size_t n, int32_t level, int32_t *out, ptrdiff_t step) {
    static constexpr StepKernels kSteps{EightStepPassesSse2, MultiplyAddQuadSse2, MultiplyAddPairSse2};
    VectorRemainder(kSteps, data, n, level, out, step);
}

} // namespace rsvector
