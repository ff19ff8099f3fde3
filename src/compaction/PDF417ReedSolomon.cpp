#include "compaction/PDF417ReedSolomon.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <array>
#include <vector>
#include <stdexcept>

#if defined(__SSE2__) || defined(_M_X64) || (defined(_M_IX86_FP) && _M_IX86_FP >= 2)
#include <emmintrin.h>
#define PDF417_RS_SSE2 1
#else
#define PDF417_RS_SSE2 0
#endif

// Eight cells at a time where the processor has AVX2, sixteen with AVX-512,
// chosen when the library is loaded.
#include "common/CpuFeatures.h"
#if PDF417_RS_SSE2 && PDF417_WIDE_VECTORS
#include <immintrin.h>
#define PDF417_RS_AVX2 1
#else
#define PDF417_RS_AVX2 0
#endif

namespace {

constexpr int32_t kPrime = 929;
constexpr int32_t kLevels = 9;
constexpr int32_t kMaxEcc = 512;
constexpr int32_t kTotal = 2 * kMaxEcc - 2; // 2 + 4 + ... + 512
constexpr size_t kMaxCodewordsWithEcc = 928 + 1 + kMaxEcc;

constexpr int32_t Offset(int32_t level) { return (2 << level) - 2; }

// Coefficients of (x - 3)(x - 3^2)...(x - 3^k) mod 929, lowest power first,
// without the leading 1, for every level back to back.  Computed once when the
// library is loaded.
std::array<int32_t, kTotal> MakeCoefficients() {
    std::array<int32_t, kTotal> out{};
    for (int32_t level = 0; level < kLevels; ++level) {
        const int32_t k = 2 << level;
        std::array<int32_t, kMaxEcc + 1> g{};
        g[0] = 1;
        int32_t root = 1;
        for (int32_t i = 1; i <= k; ++i) {
            root = root * 3 % kPrime;
            // g(x) *= (x - root); g currently has degree i - 1.
            for (int32_t j = i; j >= 1; --j)
                g[j] = (g[j - 1] + (kPrime - root) * g[j] % kPrime) % kPrime;
            g[0] = (kPrime - root) * g[0] % kPrime;
        }
        for (int32_t j = 0; j < k; ++j)
            out[Offset(level) + j] = g[j];
    }
    return out;
}

const std::array<int32_t, kTotal> kCoefficients = MakeCoefficients();

// Every level's table as an array of its own, and the empty one for any other
// level: constant once the library is loaded, shared by every encode.
std::array<Codewords, kLevels + 1> MakeTables() {
    std::array<Codewords, kLevels + 1> tables;
    for (int32_t level = 0; level < kLevels; ++level) {
        const int32_t *first = kCoefficients.data() + Offset(level);
        tables[static_cast<size_t>(level)].assign(first, first + EccCodewordCount(level));
    }
    return tables;
}

const std::array<Codewords, kLevels + 1> kTables = MakeTables();

// The register steps below read the negated coefficients as pairs
// (f(i-1), f(i)) for every cell i, with f(i) = 0 below 0; made once per
// level.  Each level's pairs have six zero pairs before them, so that the
// pairs a few cells further down, (f(i-3), f(i-2)) and on to (f(i-7),
// f(i-6)), are the same table read lower.
constexpr size_t kPad = 6;

constexpr size_t PairsBase(int32_t level) {
    return 2 * (static_cast<size_t>(Offset(level)) + kPad * static_cast<size_t>(level + 1));
}

std::array<int16_t, PairsBase(kLevels)> MakePairs() {
    std::array<int16_t, PairsBase(kLevels)> pairs{};
    for (int32_t level = 0; level < kLevels; ++level) {
        int16_t *out = pairs.data() + PairsBase(level);
        int16_t previous = 0;
        for (int32_t j = 0; j < EccCodewordCount(level); ++j) {
            const int32_t a = kCoefficients[static_cast<size_t>(Offset(level) + j)];
            const auto f = static_cast<int16_t>((kPrime - a % kPrime) % kPrime);
            out[2 * j] = previous;
            out[2 * j + 1] = f;
            previous = f;
        }
    }
    return pairs;
}

const std::array<int16_t, PairsBase(kLevels)> kPairs = MakePairs();

const int16_t *Pairs(int32_t level) { return kPairs.data() + PairsBase(level); }

// The N t values of an N-step pass depend on each other: t_j = c_j + sum
// over l < j of f(k - j + l) t_l, with c_j the data codeword plus the
// register cell that becomes the top.  Solved once per level, t = B c with B
// unit lower triangular, so that they come from c independently instead of
// each waiting for the one before.  k is at least N.
template <size_t N> using StepSolve = std::array<std::array<uint32_t, N>, N>;

template <size_t N> StepSolve<N> SolveSteps(int32_t level) {
    const auto k = static_cast<size_t>(EccCodewordCount(level));
    const int16_t *pairs = Pairs(level);
    const auto f = [pairs](size_t i) { return static_cast<uint32_t>(pairs[2 * i + 1]); };
    StepSolve<N> b{};
    for (size_t l = 0; l < N; ++l) {
        std::array<uint32_t, N> t{};
        for (size_t j = 0; j < N; ++j) {
            uint32_t v = j == l ? 1 : 0;
            for (size_t i = 0; i < j; ++i)
                v += f(k - j + i) * t[i];
            t[j] = v % kPrime;
        }
        for (size_t j = 0; j < N; ++j)
            b[j][l] = t[j];
    }
    return b;
}

using QuadSolve = StepSolve<4>;

std::array<QuadSolve, kLevels> MakeQuadSolves() {
    std::array<QuadSolve, kLevels> out{};
    for (int32_t level = 1; level < kLevels; ++level)
        out[static_cast<size_t>(level)] = SolveSteps<4>(level);
    return out;
}

const std::array<QuadSolve, kLevels> kQuadSolves = MakeQuadSolves();

// Two steps of the register at once.  With the window moved down by two,
// cell i gains f(i-1) t1 + f(i) t2: a two-term dot product of 16-bit values
// (pmaddwd), eight cells at a time where the processor has AVX2, else four.
#if PDF417_RS_AVX2
__attribute__((target("avx2"))) void MultiplyAddPairAvx2(uint32_t *window, const int16_t *pairs, uint32_t t1,
                                                         uint32_t t2, size_t k) {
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

__attribute__((target("avx2"))) inline void QuadBlockAvx2(uint32_t *window, const int16_t *low,
                                                            const int16_t *pairs, __m256i ta, __m256i tb) {
    const __m256i fa = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(low));
    const __m256i fb = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(pairs));
    __m256i *cell = reinterpret_cast<__m256i *>(window);
    const __m256i sum = _mm256_add_epi32(_mm256_madd_epi16(fa, ta), _mm256_madd_epi16(fb, tb));
    _mm256_storeu_si256(cell, _mm256_add_epi32(_mm256_loadu_si256(cell), sum));
}

// Four steps: cell i gains f(i-3) t1 + f(i-2) t2 + f(i-1) t3 + f(i) t4, one
// load and store of each cell for four steps; two blocks of eight cells a
// turn, since the larger levels are long runs of them.
__attribute__((target("avx2"))) void MultiplyAddQuadAvx2(uint32_t *window, const int16_t *low, const int16_t *pairs,
                                                         uint32_t t1, uint32_t t2, uint32_t t3, uint32_t t4,
                                                         size_t k) {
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
#endif

void MultiplyAddPair(uint32_t *window, const int16_t *pairs, uint32_t t1, uint32_t t2, size_t k) {
#if PDF417_RS_AVX2
    if (kCpu.avx2) {
        MultiplyAddPairAvx2(window, pairs, t1, t2, k);
        return;
    }
#endif
    size_t i = 0;
#if PDF417_RS_SSE2
    const __m128i t = _mm_set1_epi32(static_cast<int>(t1 | (t2 << 16)));
    for (; i + 4 <= k; i += 4) {
        const __m128i f = _mm_loadu_si128(reinterpret_cast<const __m128i *>(pairs + 2 * i));
        __m128i *cell = reinterpret_cast<__m128i *>(window + i);
        _mm_storeu_si128(cell, _mm_add_epi32(_mm_loadu_si128(cell), _mm_madd_epi16(f, t)));
    }
#endif
    for (; i < k; ++i)
        window[i] += static_cast<uint32_t>(pairs[2 * i]) * t1 + static_cast<uint32_t>(pairs[2 * i + 1]) * t2;
}

void MultiplyAddQuad(uint32_t *window, const int16_t *low, const int16_t *pairs, uint32_t t1, uint32_t t2,
                     uint32_t t3, uint32_t t4, size_t k) {
#if PDF417_RS_AVX2
    if (kCpu.avx2) {
        MultiplyAddQuadAvx2(window, low, pairs, t1, t2, t3, t4, k);
        return;
    }
#endif
    size_t i = 0;
#if PDF417_RS_SSE2
    const __m128i ta = _mm_set1_epi32(static_cast<int>(t1 | (t2 << 16)));
    const __m128i tb = _mm_set1_epi32(static_cast<int>(t3 | (t4 << 16)));
    for (; i + 4 <= k; i += 4) {
        const __m128i fa = _mm_loadu_si128(reinterpret_cast<const __m128i *>(low + 2 * i));
        const __m128i fb = _mm_loadu_si128(reinterpret_cast<const __m128i *>(pairs + 2 * i));
        __m128i *cell = reinterpret_cast<__m128i *>(window + i);
        const __m128i sum = _mm_add_epi32(_mm_madd_epi16(fa, ta), _mm_madd_epi16(fb, tb));
        _mm_storeu_si128(cell, _mm_add_epi32(_mm_loadu_si128(cell), sum));
    }
#endif
    for (; i < k; ++i)
        window[i] += static_cast<uint32_t>(low[2 * i]) * t1 + static_cast<uint32_t>(low[2 * i + 1]) * t2 +
                     static_cast<uint32_t>(pairs[2 * i]) * t3 + static_cast<uint32_t>(pairs[2 * i + 1]) * t4;
}

#if PDF417_RS_SSE2
// Eight steps at once, for levels of eight cells or more.  The pass-to-pass
// chain stays in vector registers: with c the eight data codewords plus the
// top cells and t = B c, the top cells after a pass are the cells before it
// plus F t, so the next pass's t is B u + H t (mod 929), u the data plus the
// cells before, H = B F.  Only H t waits for the pass before; u's cells are
// made first in the step of the pass before that and kept in registers.
constexpr size_t kEight = 8;

struct EightSolve {
    // Columns in pairs for pmaddwd: for l = 2m, 2m + 1, lane j holds
    // (M[j][l], M[j][l + 1]); m = 0..3, eight lanes each.
    std::array<int16_t, 64> b;
    std::array<int16_t, 64> h;
    std::array<int16_t, 64> h2; // H H, two passes of a register of eight cells
};

std::array<EightSolve, kLevels> MakeEightSolves() {
    std::array<EightSolve, kLevels> out{};
    for (int32_t level = 0; level < kLevels; ++level) {
        const int32_t k = EccCodewordCount(level);
        if (k < static_cast<int32_t>(kEight))
            continue;
        const int16_t *pairs = Pairs(level);
        const auto f = [pairs](int32_t i) { return i < 0 ? 0u : static_cast<uint32_t>(pairs[2 * i + 1]); };
        const StepSolve<kEight> b = SolveSteps<kEight>(level);
        // Top cell k-1-j gains f(k-8-j+l) t_l in a pass.
        StepSolve<kEight> h{};
        for (size_t j = 0; j < kEight; ++j)
            for (size_t m = 0; m < kEight; ++m) {
                uint64_t v = 0;
                for (size_t l = 0; l < kEight; ++l)
                    v += uint64_t{b[j][l]} * f(k - 8 - static_cast<int32_t>(l) + static_cast<int32_t>(m));
                h[j][m] = static_cast<uint32_t>(v % kPrime);
            }
        StepSolve<kEight> h2{};
        for (size_t j = 0; j < kEight; ++j)
            for (size_t m = 0; m < kEight; ++m) {
                uint64_t v = 0;
                for (size_t l = 0; l < kEight; ++l)
                    v += uint64_t{h[j][l]} * h[l][m];
                h2[j][m] = static_cast<uint32_t>(v % kPrime);
            }
        EightSolve &e = out[static_cast<size_t>(level)];
        for (size_t m = 0; m < 4; ++m)
            for (size_t j = 0; j < kEight; ++j) {
                e.h2[16 * m + 2 * j] = static_cast<int16_t>(h2[j][2 * m]);
                e.h2[16 * m + 2 * j + 1] = static_cast<int16_t>(h2[j][2 * m + 1]);
                e.b[16 * m + 2 * j] = static_cast<int16_t>(b[j][2 * m]);
                e.b[16 * m + 2 * j + 1] = static_cast<int16_t>(b[j][2 * m + 1]);
                e.h[16 * m + 2 * j] = static_cast<int16_t>(h[j][2 * m]);
                e.h[16 * m + 2 * j + 1] = static_cast<int16_t>(h[j][2 * m + 1]);
            }
    }
    return out;
}

const std::array<EightSolve, kLevels> kEightSolves = MakeEightSolves();

// Below the top sixteen cells, a pass's step runs on units of sixteen cells
// with 9 multiplies of pairs where the plain step takes 16.  Cell c gains
// h(c + s) t_s (s = 0..7): a Hankel product, which splits in halves as
// Karatsuba's product does.  For a pair of four-cell blocks, with a, b, c
// the 4 x 4 coefficient blocks and t_lo, t_hi the first and last four t,
// block A gains a t_lo + b t_hi and block B gains b t_lo + c t_hi: that is
// P + X and P + Y with P = b (t_lo + t_hi), X = (a - b) t_lo and
// Y = (c - b) t_hi, three 4 x 4 products instead of four.  Each of those,
// R_j = sum phi(j + s) v_s, splits once more into three 2 x 2 products: with
// v0, v1 the halves of v, cells 0-1 gain Q + (phi_0 - phi_1) v0 and cells
// 2-3 gain Q + (phi_2 - phi_1) v1, Q = phi_1 (v0 + v1), phi_m(x) =
// phi(2m + x).  Differences are taken mod 929, so every product stays
// non-negative; a cell gains at most 2 * 928 * 3712 + 2 * 928 * 1856 for P
// and 2 * 928 * 1856 + 2 * 928^2 for X or Y, below 1.6 * 10^7, in a pass.
//
// A unit's coefficients, in pairs for pmaddwd, are nine rows of four lanes:
// the Q of both pairs' products, two to a row, lanes 0-1 and 2-3 (P, X of
// the first pair; Y of the first, P of the second; X, Y of the second),
// then for each pair the differences of P, X and Y, cells 0-1 from v0 and
// cells 2-3 from v1.
constexpr size_t kUnit = 16;
constexpr size_t kUnitRow = 8;               // int16 values in a row of four pairs
constexpr size_t kUnitValues = 9 * kUnitRow; // a unit's rows

constexpr size_t UnitsBase(int32_t level) {
    size_t base = 0;
    for (int32_t l = 0; l < level; ++l) {
        const size_t k = size_t{2} << l;
        base += k > kUnit ? (k - kUnit) / kUnit * kUnitValues : 0;
    }
    return base;
}

std::array<int16_t, UnitsBase(kLevels)> MakeUnits() {
    std::array<int16_t, UnitsBase(kLevels)> out{};
    const auto minus = [](int32_t x, int32_t y) { return (x - y + kPrime) % kPrime; };
    for (int32_t level = 0; level < kLevels; ++level) {
        const int32_t k = EccCodewordCount(level);
        const int16_t *pairs = Pairs(level);
        // Cell c gains h(c + s) t_s in a pass.
        const auto h = [pairs, k](int32_t x) {
            const int32_t i = x - 7;
            return i < 0 || i >= k ? 0 : static_cast<int32_t>(pairs[2 * i + 1]);
        };
        // phi(x) of the three 4 x 4 products of the pair from cell first.
        enum Product { kP, kX, kY };
        const auto phi = [&h, &minus](Product product, int32_t first, int32_t x) {
            switch (product) {
            case kP:
                return h(first + 4 + x);
            case kX:
                return minus(h(first + x), h(first + 4 + x));
            default:
                return minus(h(first + 8 + x), h(first + 4 + x));
            }
        };
        int16_t *unit = out.data() + UnitsBase(level);
        const auto put = [](int16_t *row, int32_t lane, int32_t a, int32_t b) {
            row[2 * lane] = static_cast<int16_t>(a);
            row[2 * lane + 1] = static_cast<int16_t>(b);
        };
        for (int32_t first = 0; first + static_cast<int32_t>(kUnit) <= k - static_cast<int32_t>(kUnit);
             first += static_cast<int32_t>(kUnit), unit += kUnitValues) {
            // The Q rows: six products, two to a row, in the order the step reads them.
            const struct {
                int32_t pair;
                Product product;
            } qs[6] = {{0, kP}, {0, kX}, {0, kY}, {1, kP}, {1, kX}, {1, kY}};
            for (int32_t q = 0; q < 6; ++q) {
                int16_t *row = unit + kUnitRow * static_cast<size_t>(q / 2);
                const int32_t pairFirst = first + 8 * qs[q].pair;
                for (int32_t j = 0; j < 2; ++j)
                    put(row, 2 * (q % 2) + j, phi(qs[q].product, pairFirst, 2 + j),
                        phi(qs[q].product, pairFirst, 3 + j));
            }
            for (int32_t q = 0; q < 6; ++q) {
                int16_t *row = unit + kUnitRow * static_cast<size_t>(3 + q);
                const auto product = qs[q].product;
                const int32_t pairFirst = first + 8 * qs[q].pair;
                const auto f = [&phi, product, pairFirst](int32_t x) { return phi(product, pairFirst, x); };
                for (int32_t j = 0; j < 2; ++j) {
                    put(row, j, minus(f(j), f(2 + j)), minus(f(j + 1), f(3 + j)));
                    put(row, 2 + j, minus(f(4 + j), f(2 + j)), minus(f(5 + j), f(3 + j)));
                }
            }
        }
    }
    return out;
}

const std::array<int16_t, UnitsBase(kLevels)> kUnits = MakeUnits();

const int16_t *Units(int32_t level) { return kUnits.data() + UnitsBase(level); }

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
inline Lanes Times(const std::array<int16_t, 64> &columns, __m128i v) {
    const auto column = [&columns](size_t m, size_t half) {
        return _mm_loadu_si128(reinterpret_cast<const __m128i *>(columns.data() + 16 * m + 8 * half));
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
    const __m128i sums = _mm_add_epi16(t, _mm_srli_si128(t, 8)); // v of P: t_lo + t_hi
    const __m128i halves = _mm_add_epi16(t, _mm_srli_si128(t, 4)); // v0 + v1 of X (lane 0), Y (lane 2)
    const auto lane = [](__m128i v, int i) {
        return _mm_cvtsi128_si32(i == 0 ? v : _mm_srli_si128(v, 8));
    };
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

#if PDF417_RS_AVX2
__attribute__((target("avx2"))) inline __m256i EightBlockAvx2(uint32_t *window, const int16_t *pairs,
                                                                const __m256i *tp, size_t i) {
    // No lambda here: it would not share the function's target.
    const int16_t *f = pairs + 2 * i;
    const __m256i a =
        _mm256_add_epi32(_mm256_madd_epi16(_mm256_loadu_si256(reinterpret_cast<const __m256i *>(f - 12)), tp[0]),
                         _mm256_madd_epi16(_mm256_loadu_si256(reinterpret_cast<const __m256i *>(f - 8)), tp[1]));
    const __m256i b =
        _mm256_add_epi32(_mm256_madd_epi16(_mm256_loadu_si256(reinterpret_cast<const __m256i *>(f - 4)), tp[2]),
                         _mm256_madd_epi16(_mm256_loadu_si256(reinterpret_cast<const __m256i *>(f)), tp[3]));
    __m256i *cell = reinterpret_cast<__m256i *>(window + i);
    const __m256i out = _mm256_add_epi32(_mm256_loadu_si256(cell), _mm256_add_epi32(a, b));
    _mm256_storeu_si256(cell, out);
    return out;
}

struct TimesPairsAvx2 {
    __m256i tp[4];
};

__attribute__((target("avx2"))) inline TimesPairsAvx2 BroadcastPairsAvx2(__m128i t) {
    const __m256i both = _mm256_broadcastsi128_si256(t);
    return {{_mm256_shuffle_epi32(both, 0x00), _mm256_shuffle_epi32(both, 0x55), _mm256_shuffle_epi32(both, 0xAA),
             _mm256_shuffle_epi32(both, 0xFF)}};
}

__attribute__((target("avx2"))) inline Lanes NextCellsAvx2(uint32_t *window, const int16_t *pairs,
                                                            const int16_t *, __m128i t, size_t k) {
    const TimesPairsAvx2 tp = BroadcastPairsAvx2(t);
    const __m256i cells = EightBlockAvx2(window, pairs, tp.tp, k - 16);
    return {_mm256_castsi256_si128(cells), _mm256_extracti128_si256(cells, 1)};
}

// Where the processor multiplies 512 bits at once: sixteen cells a block
// and no units, whose shuffles would cost more than the multiplies they
// save.  Cell i gains f(i-7) t0 + ... + f(i) t7.  The four runs of pairs a
// block reads, (f(i-7), f(i-6)) on to (f(i-1), f(i)), lie one after the
// other for each block, on whole cache lines, where reading them in place
// would split three of the four loads across two lines.
constexpr size_t kBlock = 16;
constexpr size_t kBlockValues = 4 * 2 * kBlock;

constexpr size_t BlocksBase(int32_t level) {
    size_t base = 0;
    for (int32_t l = 0; l < level; ++l) {
        const size_t k = size_t{2} << l;
        base += k >= kBlock ? k / kBlock * kBlockValues : 0;
    }
    return base;
}

struct alignas(64) BlockTable {
    std::array<int16_t, BlocksBase(kLevels)> values;
};

BlockTable MakeBlocks() {
    BlockTable out{};
    for (int32_t level = 0; level < kLevels; ++level) {
        const auto k = static_cast<size_t>(EccCodewordCount(level));
        const int16_t *pairs = Pairs(level);
        int16_t *block = out.values.data() + BlocksBase(level);
        for (size_t i = 0; k >= kBlock && i < k; i += kBlock)
            for (size_t run = 0; run < 4; ++run)
                for (size_t v = 0; v < 2 * kBlock; ++v)
                    *block++ = pairs[static_cast<ptrdiff_t>(2 * i + v + 4 * run) - 12];
    }
    return out;
}

const BlockTable kBlocks = MakeBlocks();

const int16_t *Blocks(int32_t level) { return kBlocks.values.data() + BlocksBase(level); }

#define PDF417_RS_AVX512 __attribute__((target("avx512f,avx512bw,avx512vnni")))
// GCC 12's own 512-bit casts and splits start from an undefined value it
// then warns about wherever they are inlined.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

PDF417_RS_AVX512 inline __m512i SixteenBlockAvx512(uint32_t *window, const int16_t *blocks, const __m512i *tp,
                                                   size_t i) {
    // No lambdas: they would not share the function's target.
    const int16_t *f = blocks + i / kBlock * kBlockValues;
    const __m512i a = _mm512_dpwssd_epi32(_mm512_madd_epi16(_mm512_load_si512(f), tp[0]),
                                          _mm512_load_si512(f + 2 * kBlock), tp[1]);
    const __m512i b = _mm512_dpwssd_epi32(_mm512_madd_epi16(_mm512_load_si512(f + 4 * kBlock), tp[2]),
                                          _mm512_load_si512(f + 6 * kBlock), tp[3]);
    __m512i *cell = reinterpret_cast<__m512i *>(window + i);
    const __m512i out = _mm512_add_epi32(_mm512_loadu_si512(cell), _mm512_add_epi32(a, b));
    _mm512_storeu_si512(cell, out);
    return out;
}

struct TimesPairsAvx512 {
    __m512i tp[4];
};

PDF417_RS_AVX512 inline TimesPairsAvx512 BroadcastPairsAvx512(__m128i t) {
    const __m512i all = _mm512_broadcast_i32x4(t);
    return {{_mm512_shuffle_epi32(all, _MM_PERM_AAAA), _mm512_shuffle_epi32(all, _MM_PERM_BBBB),
             _mm512_shuffle_epi32(all, _MM_PERM_CCCC), _mm512_shuffle_epi32(all, _MM_PERM_DDDD)}};
}

// The top sixteen cells, of which the lower eight start the pass after next.
PDF417_RS_AVX512 inline Lanes NextCellsAvx512(uint32_t *window, const int16_t *, const int16_t *blocks, __m128i t,
                                              size_t k) {
    const TimesPairsAvx512 tp = BroadcastPairsAvx512(t);
    const __m256i cells = _mm512_castsi512_si256(SixteenBlockAvx512(window, blocks, tp.tp, k - 16));
    return {_mm256_castsi256_si128(cells), _mm256_extracti128_si256(cells, 1)};
}

PDF417_RS_AVX512 inline void OtherCellsAvx512(uint32_t *window, const int16_t *, const int16_t *blocks, __m128i t,
                                              size_t k) {
    const TimesPairsAvx512 tp = BroadcastPairsAvx512(t);
    for (size_t i = 0; i + 16 < k; i += 16)
        SixteenBlockAvx512(window, blocks, tp.tp, i);
}

__attribute__((target("avx2"))) inline void OtherCellsAvx2(uint32_t *window, const int16_t *pairs,
                                                            const int16_t *units, __m128i t, size_t k) {
    const TimesPairsAvx2 tp = BroadcastPairsAvx2(t);
    // The SSE2 units: 256-bit ones would move their middle blocks' sums
    // across halves, which costs what they save where 256-bit operations are
    // split in two.
    const UnitOperands operands = MakeUnitOperands(t);
    for (size_t i = 0; i + 2 * kUnit <= k; i += kUnit, units += kUnitValues)
        UnitSse2(window, units, operands, i);
    EightBlockAvx2(window, pairs, tp.tp, k - 8);
}
#endif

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
    const EightSolve &solve = kEightSolves[static_cast<size_t>(level)];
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

size_t EightStepPassesSse2(const int32_t *data, size_t n, int32_t level, size_t k, uint32_t *buf) {
    return EightStepLoop<NextCellsSse2, OtherCellsSse2, Units>(data, n, level, k, buf);
}

#if PDF417_RS_AVX2
__attribute__((target("avx2"))) size_t EightStepPassesAvx2(const int32_t *data, size_t n, int32_t level, size_t k,
                                                           uint32_t *buf) {
    return EightStepLoop<NextCellsAvx2, OtherCellsAvx2, Units>(data, n, level, k, buf);
}

PDF417_RS_AVX512 size_t EightStepPassesAvx512(const int32_t *data, size_t n, int32_t level, size_t k,
                                               uint32_t *buf) {
    return EightStepLoop<NextCellsAvx512, OtherCellsAvx512, Blocks>(data, n, level, k, buf);
}
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
#endif

// Eight 16-bit values from two halves of 32-bit sums, each reduced mod 929.
inline __m128i Reduced(Lanes sums) { return _mm_packs_epi32(Mod929(sums.lo), Mod929(sums.hi)); }

inline Lanes Plus(Lanes a, Lanes b) { return {_mm_add_epi32(a.lo, b.lo), _mm_add_epi32(a.hi, b.hi)}; }

// A register of eight cells is all replaced in every pass, so a pass's t
// comes from the data and the t before alone, t' = B u' + H t, and the
// cells in between are never read.  The chain takes two passes a step,
// t'' = H^2 t + (H B u' + B u''), the bracket worked out beside it from the
// data; only the last pass is swept into the register.  The data are
// codewords below 929, so they are u as they are; every sum stays below
// 3 * 8 * 928^2.
size_t EightCellPasses(const int32_t *data, size_t n, int32_t level, uint32_t *buf) {
    const EightSolve &solve = kEightSolves[static_cast<size_t>(level)];
    const size_t passes = n / kEight;
    if (passes == 0)
        return n;
    const auto u = [data](size_t pass) {
        const auto *d = reinterpret_cast<const __m128i *>(data + kEight * pass);
        return _mm_packs_epi32(_mm_loadu_si128(d), _mm_loadu_si128(d + 1));
    };
    __m128i t = Reduced(Times(solve.b, u(0)));
    size_t pass = 0;
    for (; pass + 2 < passes; pass += 2) {
        const __m128i between = Reduced(Times(solve.b, u(pass + 1)));
        const Lanes ahead = Plus(Times(solve.h, between), Times(solve.b, u(pass + 2)));
        t = Reduced(Plus(Times(solve.h2, t), ahead));
    }
    if (pass + 1 < passes)
        t = Reduced(Plus(Times(solve.h, t), Times(solve.b, u(pass + 1))));
    const size_t p = n - kEight * passes;
    const TimesPairsSse2 tp = BroadcastPairsSse2(t);
    EightBlockSse2(buf + p, Pairs(level), tp.tp, 0);
    EightBlockSse2(buf + p, Pairs(level), tp.tp, 4);
    return p;
}

// Level 2 for any symbol's data: each codeword's share of the remainder
// from its own power of x, x^(8+e) mod g for the e codewords after it, so
// that no codeword waits for the one before.  The powers are read in
// pairs for pmaddwd, entry m holding (x^(8+2m+1), x^(8+2m)) mod g for
// each of the eight cells: the two codewords of a pair lie in that order
// in memory, the later one closer to the end.
constexpr size_t kDirectCodewords = 928;

std::array<int16_t, kDirectCodewords * kEight> MakeDirectPairs() {
    constexpr int32_t kLevel = 2;
    const int32_t *g = kCoefficients.data() + Offset(kLevel);
    std::array<int32_t, kEight> power{}; // x^8 mod g: -g without its leading 1
    for (size_t l = 0; l < kEight; ++l)
        power[l] = (kPrime - g[l]) % kPrime;
    std::array<int16_t, kDirectCodewords * kEight> out{};
    for (size_t e = 0; e < kDirectCodewords; ++e) {
        for (size_t l = 0; l < kEight; ++l)
            out[16 * (e / 2) + 2 * l + (e % 2 == 0 ? 1 : 0)] = static_cast<int16_t>(power[l]);
        // Times x: the top coefficient comes back as -g.
        const int32_t top = power[kEight - 1];
        for (size_t l = kEight - 1; l >= 1; --l)
            power[l] = (power[l - 1] + (kPrime - g[l]) * top) % kPrime;
        power[0] = (kPrime - g[0]) * top % kPrime;
    }
    return out;
}

const std::array<int16_t, kDirectCodewords * kEight> kDirectPairs = MakeDirectPairs();

// The register's eight cells for n <= kDirectCodewords codewords below 929:
// sums of at most 928 products below 929^2, so below 2^31.
Lanes DirectRemainder(const int32_t *data, size_t n) {
    __m128i lo = _mm_setzero_si128();
    __m128i hi = _mm_setzero_si128();
    const int16_t *entry = kDirectPairs.data();
    const auto add = [&lo, &hi, &entry](__m128i pair) {
        lo = _mm_add_epi32(lo, _mm_madd_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i *>(entry)), pair));
        hi = _mm_add_epi32(hi, _mm_madd_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i *>(entry + 8)), pair));
        entry += 2 * kEight;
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

size_t EightStepPasses(const int32_t *data, size_t n, int32_t level, size_t k, uint32_t *buf) {
    if (k == kEight)
        return EightCellPasses(data, n, level, buf);
#if PDF417_RS_AVX2
    if (kCpu.avx512vnni && k >= 16)
        return EightStepPassesAvx512(data, n, level, k, buf);
    if (kCpu.avx2)
        return EightStepPassesAvx2(data, n, level, k, buf);
#endif
    return EightStepPassesSse2(data, n, level, k, buf);
}
#endif

// One step, for the last codeword of an odd count: pairs[2i + 1] is f(i).
void MultiplyAdd(uint32_t *window, const int16_t *pairs, uint32_t t, size_t k) {
    for (size_t i = 0; i < k; ++i)
        window[i] += static_cast<uint32_t>(pairs[2 * i + 1]) * t;
}

} // namespace

int32_t EccCodewordCount(int32_t level) { return 2 << level; }

const Codewords &PDF417ReedSolomon::GetCoefficients(int32_t level) const {
    return kTables[level >= 0 && level < kLevels ? static_cast<size_t>(level) : kLevels];
}

namespace {

// -c mod 929 of cells[j] for j = 0..k-1 into out[j * step]; step is 1, or
// -1 to write them from the last to the first.
void WriteNegated(const uint32_t *cells, size_t k, int32_t *out, ptrdiff_t step) {
    size_t j = 0;
#if PDF417_RS_SSE2
    // Four cells at a time; the cells are below 2^31, as Mod929 needs.
    const __m128i prime = _mm_set1_epi32(kPrime);
    for (; j + 4 <= k; j += 4) {
        const __m128i negated =
            _mm_sub_epi32(prime, Mod929(_mm_loadu_si128(reinterpret_cast<const __m128i *>(cells + j))));
        const __m128i c = _mm_andnot_si128(_mm_cmpeq_epi32(negated, prime), negated);
        if (step == 1)
            _mm_storeu_si128(reinterpret_cast<__m128i *>(out + j), c);
        else
            _mm_storeu_si128(reinterpret_cast<__m128i *>(out - j - 3), _mm_shuffle_epi32(c, 0x1B));
    }
#endif
    for (; j < k; ++j) {
        const uint32_t c = cells[j] % kPrime;
        out[static_cast<ptrdiff_t>(j) * step] = static_cast<int32_t>(c == 0 ? 0 : kPrime - c);
    }
}

// c0..c(k-1) of -R(x) for the n codewords at data, into out[j * step] for
// j = 0..k-1; step is 1, or -1 to write them from the last to the first.
void Remainder(const int32_t *data, size_t n, int32_t level, size_t k, int32_t *out, ptrdiff_t step) {
    const int16_t *pairs = Pairs(level);
    const int16_t *low = pairs - 4; // (f(i-3), f(i-2))

#if PDF417_RS_SSE2
    if (k == kEight && n <= kDirectCodewords) {
        std::array<uint32_t, kEight> cells;
        const Lanes sums = DirectRemainder(data, n);
        _mm_storeu_si128(reinterpret_cast<__m128i *>(cells.data()), sums.lo);
        _mm_storeu_si128(reinterpret_cast<__m128i *>(cells.data() + 4), sums.hi);
        WriteNegated(cells.data(), k, out, step);
        return;
    }
#endif
    // The remainder register slides down a window of the buffer instead of
    // being shifted; sums are reduced only where a value is used.  A register
    // cell collects at most k products below 929^2 (plus three more in the
    // top cells of a four-step); in a unit's pass it gains below 1.6 * 10^7
    // instead of 8 * 928^2, which over the k / 8 passes of a cell and the
    // last few steps keeps every cell below 10^9, under 2^30, so 32 bits
    // never overflow and Mod929 holds.  A symbol's worth of data fits the
    // buffer on the stack.
    std::array<uint32_t, kMaxCodewordsWithEcc> local;
    std::vector<uint32_t> large;
    uint32_t *buf = local.data();
    if (n + k > local.size()) {
        large.resize(n + k);
        buf = large.data();
    }
    std::fill(buf, buf + n + k, 0u);
    const auto reduce = [](int32_t d, uint32_t cell) { return (static_cast<uint32_t>(d) + cell) % kPrime; };
    const auto f = [pairs](size_t i) { return static_cast<uint32_t>(pairs[2 * i + 1]); };
    size_t p = n;
    size_t next = 0;
#if PDF417_RS_SSE2
    if (k >= kEight) {
        p = EightStepPasses(data, n, level, k, buf);
        next = n - p;
    }
#endif
    if (k >= 4) {
        const QuadSolve &b = kQuadSolves[static_cast<size_t>(level)];
        // Each pass waits for the one before through the sums below.  Where
        // 64-bit arithmetic is native they are taken from the cells as they
        // are (below 2^30, so no sum reaches 2^42), one reduction fewer on
        // that path; elsewhere the cells are reduced first, so that 32 bits
        // hold the sums.
#if UINTPTR_MAX > 0xFFFFFFFFu
        using Sum = uint64_t;
        const auto cell = [](int32_t d, uint32_t c) { return Sum{static_cast<uint32_t>(d)} + c; };
#else
        using Sum = uint32_t;
        const auto cell = reduce;
#endif
        for (; next + 4 <= n; next += 4) {
            const uint32_t *top = buf + p + k;
            const Sum c0 = cell(data[next], top[-1]);
            const Sum c1 = cell(data[next + 1], top[-2]);
            const Sum c2 = cell(data[next + 2], top[-3]);
            const Sum c3 = cell(data[next + 3], top[-4]);
            const auto t1 = static_cast<uint32_t>(sizeof(Sum) == 8 ? c0 % kPrime : c0);
            const auto t2 = static_cast<uint32_t>((b[1][0] * c0 + c1) % kPrime);
            const auto t3 = static_cast<uint32_t>((b[2][0] * c0 + b[2][1] * c1 + c2) % kPrime);
            const auto t4 = static_cast<uint32_t>((b[3][0] * c0 + b[3][1] * c1 + b[3][2] * c2 + c3) % kPrime);
            p -= 4;
            MultiplyAddQuad(buf + p, low, pairs, t1, t2, t3, t4, k);
        }
    }
    for (; next + 2 <= n; next += 2) {
        const uint32_t t1 = reduce(data[next], buf[p + k - 1]);
        const uint32_t t2 = reduce(data[next + 1], buf[p + k - 2] + f(k - 1) * t1);
        p -= 2;
        MultiplyAddPair(buf + p, pairs, t1, t2, k);
    }
    if (next < n) {
        const uint32_t t = reduce(data[next], buf[p + k - 1]);
        --p;
        MultiplyAdd(buf + p, pairs, t, k);
    }
    WriteNegated(buf + p, k, out, step);
}

size_t CheckedCount(int32_t level) {
    const size_t k = level >= 0 && level < kLevels ? static_cast<size_t>(EccCodewordCount(level)) : 0;
    if (k > kMaxEcc)
        throw std::length_error("more error-correction codewords than a symbol holds");
    return k;
}

} // namespace

void PDF417ReedSolomon::ComputeErrorCorrection(const Codewords &data, int32_t level, Codewords &output) {
    const size_t k = CheckedCount(level);
    output.assign(k, 0);
    if (k > 0)
        Remainder(data.data(), data.size(), level, k, output.data(), 1);
}

void PDF417ReedSolomon::AppendErrorCorrection(Codewords &codewords, int32_t level) const {
    const size_t k = CheckedCount(level);
    const size_t n = codewords.size();
    codewords.resize(n + k);
    if (k > 0)
        Remainder(codewords.data(), n, level, k, codewords.data() + n + k - 1, -1);
}
