/*
 * Builds the generator polynomial of every level once, packed end to end in one array, and divides
 * by it one codeword at a time. The division reduces after each product, so 32-bit arithmetic is
 * enough throughout.
 */
#include "compaction/ReedSolomonRule.h"

#include <array>

namespace {

constexpr int32_t kTotal = 2 * kRsMaxEcc - 2; // 2 + 4 + ... + 512

// The levels before this one hold 2 + 4 + ... + 2^level values: level 2 starts at 6, after 2 and
// 4.
constexpr int32_t Offset(int32_t level) { return (2 << level) - 2; }

std::array<int32_t, kTotal> MakeCoefficients() {
    std::array<int32_t, kTotal> out{};
    for (int32_t level = 0; level < kRsLevels; ++level) {
        const int32_t k = 2 << level;
        std::array<int32_t, kRsMaxEcc + 1> g{};
        g[0] = 1;
        int32_t root = 1;
        for (int32_t i = 1; i <= k; ++i) {
            root = root * 3 % kRsPrime;
            // g(x) *= (x - root); g has degree i - 1 so far.
            for (int32_t j = i; j >= 1; --j)
                g[j] = (g[j - 1] + (kRsPrime - root) * g[j] % kRsPrime) % kRsPrime;
            // Last, since g[1] above still needs the old g[0]. Level 0 has roots 3 and 9 and ends
            // as a0 = 27, a1 = 917.
            g[0] = (kRsPrime - root) * g[0] % kRsPrime;
        }
        for (int32_t j = 0; j < k; ++j)
            out[Offset(level) + j] = g[j];
    }
    return out;
}

} // namespace

// Made on first use: the vector kernels' tables are derived from it while
// the library is loaded.
const int32_t *GeneratorCoefficients(int32_t level) {
    static const std::array<int32_t, kTotal> coefficients = MakeCoefficients();
    return coefficients.data() + Offset(level);
}

void TextbookRemainder(const int32_t *data, size_t n, int32_t level, int32_t *out, ptrdiff_t step) {
    const int32_t *a = GeneratorCoefficients(level);
    const size_t k = size_t{2} << level;
    std::array<int32_t, kRsMaxEcc> c{};
    for (size_t i = 0; i < n; ++i) {
        const int32_t t = (data[i] + c[k - 1]) % kRsPrime;
        // Runs downwards so that c[j - 1] is still the previous step's cell.
        for (size_t j = k - 1; j >= 1; --j)
            c[j] = ((kRsPrime - a[j] * t % kRsPrime) % kRsPrime + c[j - 1]) % kRsPrime;
        c[0] = (kRsPrime - a[0] * t % kRsPrime) % kRsPrime;
    }
    // The outer modulo keeps a zero cell at 0 instead of 929; with n = 0 all k outputs are 0.
    for (size_t j = 0; j < k; ++j)
        out[static_cast<ptrdiff_t>(j) * step] = (kRsPrime - c[j]) % kRsPrime;
}
