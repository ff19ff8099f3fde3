#include "compaction/PDF417ReedSolomon.h"

#include <array>
#include <stdexcept>

#if defined(__SSE2__) || defined(_M_X64) || (defined(_M_IX86_FP) && _M_IX86_FP >= 2)
#include <emmintrin.h>
#define PDF417_RS_SSE2 1
#else
#define PDF417_RS_SSE2 0
#endif

namespace {

constexpr int32_t kPrime = 929;
constexpr int32_t kLevels = 9;
constexpr int32_t kMaxEcc = 512;
constexpr int32_t kTotal = 2 * kMaxEcc - 2; // 2 + 4 + ... + 512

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

// Two steps of the register at once.  With the window moved down by two,
// cell i gains f(i-1) t1 + f(i) t2, where f(j) is the j-th negated generator
// coefficient and f(-1) = 0: pairs holds (f(i-1), f(i)) for every i, so each
// cell takes a two-term dot product of 16-bit values (pmaddwd on SSE2).
void MultiplyAddPair(uint32_t *window, const int16_t *pairs, uint32_t t1, uint32_t t2, size_t k) {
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

// One step, for the last codeword of an odd count: pairs[2i + 1] is f(i).
void MultiplyAdd(uint32_t *window, const int16_t *pairs, uint32_t t, size_t k) {
    for (size_t i = 0; i < k; ++i)
        window[i] += static_cast<uint32_t>(pairs[2 * i + 1]) * t;
}

} // namespace

int32_t EccCodewordCount(int32_t level) { return 2 << level; }

const Codewords &PDF417ReedSolomon::GetCoefficients(int32_t level) {
    auto found = coefficientCache.find(level);
    if (found != coefficientCache.end())
        return found->second;
    Codewords table;
    if (level >= 0 && level < kLevels) {
        const int32_t *first = kCoefficients.data() + Offset(level);
        table.assign(first, first + EccCodewordCount(level));
    }
    return coefficientCache.emplace(level, std::move(table)).first->second;
}

void PDF417ReedSolomon::ComputeErrorCorrection(const Codewords &data, int32_t level, Codewords &output) {
    const Codewords &a = GetCoefficients(level);
    const size_t k = a.size();
    output.assign(k, 0);
    if (k == 0)
        return;

    if (k > kMaxEcc)
        throw std::length_error("more error-correction codewords than a symbol holds");
    std::array<int16_t, 2 * kMaxEcc> pairs;
    int16_t previous = 0;
    for (size_t j = 0; j < k; ++j) {
        const auto f = static_cast<int16_t>((kPrime - a[j] % kPrime) % kPrime);
        pairs[2 * j] = previous;
        pairs[2 * j + 1] = f;
        previous = f;
    }

    // The remainder register slides down a window of buf instead of being
    // shifted; sums are reduced only where a value is used.  A register cell
    // collects at most k products below 929^2, so 32 bits never overflow.
    const size_t n = data.size();
    std::vector<uint32_t> buf(n + k, 0);
    const auto reduce = [](int32_t d, uint32_t cell) { return (static_cast<uint32_t>(d) + cell) % kPrime; };
    size_t p = n;
    size_t next = 0;
    for (; next + 2 <= n; next += 2) {
        const uint32_t t1 = reduce(data[next], buf[p + k - 1]);
        // The second step's top cell, as the first step leaves it.
        const uint32_t t2 = reduce(data[next + 1], buf[p + k - 2] + static_cast<uint32_t>(pairs[2 * k - 1]) * t1);
        p -= 2;
        MultiplyAddPair(buf.data() + p, pairs.data(), t1, t2, k);
    }
    if (next < n) {
        const uint32_t t = reduce(data[next], buf[p + k - 1]);
        --p;
        MultiplyAdd(buf.data() + p, pairs.data(), t, k);
    }
    for (size_t j = 0; j < k; ++j) {
        const uint32_t c = buf[p + j] % kPrime;
        output[j] = static_cast<int32_t>((kPrime - c) % kPrime);
    }
}
