#include <immintrin.h>

#include "compaction/ReedSolomonSteps128.h"
#include "compaction/ReedSolomonSteps256.h"
#include "compaction/ReedSolomonTables.h"
#include "compaction/ReedSolomonVector.h"

// The AVX-512 level's steps: sixteen cells a block, with the fused
// multiply-adds of 16-bit pairs.  Compiled for AVX-512 (F, BW, VNNI).

namespace rsvector {
namespace {

using namespace rssteps128;

// Where the processor multiplies 512 bits at once: sixteen cells a block
// and no units, whose shuffles would cost more than the multiplies they
// save.  Cell i gains f(i-7) t0 + ... + f(i) t7.  The four runs of pairs a
// block reads, (f(i-7), f(i-6)) on to (f(i-1), f(i)), lie one after the
// other for each block, on whole cache lines, where reading them in place
// would split three of the four loads across two lines.
constexpr size_t kBlockCells = 16;
constexpr size_t kBlockValues = kBlockCells * 4 * 2;

constexpr size_t BlocksBase(int32_t level) {
    size_t base = 0;
    for (int32_t l = 0; l < level; ++l) {
        const size_t k = size_t{2} << l;
        base += k >= kBlockCells ? k / kBlockCells * kBlockValues : 0;
    }
    return base;
}

struct alignas(64) BlockTable {
    int16_t values[BlocksBase(kLevels)];
};

BlockTable MakeBlocks() {
    BlockTable out{};
    for (int32_t level = 0; level < kLevels; ++level) {
        const auto k = static_cast<size_t>(EccCount(level));
        const int16_t *pairs = CoefficientPairs(level);
        int16_t *block = out.values + BlocksBase(level);
        for (size_t i = 0; k >= kBlockCells && i < k; i += kBlockCells)
            for (size_t run = 0; run < 4; ++run)
                for (size_t v = 0; v < 2 * kBlockCells; ++v)
                    *block++ = pairs[static_cast<ptrdiff_t>(2 * i + v + 4 * run) - 12];
    }
    return out;
}

// Made on first use, on the machines that read it.
const int16_t *BlockPairs(int32_t level) {
    static const BlockTable blocks = MakeBlocks();
    return blocks.values + BlocksBase(level);
}

// GCC 12's own 512-bit casts and splits start from an undefined value it
// then warns about wherever they are inlined.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

// The pass's feedback in pairs, (t(2m), t(2m+1)) in every lane of tp[m].
struct FeedbackPairsAvx512 {
    __m512i tp[4];
};

inline FeedbackPairsAvx512 BroadcastFeedbackPairsAvx512(__m128i t) {
    const __m512i all = _mm512_broadcast_i32x4(t);
    return {{_mm512_shuffle_epi32(all, _MM_PERM_AAAA), _mm512_shuffle_epi32(all, _MM_PERM_BBBB),
             _mm512_shuffle_epi32(all, _MM_PERM_CCCC), _mm512_shuffle_epi32(all, _MM_PERM_DDDD)}};
}

// Cells i..i+15 gain f(i-7) t0 + ... + f(i) t7.  Returns the cells as
// stored.
inline __m512i AddPassToSixteenCells(uint32_t *window, const int16_t *blocks, const FeedbackPairsAvx512 &t, size_t i) {
    const int16_t *f = blocks + i / kBlockCells * kBlockValues;
    const __m512i a = _mm512_dpwssd_epi32(_mm512_madd_epi16(_mm512_load_si512(f), t.tp[0]),
                                          _mm512_load_si512(f + 2 * kBlockCells), t.tp[1]);
    const __m512i b = _mm512_dpwssd_epi32(_mm512_madd_epi16(_mm512_load_si512(f + 4 * kBlockCells), t.tp[2]),
                                          _mm512_load_si512(f + 6 * kBlockCells), t.tp[3]);
    __m512i *cell = reinterpret_cast<__m512i *>(window + i);
    const __m512i out = _mm512_add_epi32(_mm512_loadu_si512(cell), _mm512_add_epi32(a, b));
    _mm512_storeu_si512(cell, out);
    return out;
}

// The top sixteen cells, of which the lower eight are the lead cells.
inline EightLanes AddPassToLeadCellsAvx512(uint32_t *window, const int16_t *, const int16_t *blocks, __m128i t,
                                           size_t k) {
    const __m256i cells = _mm512_castsi512_si256(
        AddPassToSixteenCells(window, blocks, BroadcastFeedbackPairsAvx512(t), k - 16));
    return {_mm256_castsi256_si128(cells), _mm256_extracti128_si256(cells, 1)};
}

inline void AddPassToOtherCellsAvx512(uint32_t *window, const int16_t *, const int16_t *blocks, __m128i t, size_t k) {
    const FeedbackPairsAvx512 tp = BroadcastFeedbackPairsAvx512(t);
    for (size_t i = 0; i + 16 < k; i += 16)
        AddPassToSixteenCells(window, blocks, tp, i);
}

size_t EightStepPassesAvx512(const int32_t *data, size_t n, int32_t level, size_t k, uint32_t *buf) {
    return RunEightStepPasses<AddPassToLeadCellsAvx512, AddPassToOtherCellsAvx512, BlockPairs>(data, n, level, k, buf);
}

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

} // namespace

void RemainderAvx512(const int32_t *data, size_t n, int32_t level, int32_t *out, ptrdiff_t step) {
    static constexpr StepKernels kSteps{EightStepPassesAvx512, MultiplyAddQuad256, MultiplyAddPair256};
    VectorRemainder(kSteps, data, n, level, out, step);
}

} // namespace rsvector
