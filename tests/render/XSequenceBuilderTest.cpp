// Codeword matrix to bar/space widths: the pattern tables, the row
// indicators, the cluster of each row and the shape of every line.

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <string>

#include "render/ClusterPatterns.h"
#include "render/PDF417XSequenceBuilder.h"
#include "render/support/XSequenceReader.h"

namespace {

// Indexed by the table's first subscript, not by the cluster number itself: row y of a symbol uses
// table y % 3, so rows 0, 1, 2 and 3 carry clusters 0, 3, 6 and 0.
constexpr int kClusterNumber[kClusterCount] = {0, 3, 6};

// Starts from an empty string because BuildXSequence appends, so the result holds the lines of
// this one symbol. The order here is columns before rows.
std::string Build(const Codewords &matrix, int32_t columns, int32_t rows, int32_t level) {
    std::string xs;
    PDF417XSequenceBuilder().BuildXSequence(matrix, columns, rows, level, xs);
    return xs;
}

// Splits at line feeds and leaves them out of the pieces. Every line must end in one, so a tail
// without it is reported as a failure and dropped; empty input gives no lines.
std::vector<std::string> Lines(const std::string &xs) {
    std::vector<std::string> lines;
    for (size_t pos = 0; pos < xs.size();) {
        const size_t eol = xs.find('\n', pos);
        // The break matters as much as the failure: npos + 1 wraps to 0, so going on would restart
        // at the first line and never finish.
        if (eol == std::string::npos) {
            ADD_FAILURE() << "last line has no line feed";
            break;
        }
        lines.push_back(xs.substr(pos, eol - pos));
        pos = eol + 1;
    }
    return lines;
}

// Each digit is the width of one bar or space, so the sum is the length in modules: "31111136"
// gives 17.
int DigitSum(const std::string &digits) {
    int sum = 0;
    for (const char d : digits)
        sum += d - '0';
    return sum;
}

TEST(ClusterPatterns, CheckValues) {
    const struct {
        int cluster;
        int codeword;
        const char *pattern;
    } rows[] = {
        {0, 0, "31111136"}, {1, 0, "51111125"},   {2, 0, "21111155"},   {0, 1, "41111144"},   {1, 1, "61111133"},
        {2, 1, "31111163"}, {0, 928, "21514112"}, {1, 928, "12621221"}, {2, 928, "33611111"},
    };
    for (const auto &r : rows)
        EXPECT_STREQ(kClusterPatterns[r.cluster][r.codeword], r.pattern)
            << "cluster " << kClusterNumber[r.cluster] << ", codeword " << r.codeword;
}

TEST(ClusterPatterns, EveryEntryIsADistinctSymbolCharacterOfItsCluster) {
    for (int c = 0; c < kClusterCount; ++c) {
        std::set<std::string> seen;
        for (int v = 0; v < kPatternCount; ++v) {
            const char *entry = kClusterPatterns[c][v];
            // Checked before the std::string is built, which reads up to the terminator. The size
            // check after it catches an entry that ends too early, and both must hold before eight
            // digits are indexed.
            ASSERT_EQ(entry[kPatternDigits], '\0') << c << "/" << v;
            const std::string pattern(entry);
            ASSERT_EQ(pattern.size(), 8u) << c << "/" << v;
            int widths[8];
            for (int i = 0; i < 8; ++i) {
                ASSERT_TRUE(pattern[i] >= '1' && pattern[i] <= '6') << c << "/" << v << ": " << pattern;
                widths[i] = pattern[i] - '0';
            }
            EXPECT_EQ(DigitSum(pattern), 17) << c << "/" << v << ": " << pattern;
            // A reader tells the clusters apart by the bar widths alone.
            const int cluster = (widths[0] - widths[2] + widths[4] - widths[6] + 9) % 9;
            // Bars sit at the even indices. "51111125" gives 5 - 1 + 1 - 2 = 3, and "21111155"
            // gives 2 - 1 + 1 - 5 = -3, which the added 9 turns into 6 instead of a negative
            // remainder.
            EXPECT_EQ(cluster, kClusterNumber[c]) << c << "/" << v << ": " << pattern;
            EXPECT_TRUE(seen.insert(pattern).second) << "cluster " << kClusterNumber[c] << " repeats " << pattern;
        }
    }
}

// Each group of three rows adds 30. Here (5 - 1) / 3 = 1, 3 * 2 + (5 - 1) % 3 = 7 and 4 - 1 = 3
// take turns, the right side starting from the column value: left row 4 is 30 + 7 = 37, right row
// 4 is 30 + 1 = 31.
TEST(RowIndicators, FiveRowsFourColumnsLevelTwo) {
    const int32_t left[] = {1, 7, 3, 31, 37};
    const int32_t right[] = {3, 1, 7, 33, 31};
    for (int32_t y = 0; y < 5; ++y) {
        EXPECT_EQ(PDF417XSequenceBuilder::LeftRowIndicator(y, 5, 2, 4), left[y]) << y;
        EXPECT_EQ(PDF417XSequenceBuilder::RightRowIndicator(y, 5, 2, 4), right[y]) << y;
    }

    const testxseq::Symbol read = testxseq::ReadXSequence(Build(Codewords(20, 0), 4, 5, 2));
    ASSERT_EQ(read.rows.size(), 5u);
    for (int32_t y = 0; y < 5; ++y) {
        EXPECT_EQ(read.rows[y].left, left[y]) << y;
        EXPECT_EQ(read.rows[y].right, right[y]) << y;
    }
}

// The last group of rows, 87 to 89, adds 29 * 30 = 870. Both 89 / 3 and 30 - 1 add 29 more, giving
// 899, while level 8 adds only 3 * 8 + 2 = 26.
TEST(RowIndicators, LargestSymbolStaysBelow900) {
    int32_t largest = 0;
    for (int32_t y = 0; y < 90; ++y) {
        largest = std::max(largest, PDF417XSequenceBuilder::LeftRowIndicator(y, 90, 8, 30));
        largest = std::max(largest, PDF417XSequenceBuilder::RightRowIndicator(y, 90, 8, 30));
    }
    EXPECT_EQ(largest, 899);
}

TEST(XSequence, RowsCycleThroughTheThreeClusters) {
    const std::vector<std::string> lines = Lines(Build(Codewords(size_t{4} * 4, 0), 4, 4, 0));
    const char *zero[] = {"31111136", "51111125", "21111155", "31111136"};
    ASSERT_EQ(lines.size(), 4u);
    // The data begins at digit 16, after eight digits of start pattern and eight of left
    // indicator. Row 3 must repeat row 0.
    for (size_t y = 0; y < 4; ++y)
        for (int c = 0; c < 4; ++c)
            EXPECT_EQ(lines[y].substr(16 + 8 * c, 8), zero[y]) << "row " << y << ", column " << c;
}

TEST(XSequence, OneColumnThreeRowsByHand) {
    // Level 0: left indicators 0, 2, 0 and right ones 0, 0, 2.
    const std::string expected = "81111113"
                                 "31111136"
                                 "31111136"
                                 "31111136"
                                 "711311121\n"
                                 "81111113"
                                 "41111216"
                                 "61111133"
                                 "51111125"
                                 "711311121\n"
                                 "81111113"
                                 "21111155"
                                 "33611111"
                                 "11111246"
                                 "711311121\n";
    const std::string xs = Build({0, 1, 928}, 1, 3, 0);
    EXPECT_EQ(xs, expected);
    // Start, left indicator, one codeword and right indicator take 8 digits each and the stop
    // pattern 9: 4 * 8 + 9 = 41.
    for (const std::string &line : Lines(xs))
        EXPECT_EQ(line.size(), 41u);
}

// A caller that reuses a string has to clear it first, or the new symbol follows the old text.
TEST(XSequence, AppendsToWhatTheStringHeld) {
    std::string xs = "kept";
    PDF417XSequenceBuilder().BuildXSequence({0, 1, 928}, 1, 3, 0, xs);
    EXPECT_EQ(xs.substr(0, 4), "kept");
    EXPECT_EQ(xs.substr(4), Build({0, 1, 928}, 1, 3, 0));
}

TEST(XSequence, RandomMatricesReadBackWithConsistentLines) {
    std::mt19937 rng(517);
    // Both bounds are inclusive, and the engine is captured by reference so that each call moves
    // it on.
    auto pick = [&rng](int32_t lo, int32_t hi) { return std::uniform_int_distribution<int32_t>(lo, hi)(rng); };
    for (int i = 0; i < 300; ++i) {
        const int32_t columns = pick(1, 30);
        const int32_t rows = pick(3, 90);
        const int32_t level = pick(0, 8);
        Codewords matrix(static_cast<size_t>(columns * rows));
        for (int32_t &cw : matrix)
            cw = pick(0, 928);
        const std::string xs = Build(matrix, columns, rows, level);

        const std::vector<std::string> lines = Lines(xs);
        ASSERT_EQ(lines.size(), static_cast<size_t>(rows));
        for (size_t y = 0; y < lines.size(); ++y) {
            ASSERT_EQ(lines[y].size(), static_cast<size_t>(8 * columns + 33)) << "row " << y;
            // Start pattern 17, two indicators 34 and stop pattern 18 make the fixed 69 modules;
            // one column gives 86.
            ASSERT_EQ(DigitSum(lines[y]), 17 * columns + 69) << "row " << y;
        }

        testxseq::Symbol read;
        ASSERT_NO_THROW(read = testxseq::ReadXSequence(xs)) << columns << "x" << rows;
        EXPECT_EQ(read.columns, columns);
        EXPECT_EQ(read.Matrix(), std::vector<int32_t>(matrix.begin(), matrix.end())) << columns << "x" << rows;
        for (int32_t y = 0; y < rows; ++y) {
            // The indicator functions take rows, level, columns, unlike Build; as all are int32_t,
            // a swapped pair would still compile.
            ASSERT_EQ(read.rows[y].left, PDF417XSequenceBuilder::LeftRowIndicator(y, rows, level, columns));
            ASSERT_EQ(read.rows[y].right, PDF417XSequenceBuilder::RightRowIndicator(y, rows, level, columns));
        }
    }
}

} // namespace

namespace {

// The module rows that the encoder draws from are the X-sequence's rows, bit
// for bit.
TEST(BuildModuleRows, MatchTheXSequenceOverRandomMatrices) {
    std::mt19937 random(929);
    for (int round = 0; round < 200; ++round) {
        // Gives 1 to 30 columns and 3 to 90 rows.
        const int columns = 1 + static_cast<int>(random() % 30), rows = 3 + static_cast<int>(random() % 88);
        const int level = static_cast<int>(random() % 9);
        Codewords matrix(static_cast<size_t>(columns * rows));
        for (auto &cw : matrix)
            cw = static_cast<int32_t>(random() % 929);
        const ModuleRows built = PDF417XSequenceBuilder().BuildModuleRows(matrix, columns, rows, level);
        const ModuleRows read = ModuleRows::FromXSequence(Build(matrix, columns, rows, level));
        ASSERT_EQ(built.Count(), static_cast<size_t>(rows));
        ASSERT_EQ(read.Count(), static_cast<size_t>(rows));
        for (size_t y = 0; y < built.Count(); ++y) {
            ASSERT_EQ(built.Length(y), 17 * columns + 69);
            ASSERT_EQ(read.Length(y), built.Length(y));
            // The two objects may have different strides, so only words present in both are
            // compared. Whole words are matched, which also holds the bits past the row's end to
            // the same value.
            for (size_t w = 0; w < std::min(built.Stride(), read.Stride()); ++w)
                ASSERT_EQ(built.Row(y)[w], read.Row(y)[w]) << "round " << round << ", row " << y << ", word " << w;
        }
    }
}

} // namespace
