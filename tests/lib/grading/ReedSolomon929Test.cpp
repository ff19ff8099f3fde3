/*
 * Appends check codewords to 40 random ones, damages some places, tells the corrector about part
 * of them, and expects the word restored in place or the damage refused.
 */
#include <gtest/gtest.h>

#include <random>

#include "ReedSolomon929.h"

namespace {

// An erasure costs one check codeword and an error two: with 8, 4 erasures and 2 errors just fit,
// while 5 errors would need 10.
struct Damage {
    int checkCount;
    int erasures;
    int errors;
    bool corrected;
};

class Correct : public ::testing::TestWithParam<Damage> {};

TEST_P(Correct, ErasuresAndErrorsUpToTheCheckCount) {
    const Damage d = GetParam();
    // Seeding from the case makes its draws repeatable.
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
    // Taking places from a shuffled list keeps them distinct, so no place is damaged twice.
    std::shuffle(positions.begin(), positions.end(), random);
    std::vector<int> damaged = word, erasures;
    for (int i = 0; i < d.erasures + d.errors; ++i) {
        const int p = positions[i];
        // Adding 1 to 928 modulo 929 can never give the old value back.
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

} // namespace
