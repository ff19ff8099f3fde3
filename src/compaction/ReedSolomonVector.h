#pragma once

// What the vector kernels of every width share: the tables their register
// steps read, the driver that runs a level's steps over the data, and the
// 128-bit helpers, which each kernel file compiles with its own target
// flags (internal linkage, so that no file's copy stands in for another's).
// x86 builds with vector kernels only.

#include <emmintrin.h>

#include <cstddef>
#include <cstdint>

#include "compaction/ReedSolomonRule.h"

namespace rsvector {

constexpr int32_t kPrime = kRsPrime;
constexpr int32_t kLevels = kRsLevels;
constexpr size_t kMaxCodewordsWithEcc = 928 + 1 + kRsMaxEcc;

constexpr int32_t EccCount(int32_t level) { return 2 << level; }

// The negated coefficients as pairs (f(i-1), f(i)) for every cell i, with
// f(i) = 0 below 0.  Each level's pairs have six zero pairs before them, so
// that the pairs a few cells further down, (f(i-3), f(i-2)) and on to
// (f(i-7), f(i-6)), are the same table read lower.
const int16_t *Pairs(int32_t level);

// t = B c for the four steps of a pass (see ReedSolomonTables.cpp).
struct QuadSolve {
    uint32_t b[4][4];
};
const QuadSolve &QuadSolveOf(int32_t level);

// Eight steps at once, for levels of sixteen cells or more.  The
// pass-to-pass chain stays in vector registers: with c the eight data
// codewords plus the top cells and t = B c, the top cells after a pass are
// the cells before it plus F t, so the next pass's t is B u + H t (mod 929),
// u the data plus the cells before, H = B F.  Only H t waits for the pass
// before; u's cells are made first in the step of the pass before that and
// kept in registers.
constexpr size_t kEight = 8;

struct EightSolve {
    // Columns in pairs for pmaddwd: for l = 2m, 2m + 1, lane j holds
    // (M[j][l], M[j][l + 1]); m = 0..3, eight lanes each.
    int16_t b[64];
    int16_t h[64];
};
const EightSolve &EightSolveOf(int32_t level);

// Units of sixteen cells below the top sixteen (see ReedSolomonTables.cpp),
// made on first use: the AVX-512 kernels never read them.
constexpr size_t kUnit = 16;
constexpr size_t kUnitRow = 8;               // int16 values in a row of four pairs
constexpr size_t kUnitValues = 9 * kUnitRow; // a unit's rows
const int16_t *Units(int32_t level);

// Level 2's powers of x, for DirectRemainder.
constexpr size_t kDirectCodewords = 928;
const int16_t *DirectPairs();

// The register steps of one level of kernels.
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

// The AVX2 pair and quad steps, which the AVX-512 level uses as well.
void MultiplyAddPairAvx2(uint32_t *window, const int16_t *pairs, uint32_t t1, uint32_t t2, size_t k);
void MultiplyAddQuadAvx2(uint32_t *window, const int16_t *low, const int16_t *pairs, uint32_t t1, uint32_t t2,
                         uint32_t t3, uint32_t t4, size_t k);

} // namespace rsvector

namespace {
namespace rsvector_inline {

using namespace rsvector;

// Eight 32-bit lanes.
struct Lanes {
    __m128i lo;
    __m128i hi;
};

// x mod 929 in every lane, for x below 2^31: the quotient is
// x * ceil(2^41 / 929) >> 41, exact in that range; the remainder fits 16
// bits, so the low 16 bits of x - 929 q are all of it.
inline __m128i Mod929(__m128i x) {
    const __m128i m = _mm_set1_epi32(static_cast<int>(2367086390u));
    const __m128i even = _mm_srli_epi64(_mm_mul_epu32(x, m), 41);
    const __m128i odd = _mm_srli_epi64(_mm_mul_epu32(_mm_srli_epi64(x, 32), m), 41);
    const __m128i q = _mm_or_si128(even, _mm_slli_epi64(odd, 32));
    const __m128i r = _mm_sub_epi16(x, _mm_mullo_epi16(q, _mm_set1_epi32(kPrime)));
    return _mm_and_si128(r, _mm_set1_epi32(0xFFFF));
}

// M v for the 8 x 8 matrix in column pairs and v as eight 16-bit values.
inline Lanes Times(const int16_t *columns, __m128i v) {
    const auto column = [columns](size_t m, size_t half) {
        return _mm_loadu_si128(reinterpret_cast<const __m128i *>(columns + 16 * m + 8 * half));
    };
    const __m128i v0 = _mm_shuffle_epi32(v, 0x00);
    const __m128i v1 = _mm_shuffle_epi32(v, 0x55);
    const __m128i v2 = _mm_shuffle_epi32(v, 0xAA);
    const __m128i v3 = _mm_shuffle_epi32(v, 0xFF);
    const auto half = [&](size_t h) {
        const __m128i a = _mm_add_epi32(_mm_madd_epi16(column(0, h), v0), _mm_madd_epi16(column(1, h), v1));
        const __m128i b = _mm_add_epi32(_mm_madd_epi16(column(2, h), v2), _mm_madd_epi16(column(3, h), v3));
        return _mm_add_epi32(a, b);
    };
    return {half(0), half(1)};
}

// Eight cells in memory order as the top-down lanes a pass starts from.
inline Lanes TopDown(Lanes cells) { return {_mm_shuffle_epi32(cells.hi, 0x1B), _mm_shuffle_epi32(cells.lo, 0x1B)}; }

// t for a pass from its eight data codewords, the top cells as they were
// before the pass before, and that pass's t.
inline __m128i SolveEight(const EightSolve &solve, const int32_t *data, Lanes before, __m128i t) {
    const auto *d = reinterpret_cast<const __m128i *>(data);
    const __m128i u = _mm_packs_epi32(Mod929(_mm_add_epi32(_mm_loadu_si128(d), before.lo)),
                                      Mod929(_mm_add_epi32(_mm_loadu_si128(d + 1), before.hi)));
    const Lanes bu = Times(solve.b, u);
    const Lanes ht = Times(solve.h, t);
    return _mm_packs_epi32(Mod929(_mm_add_epi32(bu.lo, ht.lo)), Mod929(_mm_add_epi32(bu.hi, ht.hi)));
}

// Cells i..i+3 gain f(i-7) t0 + f(i-6) t1 + ... + f(i) t7; tp[m] holds
// (t(2m), t(2m+1)) in every lane.  Returns the cells as stored.
inline __m128i EightBlockSse2(uint32_t *window, const int16_t *pairs, const __m128i *tp, size_t i) {
    const auto f = [pairs, i](size_t down) {
        return _mm_loadu_si128(reinterpret_cast<const __m128i *>(pairs + 2 * i - 2 * down));
    };
    const __m128i a = _mm_add_epi32(_mm_madd_epi16(f(6), tp[0]), _mm_madd_epi16(f(4), tp[1]));
    const __m128i b = _mm_add_epi32(_mm_madd_epi16(f(2), tp[2]), _mm_madd_epi16(f(0), tp[3]));
    __m128i *cell = reinterpret_cast<__m128i *>(window + i);
    const __m128i out = _mm_add_epi32(_mm_loadu_si128(cell), _mm_add_epi32(a, b));
    _mm_storeu_si128(cell, out);
    return out;
}

struct TimesPairsSse2 {
    __m128i tp[4];
};

inline TimesPairsSse2 BroadcastPairsSse2(__m128i t) {
    return {{_mm_shuffle_epi32(t, 0x00), _mm_shuffle_epi32(t, 0x55), _mm_shuffle_epi32(t, 0xAA),
             _mm_shuffle_epi32(t, 0xFF)}};
}

// A pass's step in two parts: first cells k-16..k-9, which the next pass
// starts from (k >= 16), so that its t can be worked out while the rest of
// this step runs; then every other cell.
inline Lanes NextCellsSse2(uint32_t *window, const int16_t *pairs, const int16_t *, __m128i t, size_t k) {
    const TimesPairsSse2 tp = BroadcastPairsSse2(t);
    return {EightBlockSse2(window, pairs, tp.tp, k - 16), EightBlockSse2(window, pairs, tp.tp, k - 12)};
}

// The pass's t as the step of a unit multiplies them: for each of P, X and
// Y, v0 in lanes 0-1 and v1 in lanes 2-3, and the Q operands in the order of
// the unit's Q rows.
struct UnitOperands {
    __m128i d[3];
    __m128i q[3];
};

inline UnitOperands MakeUnitOperands(__m128i t) {
    // Pairs as 32-bit lanes: t = ((t0,t1), (t2,t3), (t4,t5), (t6,t7)).
    const __m128i sums = _mm_add_epi16(t, _mm_srli_si128(t, 8));   // v of P: t_lo + t_hi
    const __m128i halves = _mm_add_epi16(t, _mm_srli_si128(t, 4)); // v0 + v1 of X (lane 0), Y (lane 2)
    const auto lane = [](__m128i v, int i) { return _mm_cvtsi128_si32(i == 0 ? v : _mm_srli_si128(v, 8)); };
    const int qp = _mm_cvtsi128_si32(_mm_add_epi16(sums, _mm_srli_si128(sums, 4)));
    const int qx = lane(halves, 0);
    const int qy = lane(halves, 2);
    return {{_mm_shuffle_epi32(sums, 0x50), _mm_shuffle_epi32(t, 0x50), _mm_shuffle_epi32(t, 0xFA)},
            {_mm_set_epi32(qx, qx, qp, qp), _mm_set_epi32(qp, qp, qy, qy), _mm_set_epi32(qy, qy, qx, qx)}};
}

// Cells i..i+15 gain a pass's step from their unit's coefficients.
inline void UnitSse2(uint32_t *window, const int16_t *unit, const UnitOperands &v, size_t i) {
    const auto row = [unit](size_t r) {
        return _mm_loadu_si128(reinterpret_cast<const __m128i *>(unit + kUnitRow * r));
    };
    const auto add = [](__m128i *cell, __m128i gain) {
        _mm_storeu_si128(cell, _mm_add_epi32(_mm_loadu_si128(cell), gain));
    };
    const __m128i q[3] = {_mm_madd_epi16(row(0), v.q[0]), _mm_madd_epi16(row(1), v.q[1]),
                          _mm_madd_epi16(row(2), v.q[2])};
    // Q of product n spread to the four cells of its block.
    const auto spread = [&q](size_t n) {
        return n % 2 == 0 ? _mm_shuffle_epi32(q[n / 2], 0x44) : _mm_shuffle_epi32(q[n / 2], 0xEE);
    };
    for (size_t pair = 0; pair < 2; ++pair) {
        const auto product = [&](size_t n) {
            return _mm_add_epi32(spread(3 * pair + n), _mm_madd_epi16(row(3 + 3 * pair + n), v.d[n]));
        };
        const __m128i p = product(0);
        auto *cell = reinterpret_cast<__m128i *>(window + i + 8 * pair);
        add(cell, _mm_add_epi32(p, product(1)));
        add(cell + 1, _mm_add_epi32(p, product(2)));
    }
}

// Every cell but the block NextCells made: units up to the top sixteen
// cells, then the top eight.
inline void OtherCellsSse2(uint32_t *window, const int16_t *pairs, const int16_t *units, __m128i t, size_t k) {
    const TimesPairsSse2 tp = BroadcastPairsSse2(t);
    const UnitOperands operands = MakeUnitOperands(t);
    for (size_t i = 0; i + 2 * kUnit <= k; i += kUnit, units += kUnitValues)
        UnitSse2(window, units, operands, i);
    EightBlockSse2(window, pairs, tp.tp, k - 8);
    EightBlockSse2(window, pairs, tp.tp, k - 4);
}

// Runs the register over data[0..8m) in passes of eight, the window sliding
// down from buf + n; returns where it ends.  k is at least 16.  Made once for
// each kind of register step, so that the step inlines and the chain's
// values stay in registers.
using NextCells = Lanes (*)(uint32_t *, const int16_t *, const int16_t *, __m128i, size_t);
using StepTable = const int16_t *(*)(int32_t);
using OtherCells = void (*)(uint32_t *, const int16_t *, const int16_t *, __m128i, size_t);

template <NextCells Next, OtherCells Other, StepTable Table>
[[gnu::always_inline]] inline size_t EightStepLoop(const int32_t *data, size_t n, int32_t level, size_t k,
                                                   uint32_t *buf) {
    const EightSolve &solve = EightSolveOf(level);
    const int16_t *pairs = Pairs(level);
    const int16_t *table = Table(level);
    // The first two passes start from cells still zero.
    const Lanes zero{_mm_setzero_si128(), _mm_setzero_si128()};
    size_t p = n;
    if (n < kEight)
        return p;
    __m128i t = SolveEight(solve, data, zero, _mm_setzero_si128());
    // The top cells a pass starts from, before the pass ahead of it: cells
    // k-16..k-9 of the window two passes back, stored first in its step.
    Lanes before = zero;
    for (size_t next = kEight; next <= n; next += kEight) {
        p -= kEight;
        uint32_t *window = buf + p;
        const Lanes later = TopDown(Next(window, pairs, table, t, k));
        const __m128i following = next + kEight <= n ? SolveEight(solve, data + next, before, t) : t;
        Other(window, pairs, table, t, k);
        t = following;
        before = later;
    }
    return p;
}

} // namespace rsvector_inline
} // namespace
