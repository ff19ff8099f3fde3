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

// Eight cells at a time where the processor has AVX2, chosen when the library
// is loaded.  Not on Windows, where GCC does not keep 32-byte stack slots
// aligned.
#if PDF417_RS_SSE2 && defined(__GNUC__) && !defined(_WIN32)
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

// The register step below reads the negated coefficients as pairs
// (f(i-1), f(i)) for every cell i, with f(-1) = 0; made once per level.
std::array<int16_t, 2 * kTotal> MakePairs() {
    std::array<int16_t, 2 * kTotal> pairs{};
    for (int32_t level = 0; level < kLevels; ++level) {
        int16_t *out = pairs.data() + 2 * Offset(level);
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

const std::array<int16_t, 2 * kTotal> kPairs = MakePairs();

// For four steps at once, the pairs two cells further down: (f(i-3), f(i-2))
// for every cell i, zero below cell 0.
std::array<int16_t, 2 * kTotal> MakeLowPairs() {
    std::array<int16_t, 2 * kTotal> low{};
    for (int32_t level = 0; level < kLevels; ++level) {
        const int16_t *pairs = kPairs.data() + 2 * Offset(level);
        int16_t *out = low.data() + 2 * Offset(level);
        for (int32_t j = 2; j < EccCodewordCount(level); ++j) {
            out[2 * j] = pairs[2 * (j - 2)];
            out[2 * j + 1] = pairs[2 * (j - 2) + 1];
        }
    }
    return low;
}

const std::array<int16_t, 2 * kTotal> kLowPairs = MakeLowPairs();

// The four t values of a four-step depend on each other: t_j = c_j +
// sum over l < j of f(k - j + l) t_l, with c_j the data codeword plus the
// register cell that becomes the top.  Solved once per level, t = B c with B
// unit lower triangular, so that the four come from c independently instead
// of each waiting for the one before.
using QuadSolve = std::array<std::array<uint32_t, 4>, 4>;

std::array<QuadSolve, kLevels> MakeQuadSolves() {
    std::array<QuadSolve, kLevels> out{};
    for (int32_t level = 1; level < kLevels; ++level) {
        const int32_t k = EccCodewordCount(level);
        const int16_t *pairs = kPairs.data() + 2 * Offset(level);
        const auto f = [pairs](int32_t i) { return static_cast<uint32_t>(pairs[2 * i + 1]); };
        for (int32_t l = 0; l < 4; ++l) {
            std::array<uint32_t, 4> t{};
            for (int32_t j = 0; j < 4; ++j) {
                uint32_t v = j == l ? 1 : 0;
                for (int32_t i = 0; i < j; ++i)
                    v += f(k - j + i) * t[static_cast<size_t>(i)];
                t[static_cast<size_t>(j)] = v % kPrime;
            }
            for (int32_t j = 0; j < 4; ++j)
                out[static_cast<size_t>(level)][static_cast<size_t>(j)][static_cast<size_t>(l)] =
                    t[static_cast<size_t>(j)];
        }
    }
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

bool HasAvx2() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
}

const bool kAvx2 = HasAvx2();
#endif

void MultiplyAddPair(uint32_t *window, const int16_t *pairs, uint32_t t1, uint32_t t2, size_t k) {
#if PDF417_RS_AVX2
    if (kAvx2) {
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
    if (kAvx2) {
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

// c0..c(k-1) of -R(x) for the n codewords at data, into out[j * step] for
// j = 0..k-1 (step -1 writes them from the last to the first).
void Remainder(const int32_t *data, size_t n, int32_t level, size_t k, int32_t *out, ptrdiff_t step) {
    const int16_t *pairs = kPairs.data() + 2 * Offset(level);
    const int16_t *low = kLowPairs.data() + 2 * Offset(level);

    // The remainder register slides down a window of the buffer instead of
    // being shifted; sums are reduced only where a value is used.  A register
    // cell collects at most k products below 929^2 (plus three more in the
    // top cells of a four-step), so 32 bits never overflow.  A symbol's
    // worth of data fits the buffer on the stack.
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
    if (k >= 4) {
        const QuadSolve &b = kQuadSolves[static_cast<size_t>(level)];
        // Each pass waits for the one before through the sums below.  Where
        // 64-bit arithmetic is native they are taken from the cells as they
        // are (below 2^29, so no sum reaches 2^41), one reduction fewer on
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
    for (size_t j = 0; j < k; ++j) {
        const uint32_t c = buf[p + j] % kPrime;
        out[static_cast<ptrdiff_t>(j) * step] = static_cast<int32_t>(c == 0 ? 0 : kPrime - c);
    }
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
