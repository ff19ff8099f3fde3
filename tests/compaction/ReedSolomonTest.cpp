// Reed-Solomon over GF(929): the generator tables, the textbook register
// against the standard's examples and the roots of the generator, and the
// kernels of the level in effect against the textbook register.

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "compaction/PDF417ReedSolomon.h"
#include "compaction/ReedSolomonRule.h"

namespace {

// Checks the error correction in layers, so that each rests on one already tested. The coefficient
// tables are compared with generators multiplied out here, the textbook register with known
// outputs and with the generator's roots, and the library's kernels with that register over many
// lengths and inputs. Results are held c0 first, lowest power first, while a symbol carries them
// in the opposite order. The 64-bit modulus makes the helpers' products 64-bit as well.
constexpr int64_t kP = 929;

// Plain repeated multiplication, reduced at each step; exponents here go no higher than 512.
int64_t PowMod(int64_t base, int64_t exp) {
    int64_t r = 1;
    for (; exp > 0; --exp)
        r = r * base % kP;
    return r;
}

// (x - 3)(x - 3^2)...(x - 3^k), lowest power first, leading 1 dropped.
Codewords GeneratorByProduct(int level) {
    // Each round multiplies g by (x - root), adding kP - root in place of subtracting so that
    // values stay non-negative. At level 0 the roots are 3 and 9: {1} becomes {926, 1}, then {27,
    // 917, 1}, and without the leading 1 that is {27, 917}.
    const int k = 2 << level;
    std::vector<int64_t> g{1};
    for (int i = 1; i <= k; ++i) {
        const int64_t root = PowMod(3, i);
        std::vector<int64_t> next(g.size() + 1, 0);
        for (size_t j = 0; j < g.size(); ++j) {
            next[j + 1] = (next[j + 1] + g[j]) % kP;
            next[j] = (next[j] + (kP - root) * g[j]) % kP;
        }
        g = next;
    }
    return Codewords(g.begin(), g.end() - 1);
}

Codewords Coefficients(int32_t level) {
    const int32_t *a = GeneratorCoefficients(level);
    // The table pointer carries no length, so level must be 0 to 8 for the count to match it.
    return Codewords(a, a + EccCodewordCount(level));
}

// The rule's textbook register, c0 first.
Codewords TextbookEcc(const Codewords &data, int32_t level) {
    Codewords out(static_cast<size_t>(EccCodewordCount(level)));
    TextbookRemainder(data.data(), data.size(), level, out.data(), 1);
    return out;
}

// Data then the ECC codewords last-to-first, as one polynomial with the first
// codeword at the highest power, evaluated at x.
int64_t EvaluateSymbol(const Codewords &data, const Codewords &ecc, int64_t x) {
    // Horner's rule: each codeword multiplies what came before by x. The ECC runs in reverse
    // because c0 belongs to the lowest power.
    int64_t v = 0;
    for (const int32_t d : data)
        v = (v * x + d) % kP;
    for (auto it = ecc.rbegin(); it != ecc.rend(); ++it)
        v = (v * x + *it) % kP;
    return v;
}

// Data that drive the register's feedback value to 928 at every step, so
// every cell collects the largest products these coefficients allow.
Codewords LargestFeedbackData(const Codewords &a, size_t n) {
    const size_t k = a.size();
    std::vector<int64_t> c(k, 0);
    Codewords data;
    for (size_t i = 0; i < n; ++i) {
        const int64_t t = 928;
        // The feedback is the data codeword plus the top cell, so this picks the codeword that
        // brings the sum to 928 modulo 929. At level 0 the data begin 928, 11, 913, as the top
        // cell goes 0, 917, 15.
        data.push_back(static_cast<int32_t>((t - c[k - 1] + kP) % kP));
        // Runs downwards so that c[j - 1] still holds the previous step's value when c[j] takes it
        // over.
        for (size_t j = k - 1; j >= 1; --j)
            c[j] = ((kP - a[j] * t % kP) % kP + c[j - 1]) % kP;
        c[0] = (kP - a[0] * t % kP) % kP;
    }
    return data;
}

Codewords RandomData(std::mt19937 &rng, size_t n) {
    std::uniform_int_distribution<int32_t> cw(0, 928);
    Codewords d(n);
    for (int32_t &v : d)
        v = cw(rng);
    return d;
}

TEST(EccCodewordCount, IsTwoToTheLevelPlusOne) {
    const int32_t expected[] = {2, 4, 8, 16, 32, 64, 128, 256, 512};
    for (int32_t level = 0; level <= 8; ++level)
        EXPECT_EQ(EccCodewordCount(level), expected[level]) << level;
}

TEST(ReedSolomon, Examples) {
    struct Row {
        const char *what;
        Codewords data;
        int32_t level;
        Codewords output; // c0 first
    };
    // The output is the register negated modulo 929. For {3, 900, 29} the feedback is 3, 7, 32 and
    // the cells end at 65 and 195, which gives 864 and 734. The zero rows check that a zero cell
    // negates to 0 and not to 929.
    const Row rows[] = {
        {"PDF417 at level 1", {5, 453, 178, 121, 239}, 1, {619, 657, 327, 452}},
        {"three codewords at level 0", {3, 900, 29}, 0, {864, 734}},
        {"no data", {}, 3, Codewords(16, 0)},
        {"all zero data", Codewords(40, 0), 2, Codewords(8, 0)},
        {"one zero", {0}, 8, Codewords(512, 0)},
    };
    for (const Row &r : rows) {
        EXPECT_EQ(TextbookEcc(r.data, r.level), r.output) << r.what;
        PDF417ReedSolomon rs;
        Codewords out;
        rs.ComputeErrorCorrection(r.data, r.level, out);
        EXPECT_EQ(out, r.output) << r.what;
    }
}

TEST(ReedSolomon, CoefficientTablesAreTheGeneratorPolynomials) {
    size_t total = 0;
    for (int32_t level = 0; level <= 8; ++level) {
        const Codewords a = Coefficients(level);
        ASSERT_EQ(a.size(), static_cast<size_t>(EccCodewordCount(level))) << level;
        EXPECT_EQ(a, GeneratorByProduct(level)) << level;
        // and 3^1..3^k are its roots
        for (int i = 1; i <= static_cast<int>(a.size()); ++i) {
            const int64_t x = PowMod(3, i);
            int64_t v = 1; // the dropped leading coefficient
            for (auto it = a.rbegin(); it != a.rend(); ++it)
                v = (v * x + *it) % kP;
            EXPECT_EQ(v, 0) << "level " << level << ", root 3^" << i;
        }
        total += a.size();
    }
    // 2 + 4 + ... + 512 = 1022 coefficients over the nine levels.
    EXPECT_EQ(total, 1022u);

    // Literal values, so the tables are also held to something that does not go through PowMod.
    const struct {
        int32_t level;
        Codewords first;
    } quoted[] = {
        {0, {27, 917}},
        {1, {522, 568, 723, 809}},
        {2, {237, 308, 436, 284, 646, 653, 428, 379}},
        {3, {274, 562, 232, 755}},
        {8, {352, 77, 373, 504}},
    };
    for (const auto &q : quoted) {
        const Codewords a = Coefficients(q.level);
        EXPECT_EQ(Codewords(a.begin(), a.begin() + static_cast<ptrdiff_t>(q.first.size())), q.first) << q.level;
    }
    const Codewords level8 = Coefficients(8);
    EXPECT_EQ(Codewords(level8.end() - 4, level8.end()), (Codewords{31, 121, 303, 263}));
}

// No codewords outside the levels.
TEST(ReedSolomon, LevelsOutsideTheTablesGiveNoCodewords) {
    for (const int32_t level : {-1, 9, 1 << 30}) {
        PDF417ReedSolomon rs;
        // Starts filled: ComputeErrorCorrection must empty the output for such a level, whereas
        // AppendErrorCorrection must leave the symbol as it was.
        Codewords out{1, 2, 3};
        rs.ComputeErrorCorrection({1, 2}, level, out);
        EXPECT_TRUE(out.empty()) << level;
        Codewords symbol{1, 2};
        rs.AppendErrorCorrection(symbol, level);
        EXPECT_EQ(symbol, (Codewords{1, 2})) << level;
    }
}

// The rule itself, against the definition of the code.
TEST(ReedSolomon, SymbolPolynomialVanishesAtTheGeneratorRoots) {
    std::mt19937 rng(929);
    for (int32_t level = 0; level <= 8; ++level) {
        // The last length, 416, makes 928 codewords together with the 512 of level 8. Vanishing at
        // all k distinct roots fixes the k ECC codewords completely, so no wrong remainder can
        // pass.
        for (const size_t n : {size_t{1}, size_t{2}, size_t{17}, size_t{300}, size_t{928 - 512}}) {
            const Codewords data = RandomData(rng, n);
            const Codewords ecc = TextbookEcc(data, level);
            ASSERT_EQ(ecc.size(), static_cast<size_t>(EccCodewordCount(level)));
            // Needed beside the root check, which works modulo 929 and would accept a codeword
            // that is off by a multiple of 929.
            for (const int32_t c : ecc)
                ASSERT_TRUE(c >= 0 && c < 929) << c;
            for (int i = 1; i <= EccCodewordCount(level); ++i)
                ASSERT_EQ(EvaluateSymbol(data, ecc, PowMod(3, i)), 0)
                    << "level " << level << ", n " << n << ", root 3^" << i;
        }
    }
}

// The kernels of the level in effect, computing and appending, against the
// rule.
TEST(ReedSolomon, AgreesWithTheTextbookRegisterOnRandomAndExtremeData) {
    // The lengths go past what a symbol can hold.
    std::mt19937 rng(4242);
    const size_t lengths[] = {0, 1, 2, 3, 7, 8, 15, 16, 24, 64, 511, 512, 513, 928, 929, 2000, 5000};
    for (int32_t level = 0; level <= 8; ++level) {
        // One object serves all lengths and inputs of a level, so anything it kept from an earlier
        // call would show as a mismatch.
        PDF417ReedSolomon rs;
        const Codewords a = Coefficients(level);
        for (const size_t n : lengths) {
            // Data of all 928 do not keep the feedback high, since it also depends on the top
            // cell; the third input is built from the level's coefficients for that.
            const struct {
                const char *what;
                Codewords data;
            } inputs[] = {
                {"random", RandomData(rng, n)},
                {"all 928", Codewords(n, 928)},
                {"largest feedback", LargestFeedbackData(a, n)},
            };
            for (const auto &in : inputs) {
                const Codewords expected = TextbookEcc(in.data, level);
                Codewords ecc;
                rs.ComputeErrorCorrection(in.data, level, ecc);
                ASSERT_EQ(ecc, expected) << "level " << level << ", n " << n << ", " << in.what;
                Codewords symbol = in.data;
                rs.AppendErrorCorrection(symbol, level);
                // The appended codewords follow the n data codewords with the highest power first,
                // hence the reversed comparison.
                ASSERT_EQ(Codewords(symbol.begin() + static_cast<ptrdiff_t>(n), symbol.end()),
                          Codewords(expected.rbegin(), expected.rend()))
                    << "appended, level " << level << ", n " << n << ", " << in.what;
            }
        }
    }
}

} // namespace
