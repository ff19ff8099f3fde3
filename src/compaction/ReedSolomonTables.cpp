#include "compaction/ReedSolomonTables.h"

#include <array>

// The tables of the vector kernels, derived from the rule's generator
// coefficients.

namespace rsvector {
namespace {

constexpr int32_t Offset(int32_t level) { return (2 << level) - 2; }

constexpr size_t kPad = 6;

constexpr size_t PairsBase(int32_t level) {
    return 2 * (static_cast<size_t>(Offset(level)) + kPad * static_cast<size_t>(level + 1));
}

std::array<int16_t, PairsBase(kLevels)> MakeCoefficientPairs() {
    std::array<int16_t, PairsBase(kLevels)> pairs{};
    for (int32_t level = 0; level < kLevels; ++level) {
        int16_t *out = pairs.data() + PairsBase(level);
        int16_t previous = 0;
        for (int32_t j = 0; j < EccCount(level); ++j) {
            const int32_t a = GeneratorCoefficients(level)[j];
            const auto f = static_cast<int16_t>((kPrime - a % kPrime) % kPrime);
            out[2 * static_cast<size_t>(j)] = previous;
            out[2 * static_cast<size_t>(j) + 1] = f;
            previous = f;
        }
    }
    return pairs;
}

const std::array<int16_t, PairsBase(kLevels)> kCoefficientPairs = MakeCoefficientPairs();

// The N t values of an N-step pass depend on each other: t_j = c_j + sum
// over l < j of f(k - j + l) t_l, with c_j the data codeword plus the
// register cell that becomes the top.  Solved once per level, t = B c with B
// unit lower triangular, so that they come from c independently instead of
// each waiting for the one before.  k is at least N.
template <size_t N> using FeedbackMatrix = std::array<std::array<uint32_t, N>, N>;

template <size_t N> FeedbackMatrix<N> SolveFeedback(int32_t level) {
    const auto k = static_cast<size_t>(EccCount(level));
    const int16_t *pairs = CoefficientPairs(level);
    const auto f = [pairs](size_t i) { return static_cast<uint32_t>(pairs[2 * i + 1]); };
    FeedbackMatrix<N> b{};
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

std::array<FourStepFeedback, kLevels> MakeFourStepFeedback() {
    std::array<FourStepFeedback, kLevels> out{};
    for (int32_t level = 1; level < kLevels; ++level) {
        const FeedbackMatrix<4> b = SolveFeedback<4>(level);
        for (size_t j = 0; j < 4; ++j)
            for (size_t l = 0; l < 4; ++l)
                out[static_cast<size_t>(level)].b[j][l] = b[j][l];
    }
    return out;
}

const std::array<FourStepFeedback, kLevels> kFourStepFeedback = MakeFourStepFeedback();

std::array<EightStepFeedback, kLevels> MakeEightStepFeedback() {
    std::array<EightStepFeedback, kLevels> out{};
    for (int32_t level = 0; level < kLevels; ++level) {
        const int32_t k = EccCount(level);
        if (k < static_cast<int32_t>(kEightStepMinCells))
            continue;
        const int16_t *pairs = CoefficientPairs(level);
        const auto f = [pairs](int32_t i) { return i < 0 ? 0u : static_cast<uint32_t>(pairs[2 * i + 1]); };
        const FeedbackMatrix<kStepsPerPass> b = SolveFeedback<kStepsPerPass>(level);
        // Top cell k-1-j gains f(k-8-j+l) t_l in a pass.
        FeedbackMatrix<kStepsPerPass> h{};
        for (size_t j = 0; j < kStepsPerPass; ++j)
            for (size_t m = 0; m < kStepsPerPass; ++m) {
                uint64_t v = 0;
                for (size_t l = 0; l < kStepsPerPass; ++l)
                    v += uint64_t{b[j][l]} * f(k - 8 - static_cast<int32_t>(l) + static_cast<int32_t>(m));
                h[j][m] = static_cast<uint32_t>(v % kPrime);
            }
        EightStepFeedback &e = out[static_cast<size_t>(level)];
        for (size_t m = 0; m < 4; ++m)
            for (size_t j = 0; j < kStepsPerPass; ++j) {
                e.b[16 * m + 2 * j] = static_cast<int16_t>(b[j][2 * m]);
                e.b[16 * m + 2 * j + 1] = static_cast<int16_t>(b[j][2 * m + 1]);
                e.h[16 * m + 2 * j] = static_cast<int16_t>(h[j][2 * m]);
                e.h[16 * m + 2 * j + 1] = static_cast<int16_t>(h[j][2 * m + 1]);
            }
    }
    return out;
}

const std::array<EightStepFeedback, kLevels> kEightStepFeedback = MakeEightStepFeedback();

// Below the top sixteen cells, a pass's step runs on units of sixteen cells
// with 9 multiplies of pairs where the step cell by cell takes 16.  Cell c gains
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
constexpr size_t UnitsBase(int32_t level) {
    size_t base = 0;
    for (int32_t l = 0; l < level; ++l) {
        const size_t k = size_t{2} << l;
        base += k > kUnitCells ? (k - kUnitCells) / kUnitCells * kUnitValues : 0;
    }
    return base;
}

std::array<int16_t, UnitsBase(kLevels)> MakeKaratsubaUnits() {
    std::array<int16_t, UnitsBase(kLevels)> out{};
    const auto minus = [](int32_t x, int32_t y) { return (x - y + kPrime) % kPrime; };
    for (int32_t level = 0; level < kLevels; ++level) {
        const int32_t k = EccCount(level);
        const int16_t *pairs = CoefficientPairs(level);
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
            row[2 * static_cast<ptrdiff_t>(lane)] = static_cast<int16_t>(a);
            row[2 * static_cast<ptrdiff_t>(lane) + 1] = static_cast<int16_t>(b);
        };
        for (int32_t first = 0; first + static_cast<int32_t>(kUnitCells) <= k - static_cast<int32_t>(kUnitCells);
             first += static_cast<int32_t>(kUnitCells), unit += kUnitValues) {
            // The Q rows: six products, two to a row, in the order the step reads them.
            const struct {
                int32_t pair;
                Product product;
            } qs[6] = {{0, kP}, {0, kX}, {0, kY}, {1, kP}, {1, kX}, {1, kY}};
            for (int32_t q = 0; q < 6; ++q) {
                int16_t *row = unit + kUnitRowValues * static_cast<size_t>(q / 2);
                const int32_t pairFirst = first + 8 * qs[q].pair;
                for (int32_t j = 0; j < 2; ++j)
                    put(row, 2 * (q % 2) + j, phi(qs[q].product, pairFirst, 2 + j),
                        phi(qs[q].product, pairFirst, 3 + j));
            }
            for (int32_t q = 0; q < 6; ++q) {
                int16_t *row = unit + kUnitRowValues * static_cast<size_t>(3 + q);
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

// Level 2 for any symbol's data: each codeword's share of the remainder
// from its own power of x, x^(8+e) mod g for the e codewords after it, so
// that no codeword waits for the one before.  The powers are read in
// pairs for pmaddwd, entry m holding (x^(8+2m+1), x^(8+2m)) mod g for
// each of the eight cells: the two codewords of a pair lie in that order
// in memory, the later one closer to the end.
std::array<int16_t, kDirectCodewords * kDirectCells> MakeDirectPowerPairs() {
    constexpr int32_t kLevel = 2;
    const int32_t *g = GeneratorCoefficients(kLevel);
    std::array<int32_t, kDirectCells> power{}; // x^8 mod g: -g without its leading 1
    for (size_t l = 0; l < kDirectCells; ++l)
        power[l] = (kPrime - g[l]) % kPrime;
    std::array<int16_t, kDirectCodewords * kDirectCells> out{};
    for (size_t e = 0; e < kDirectCodewords; ++e) {
        for (size_t l = 0; l < kDirectCells; ++l)
            out[16 * (e / 2) + 2 * l + (e % 2 == 0 ? 1 : 0)] = static_cast<int16_t>(power[l]);
        // Times x: the top coefficient comes back as -g.
        const int32_t top = power[kDirectCells - 1];
        for (size_t l = kDirectCells - 1; l >= 1; --l)
            power[l] = (power[l - 1] + (kPrime - g[l]) * top) % kPrime;
        power[0] = (kPrime - g[0]) * top % kPrime;
    }
    return out;
}

const std::array<int16_t, kDirectCodewords *kDirectCells> kDirectPowerPairs = MakeDirectPowerPairs();

} // namespace

const int16_t *CoefficientPairs(int32_t level) { return kCoefficientPairs.data() + PairsBase(level); }

const FourStepFeedback &FourStepFeedbackOf(int32_t level) { return kFourStepFeedback[static_cast<size_t>(level)]; }

const EightStepFeedback &EightStepFeedbackOf(int32_t level) { return kEightStepFeedback[static_cast<size_t>(level)]; }

const int16_t *KaratsubaUnits(int32_t level) {
    static const std::array<int16_t, UnitsBase(kLevels)> units = MakeKaratsubaUnits();
    return units.data() + UnitsBase(level);
}

const int16_t *DirectPowerPairs() { return kDirectPowerPairs.data(); }

} // namespace rsvector
