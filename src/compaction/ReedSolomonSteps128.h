#pragma once

// The 128-bit steps that every vector level's file compiles with its own
// target flags: the reduction mod 929, an eight-step pass's feedback, the
// loop of eight-step passes, and the Karatsuba units of the cells below the
// top sixteen.  Internal linkage, so that no file's copy, built for a higher
// level, stands in for another's.

#include <emmintrin.h>

#include <cstddef>
#include <cstdint>

#include "compaction/ReedSolomonTables.h"

namespace {
namespace rssteps128 {

using namespace rsvector;

// Eight 32-bit lanes.
struct EightLanes {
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
inline EightLanes MatrixTimes(const int16_t *columns, __m128i v) {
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
inline EightLanes TopDown(EightLanes cells) {
    return {_mm_shuffle_epi32(cells.hi, 0x1B), _mm_shuffle_epi32(cells.lo, 0x1B)};
}

// t for a pass from its eight data codewords, the top cells as they were
// before the pass before, and that pass's t.
inline __m128i PassFeedback(const EightStepFeedback &feedback, const int32_t *data, EightLanes before, __m128i t) {
    const auto *d = reinterpret_cast<const __m128i *>(data);
    const __m128i u = _mm_packs_epi32(Mod929(_mm_add_epi32(_mm_loadu_si128(d), before.lo)),
                                      Mod929(_mm_add_epi32(_mm_loadu_si128(d + 1), before.hi)));
    const EightLanes bu = MatrixTimes(feedback.b, u);
    const EightLanes ht = MatrixTimes(feedback.h, t);
    return _mm_packs_epi32(Mod929(_mm_add_epi32(bu.lo, ht.lo)), Mod929(_mm_add_epi32(bu.hi, ht.hi)));
}

// A pass's feedback as the step of a unit multiplies it: for each of P, X
// and Y, v0 in lanes 0-1 and v1 in lanes 2-3, and the Q operands in the
// order of the unit's Q rows.
struct KaratsubaOperands {
    __m128i d[3];
    __m128i q[3];
};

inline KaratsubaOperands MakeKaratsubaOperands(__m128i t) {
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
inline void AddPassToUnit(uint32_t *window, const int16_t *unit, const KaratsubaOperands &v, size_t i) {
    const auto row = [unit](size_t r) {
        return _mm_loadu_si128(reinterpret_cast<const __m128i *>(unit + kUnitRowValues * r));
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

// Every unit below the top sixteen cells gains a pass's step.
[[gnu::always_inline]] inline void AddPassToUnits(uint32_t *window, const int16_t *units, __m128i t, size_t k) {
    const KaratsubaOperands operands = MakeKaratsubaOperands(t);
    for (size_t i = 0; i + 2 * kUnitCells <= k; i += kUnitCells, units += kUnitValues)
        AddPassToUnit(window, units, operands, i);
}

// A pass's step in two parts, each level's own: first the lead cells
// k-16..k-9, which the pass after next starts from, returned as stored, so
// that its feedback can be worked out while the rest of this step runs;
// then every other cell.  The table is the level's: units or blocks.
using LeadCellsStep = EightLanes (*)(uint32_t *window, const int16_t *pairs, const int16_t *table, __m128i t, size_t k);
using OtherCellsStep = void (*)(uint32_t *window, const int16_t *pairs, const int16_t *table, __m128i t, size_t k);
using PassTable = const int16_t *(*)(int32_t level);

// Runs the register over data[0..8m) in passes of eight, the window sliding
// down from buf + n; returns where it ends.  k is at least 16.  Made once
// for each level's steps, so that they inline and the chain's values stay in
// registers.
template <LeadCellsStep AddPassToLeadCells, OtherCellsStep AddPassToOtherCells, PassTable Table>
[[gnu::always_inline]] inline size_t RunEightStepPasses(const int32_t *data, size_t n, int32_t level, size_t k,
                                                        uint32_t *buf) {
    const EightStepFeedback &feedback = EightStepFeedbackOf(level);
    const int16_t *pairs = CoefficientPairs(level);
    const int16_t *table = Table(level);
    // The first two passes start from cells still zero.
    const EightLanes zero{_mm_setzero_si128(), _mm_setzero_si128()};
    size_t p = n;
    if (n < kStepsPerPass)
        return p;
    __m128i t = PassFeedback(feedback, data, zero, _mm_setzero_si128());
    // The top cells a pass starts from, before the pass ahead of it: the
    // lead cells of the window two passes back.
    EightLanes before = zero;
    for (size_t next = kStepsPerPass; next <= n; next += kStepsPerPass) {
        p -= kStepsPerPass;
        uint32_t *window = buf + p;
        const EightLanes later = TopDown(AddPassToLeadCells(window, pairs, table, t, k));
        const __m128i following = next + kStepsPerPass <= n ? PassFeedback(feedback, data + next, before, t) : t;
        AddPassToOtherCells(window, pairs, table, t, k);
        t = following;
        before = later;
    }
    return p;
}

} // namespace rssteps128
} // namespace
