// The symbol's rows as module bits: read from an X-sequence, and copied
// whether their words fit inside the object or not.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "render/ModuleRows.h"

namespace {

// Module m of row y: 1 for a bar.
int Module(const ModuleRows &rows, size_t y, int64_t m) {
    return static_cast<int>((rows.Row(y)[m >> 6] >> (63 - (m & 63))) & 1u);
}

// The modules of every row as text, bars as '1', a line each.
std::string Text(const ModuleRows &rows) {
    std::string text;
    for (size_t y = 0; y < rows.Count(); ++y) {
        for (int64_t m = 0; m < rows.Length(y); ++m)
            text += static_cast<char>('0' + Module(rows, y, m));
        text += '\n';
    }
    return text;
}

TEST(ModuleRows, ReadEveryLineOfAnXSequence) {
    const struct {
        const char *what;
        const char *xsequence;
        const char *modules;
    } rows[] = {
        {"lines ended by line feeds", "31\n12\n", "1110\n100\n"},
        {"a last line without one", "31\n9", "1110\n111111111\n"},
        {"an empty line between", "2\n\n11\n", "11\n\n10\n"},
    };
    for (const auto &r : rows)
        EXPECT_EQ(Text(ModuleRows::FromXSequence(r.xsequence)), r.modules) << r.what;
}

// A row of 64 modules or more crosses words; bits past a row's end stay
// zero for the writers that read whole words.
TEST(ModuleRows, RowsCrossWordsAndEndInZeros) {
    const std::string line = "99999999"
                             "1"; // 72 bar and space modules, then a bar
    const ModuleRows rows = ModuleRows::FromXSequence(line + "\n" + line + "\n");
    ASSERT_EQ(rows.Count(), 2u);
    EXPECT_EQ(rows.Length(0), 73);
    for (size_t y = 0; y < 2; ++y) {
        for (int64_t m = 0; m < 73; ++m)
            EXPECT_EQ(Module(rows, y, m), (m / 9) % 2 == 0 ? 1 : 0) << y << ", " << m;
        for (int64_t m = 73; m < static_cast<int64_t>(64 * rows.Stride()); ++m)
            EXPECT_EQ(Module(rows, y, m), 0) << y << ", " << m;
    }
}

// The words live inside the object for any symbol and on the heap beyond;
// a copy has words of its own either way.
TEST(ModuleRows, ACopyOwnsItsWords) {
    for (const int lines : {3, 400}) {
        std::string xsequence;
        for (int y = 0; y < lines; ++y)
            xsequence += std::string(static_cast<size_t>(40 + y % 7), static_cast<char>('1' + y % 9)) + "\n";
        auto original = std::make_unique<ModuleRows>(ModuleRows::FromXSequence(xsequence));
        const std::string expected = Text(*original);
        const ModuleRows copy(*original);
        EXPECT_NE(copy.Row(0), original->Row(0)) << lines;
        original.reset();
        EXPECT_EQ(Text(copy), expected) << lines;
    }
}

// Fields of every width from any starting offset, gathered in 64-bit chunks
// or in the 32-bit chunks of 32-bit x86 builds, land as the same words as
// bits set one at a time.
template <typename Chunk>
std::vector<uint64_t> Appended(int offset, const std::vector<std::pair<uint64_t, int>> &fields) {
    std::vector<uint64_t> words(40, ~uint64_t{0}); // the appender writes every word it passes
    BasicBitAppender<Chunk> bits(words.data(), offset);
    for (const auto &[field, n] : fields)
        bits.Put(field, n);
    bits.Flush();
    words.resize(static_cast<size_t>(bits.End() - words.data()));
    return words;
}

TEST(BitAppender, ChunksOfEitherWidthWriteTheWordsBitByBit) {
    std::mt19937_64 random(7);
    for (const int offset : {0, 1, 31, 32, 33, 63}) {
        for (int trial = 0; trial < 50; ++trial) {
            std::vector<std::pair<uint64_t, int>> fields;
            std::vector<bool> expected(static_cast<size_t>(offset), false);
            const int count = static_cast<int>(random() % 30);
            for (int f = 0; f < count; ++f) {
                const int n = static_cast<int>(random() % 65);
                const uint64_t field = n == 0 ? 0 : random() & (~uint64_t{0} << (64 - n));
                fields.emplace_back(field, n);
                for (int b = 0; b < n; ++b)
                    expected.push_back(((field >> (63 - b)) & 1u) != 0);
            }
            std::vector<uint64_t> words((expected.size() + 63) / 64, 0);
            for (size_t b = 0; b < expected.size(); ++b)
                words[b / 64] |= uint64_t{expected[b]} << (63 - b % 64);
            EXPECT_EQ(Appended<uint64_t>(offset, fields), words) << "offset " << offset << ", trial " << trial;
            EXPECT_EQ(Appended<uint32_t>(offset, fields), words) << "offset " << offset << ", trial " << trial;
        }
    }
}

} // namespace
