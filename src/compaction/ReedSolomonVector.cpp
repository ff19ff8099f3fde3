#include "compaction/ReedSolomonVector.h"

#include <algorithm>
#include <array>
#include <type_traits>
#include <vector>

#include "compaction/ReedSolomonSteps128.h"
#include "compaction/ReedSolomonTables.h"

// The driver every vector level runs: the window, the order of the passes and
// the reductions, with the level's steps.  Level 2's remainder by powers and
// the last reduction are the same 128-bit code at every level, compiled for
// the baseline here.

namespace rsvector {
namespace {

using namespace rssteps128;

// Level 2 for any symbol's data: each codeword's share of the remainder
// from its own power of x, x^(8+e) mod g for the e codewords after it, so
// that no codeword waits for the one before.  The register's eight cells
// for n <= kDirectCodewords codewords below 929: sums of at most 928
// products below 929^2, so below 2^31.
EightLanes DirectRemainder(const int32_t *data, size_t n) {
    __m128i lo = _mm_setzero_si128();
    __m128i hi = _mm_setzero_si128();
    const int16_t *entry = DirectPowerPairs();
    const auto add = [&lo, &hi, &entry](__m128i pair) {
        lo = _mm_add_epi32(lo, _mm_madd_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i *>(entry)), pair));
        hi = _mm_add_epi32(hi, _mm_madd_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i *>(entry + 8)), pair));
        entry += 2 * kDirectCells;
    };
    // From the end, eight codewords (four pairs) at a time.
    size_t end = n;
    for (; end >= 8; end -= 8) {
        const auto *d = reinterpret_cast<const __m128i *>(data + end - 8);
        const __m128i pairs = _mm_packs_epi32(_mm_loadu_si128(d), _mm_loadu_si128(d + 1));
        add(_mm_shuffle_epi32(pairs, 0xFF));
        add(_mm_shuffle_epi32(pairs, 0xAA));
        add(_mm_shuffle_epi32(pairs, 0x55));
        add(_mm_shuffle_epi32(pairs, 0x00));
    }
    const auto pair = [](int32_t first, int32_t second) {
        return _mm_set1_epi32(static_cast<int32_t>(static_cast<uint32_t>(first) | static_cast<uint32_t>(second) << 16));
    };
    for (; end >= 2; end -= 2)
        add(pair(data[end - 2], data[end - 1]));
    if (end == 1)
        add(pair(0, data[0]));
    return {lo, hi};
}

// One step, for the last codeword of an odd count: pairs[2i + 1] is f(i).
void MultiplyAdd(uint32_t *window, const int16_t *pairs, uint32_t t, size_t k) {
    for (size_t i = 0; i < k; ++i)
        window[i] += static_cast<uint32_t>(pairs[2 * i + 1]) * t;
}

// -c mod 929 of cells[j] for j = 0..k-1 into out[j * step]; step is 1, or
// -1 to write them from the last to the first.  Four cells at a time; the
// cells are below 2^31, as Mod929 needs.
void WriteNegated(const uint32_t *cells, size_t k, int32_t *out, ptrdiff_t step) {
    size_t j = 0;
    const __m128i prime = _mm_set1_epi32(kPrime);
    for (; j + 4 <= k; j += 4) {
        const __m128i negated = _mm_sub_epi32(prime,
                                              Mod929(_mm_loadu_si128(reinterpret_cast<const __m128i *>(cells + j))));
        const __m128i c = _mm_andnot_si128(_mm_cmpeq_epi32(negated, prime), negated);
        if (step == 1)
            _mm_storeu_si128(reinterpret_cast<__m128i *>(out + j), c);
        else
            _mm_storeu_si128(reinterpret_cast<__m128i *>(out - j - 3), _mm_shuffle_epi32(c, 0x1B));
    }
    for (; j < k; ++j) {
        const uint32_t c = cells[j] % kPrime;
        out[static_cast<ptrdiff_t>(j) * step] = static_cast<int32_t>(c == 0 ? 0 : kPrime - c);
    }
}

// How far a remainder has come: the register's window starts at buf + p,
// and the data before next are taken.
struct Progress {
    size_t p;
    size_t next;
};

// Passes of four steps while four codewords are left, at levels of four
// cells or more.  Each pass waits for the one before through the sums below.
// Where 64-bit arithmetic is native they are taken from the cells as they are
// (below 2^30, so no sum reaches 2^42), one reduction fewer on that path;
// elsewhere the cells are reduced first, so that 32 bits hold the sums.
Progress FourStepPasses(const StepKernels &steps, const int32_t *data, size_t n, int32_t level, uint32_t *buf,
                        Progress at) {
    const auto k = static_cast<size_t>(EccCount(level));
    const int16_t *pairs = CoefficientPairs(level);
    const int16_t *low = pairs - 4; // (f(i-3), f(i-2))
    const auto &b = FourStepFeedbackOf(level).b;
    using Sum = std::conditional_t<(UINTPTR_MAX > 0xFFFFFFFFu), uint64_t, uint32_t>;
    const auto cell = [](int32_t d, uint32_t c) -> Sum {
        if constexpr (sizeof(Sum) == 8)
            return Sum{static_cast<uint32_t>(d)} + c;
        else
            return (static_cast<uint32_t>(d) + c) % kPrime;
    };
    for (; at.next + 4 <= n; at.next += 4) {
        const uint32_t *top = buf + at.p + k;
        const Sum c0 = cell(data[at.next], top[-1]);
        const Sum c1 = cell(data[at.next + 1], top[-2]);
        const Sum c2 = cell(data[at.next + 2], top[-3]);
        const Sum c3 = cell(data[at.next + 3], top[-4]);
        const auto t1 = static_cast<uint32_t>(sizeof(Sum) == 8 ? c0 % kPrime : c0);
        const auto t2 = static_cast<uint32_t>((b[1][0] * c0 + c1) % kPrime);
        const auto t3 = static_cast<uint32_t>((b[2][0] * c0 + b[2][1] * c1 + c2) % kPrime);
        const auto t4 = static_cast<uint32_t>((b[3][0] * c0 + b[3][1] * c1 + b[3][2] * c2 + c3) % kPrime);
        at.p -= 4;
        steps.multiplyAddQuad(buf + at.p, low, pairs, t1, t2, t3, t4, k);
    }
    return at;
}

// Passes of two steps, then a single step for the last codeword of an odd
// count.
Progress LastSteps(const StepKernels &steps, const int32_t *data, size_t n, int32_t level, uint32_t *buf, Progress at) {
    const auto k = static_cast<size_t>(EccCount(level));
    const int16_t *pairs = CoefficientPairs(level);
    const auto reduce = [](int32_t d, uint32_t cell) { return (static_cast<uint32_t>(d) + cell) % kPrime; };
    const auto f = [pairs](size_t i) { return static_cast<uint32_t>(pairs[2 * i + 1]); };
    for (; at.next + 2 <= n; at.next += 2) {
        const uint32_t t1 = reduce(data[at.next], buf[at.p + k - 1]);
        const uint32_t t2 = reduce(data[at.next + 1], buf[at.p + k - 2] + f(k - 1) * t1);
        at.p -= 2;
        steps.multiplyAddPair(buf + at.p, pairs, t1, t2, k);
    }
    if (at.next < n) {
        const uint32_t t = reduce(data[at.next], buf[at.p + k - 1]);
        --at.p;
        ++at.next;
        MultiplyAdd(buf + at.p, pairs, t, k);
    }
    return at;
}

} // namespace

// c0..c(k-1) of -R(x), as the rule gives them.  The remainder register
// slides down a window of a buffer instead of being shifted; sums are
// reduced only where a value is used.  A register cell collects at most k
// products below 929^2 (plus three more in the top cells of a four-step); in
// a unit's pass it gains below 1.6 * 10^7 instead of 8 * 928^2, which over
// the k / 8 passes of a cell and the last few steps keeps every cell below
// 10^9, under 2^30, so 32 bits never overflow and Mod929 holds.
void VectorRemainder(const StepKernels &steps, const int32_t *data, size_t n, int32_t level, int32_t *out,
                     ptrdiff_t step) {
    const auto k = static_cast<size_t>(EccCount(level));
    if (k == kDirectCells && n <= kDirectCodewords) {
        alignas(16) uint32_t cells[kDirectCells];
        const EightLanes sums = DirectRemainder(data, n);
        _mm_store_si128(reinterpret_cast<__m128i *>(cells), sums.lo);
        _mm_store_si128(reinterpret_cast<__m128i *>(cells + 4), sums.hi);
        WriteNegated(cells, k, out, step);
        return;
    }
    // A symbol's worth of data fits the buffer on the stack.
    std::array<uint32_t, kMaxCodewordsWithEcc> local;
    std::vector<uint32_t> large;
    uint32_t *buf = local.data();
    if (n + k > local.size()) {
        large.resize(n + k);
        buf = large.data();
    }
    std::fill(buf, buf + n + k, 0u);
    Progress at{n, 0};
    if (k >= kEightStepMinCells) {
        at.p = steps.eightStepPasses(data, n, level, k, buf);
        at.next = n - at.p;
    }
    if (k >= 4)
        at = FourStepPasses(steps, data, n, level, buf, at);
    at = LastSteps(steps, data, n, level, buf, at);
    WriteNegated(buf + at.p, k, out, step);
}

} // namespace rsvector
