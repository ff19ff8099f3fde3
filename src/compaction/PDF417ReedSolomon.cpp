#include "compaction/PDF417ReedSolomon.h"

#include <array>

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

    std::array<uint32_t, kMaxEcc> negated{};
    for (size_t j = 0; j < k; ++j)
        negated[j] = static_cast<uint32_t>((kPrime - a[j]) % kPrime);

    // The remainder register slides down a window of buf instead of being
    // shifted; sums are reduced only where a value is used.  A register cell
    // collects at most k products below 929^2, so 32 bits never overflow.
    const size_t n = data.size();
    std::vector<uint32_t> buf(n + k, 0);
    size_t p = n;
    for (const int32_t d : data) {
        const uint32_t t = (static_cast<uint32_t>(d) + buf[p + k - 1]) % kPrime;
        --p;
        uint32_t *window = buf.data() + p;
        for (size_t j = 0; j < k; ++j)
            window[j] += negated[j] * t;
    }
    for (size_t j = 0; j < k; ++j) {
        const uint32_t c = buf[p + j] % kPrime;
        output[j] = static_cast<int32_t>((kPrime - c) % kPrime);
    }
}
