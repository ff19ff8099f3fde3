/*
 * Checks error correction over the numbers 0 to 928 and the decoding of codewords into bytes. Each
 * table row sets the damage for one run: a random word gets its check codewords, is damaged at
 * distinct known places and goes through CorrectCodewords, which repairs it in place. The decoder
 * cases stand apart and hand short codeword lists straight to DecodeMessage.
 */
#include <gtest/gtest.h>

#include <random>

#include "MessageDecoder.h"
#include "ReedSolomon929.h"

namespace {

// An erasure costs one check codeword, since its place is known, and an error two: 4 erasures and
// 2 errors use up 8, while 30 and 18 would need 66 of 64.
struct Damage {
    int checkCount;
    int erasures;
    int errors;
    bool corrected;
};

class Correct : public ::testing::TestWithParam<Damage> {};

TEST_P(Correct, ErasuresAndErrorsUpToTheCheckCount) {
    const Damage d = GetParam();
    // The seed comes from the row alone, so a failing row draws the same numbers again.
    std::mt19937 random(static_cast<uint32_t>(d.checkCount * 1000 + d.erasures * 31 + d.errors));
    std::vector<int> data(40);
    for (int &v : data)
        v = static_cast<int>(random() % 929);
    std::vector<int> word = data;
    const std::vector<int> check = grading::CheckCodewords(data, d.checkCount);
    word.insert(word.end(), check.begin(), check.end());
    std::vector<int> positions(word.size());
    for (size_t i = 0; i < positions.size(); ++i)
        positions[i] = static_cast<int>(i);
    std::shuffle(positions.begin(), positions.end(), random);
    std::vector<int> damaged = word, erasures;
    for (int i = 0; i < d.erasures + d.errors; ++i) {
        const int p = positions[i];
        // Adding 1 to 928 modulo 929 cannot give the old value back, so each chosen place is
        // really damaged.
        damaged[p] = (damaged[p] + 1 + static_cast<int>(random() % 928)) % 929;
        if (i < d.erasures)
            erasures.push_back(p);
    }
    const grading::Correction c = grading::CorrectCodewords(damaged, erasures, d.checkCount);
    EXPECT_EQ(c.ok, d.corrected);
    if (d.corrected) {
        EXPECT_EQ(damaged, word);
        EXPECT_EQ(c.errors, d.errors);
        EXPECT_EQ(c.erasures, d.erasures);
    }
}

const Damage kDamage[] = {
    {8, 0, 0, true},  {8, 8, 0, true},  {8, 0, 4, true},    {8, 4, 2, true},     {8, 0, 5, false},
    {8, 9, 0, false}, {16, 6, 5, true}, {64, 20, 22, true}, {64, 30, 18, false}, {4, 2, 1, true},
};

INSTANTIATE_TEST_SUITE_P(Table, Correct, ::testing::ValuesIn(kDamage));

TEST(MessageDecoder, ReadsTheCompactionModes) {
    // Text: "AB" = 0,1 -> codeword 1; "CD" = 2,3 -> 63.
    EXPECT_EQ(grading::DecodeMessage({3, 1, 63}).bytes, (std::vector<uint8_t>{'A', 'B', 'C', 'D'}));
    // Lower latch (27), "a" (0), shift to alpha (27), "B" (1).
    EXPECT_EQ(grading::DecodeMessage({3, 27 * 30 + 0, 27 * 30 + 1}).bytes, (std::vector<uint8_t>{'a', 'B'}));
    // Byte compaction with a tail: 901 then single bytes.
    EXPECT_EQ(grading::DecodeMessage({4, 901, 200, 7}).bytes, (std::vector<uint8_t>{200, 7}));
    // Numeric: 1 followed by "23" is 123 = codeword 123.
    EXPECT_EQ(grading::DecodeMessage({3, 902, 123}).bytes, (std::vector<uint8_t>{'2', '3'}));
    // Reader initialisation right after the length descriptor.
    EXPECT_TRUE(grading::DecodeMessage({3, 921, 1}).readerInit);
    EXPECT_THROW(grading::DecodeMessage({4, 1, 921, 1}), grading::MessageError);
    // The descriptor counts itself, so 5 with two codewords after it claims more than there are.
    EXPECT_THROW(grading::DecodeMessage({5, 1, 1}), grading::MessageError);
    EXPECT_THROW(grading::DecodeMessage({3, 925, 1}), grading::MessageError);
}

} // namespace
