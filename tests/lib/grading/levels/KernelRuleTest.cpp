// The grader's kernels against their rules, float for float, at the level the
// test runs at (--cpu-level): the weighted row sums of the blur and the
// aperture, a profile's lowest and highest sample, and the whole print model.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "PrintModel.h"
#include "PrintRule.h"
#include "Raster.h"
#include "RowSums.h"

namespace {

bool SameBits(const std::vector<float> &a, const std::vector<float> &b) {
    // No rows at all have no data to compare, which memcmp may not be given.
    return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0);
}

struct SumCase {
    size_t taps, count;
};

class RowSum : public ::testing::TestWithParam<SumCase> {};

TEST_P(RowSum, EveryPixelIsTheRulesSum) {
    const SumCase c = GetParam();
    std::mt19937 random(static_cast<uint32_t>(c.taps * 1000 + c.count));
    std::uniform_real_distribution<float> value(0, 1);
    std::vector<float> weights(c.taps), pixels(c.count + c.taps + 8);
    for (float &w : weights)
        w = value(random) / static_cast<float>(c.taps);
    for (float &p : pixels)
        p = value(random);
    std::vector<const float *> sources(c.taps);
    for (size_t t = 0; t < c.taps; ++t)
        sources[t] = pixels.data() + (t * 7) % 9; // unaligned, overlapping
    std::vector<float> fast(c.count, -1), rule(c.count, -2);
    grading::WeightedRowSum(sources.data(), weights.data(), c.taps, fast.data(), c.count);
    grading::WeightedRowSumRule(sources.data(), weights.data(), c.taps, rule.data(), c.count);
    EXPECT_TRUE(SameBits(fast, rule));
}

// Counts below, at and past each level's width, and the taps of a thin blur,
// a wide one and the aperture's disc.
const SumCase kSums[] = {{1, 1},   {3, 3},   {5, 4},   {7, 15},  {7, 16}, {7, 17},
                         {13, 31}, {21, 33}, {37, 64}, {37, 97}, {1, 0},  {45, 1001}};
INSTANTIATE_TEST_SUITE_P(Cases, RowSum, ::testing::ValuesIn(kSums));

uint32_t BitsOf(float f) {
    uint32_t bits = 0;
    std::memcpy(&bits, &f, sizeof bits);
    return bits;
}

bool SameBits(float a, float b) { return BitsOf(a) == BitsOf(b); }

struct RangeCase {
    size_t count;
    // Every so many values (0: none) a zero of the other sign, or a NaN:
    // where lanes that kept other values than the rule's would show.
    size_t zeroEvery, nanEvery;
};

class ValueRangeRule : public ::testing::TestWithParam<RangeCase> {};

TEST_P(ValueRangeRule, TheRangeIsTheRulesLaneForLane) {
    const RangeCase c = GetParam();
    std::mt19937 random(static_cast<uint32_t>(c.count * 31 + c.zeroEvery * 7 + c.nanEvery));
    std::uniform_real_distribution<float> value(0, 1);
    std::vector<float> values(c.count + 3);
    for (size_t i = 0; i < values.size(); ++i) {
        values[i] = value(random);
        if (c.zeroEvery > 0 && i % c.zeroEvery == 0)
            values[i] = i % (2 * c.zeroEvery) == 0 ? 0.0f : -0.0f;
        if (c.nanEvery > 0 && i % c.nanEvery == c.nanEvery - 1)
            values[i] = std::numeric_limits<float>::quiet_NaN();
    }
    for (const size_t offset : {size_t{0}, size_t{1}, size_t{3}}) { // unaligned too
        const grading::ValueRange fast = grading::RangeOfValues(values.data() + offset, c.count);
        const grading::ValueRange rule = grading::RangeOfValuesRule(values.data() + offset, c.count);
        EXPECT_TRUE(SameBits(fast.low, rule.low)) << fast.low << " " << rule.low << " at offset " << offset;
        EXPECT_TRUE(SameBits(fast.high, rule.high)) << fast.high << " " << rule.high << " at offset " << offset;
    }
}

// Counts below, at and past the lanes' eight and a register's sixteen, a
// profile's length; samples only, with zeros of both signs, with NaNs.
const RangeCase kRanges[] = {{1, 0, 0},  {5, 0, 0},   {8, 0, 0},    {9, 0, 0},   {16, 0, 0},
                             {17, 0, 0}, {769, 0, 0}, {1001, 0, 0}, {33, 1, 0},  {35, 3, 0},
                             {64, 5, 0}, {29, 0, 3},  {96, 0, 7},   {97, 4, 11}, {769, 9, 13}};
INSTANTIATE_TEST_SUITE_P(Cases, ValueRangeRule, ::testing::ValuesIn(kRanges));

// Random bars and spaces, of runs 1 to 12 pixels, in rows of 1 to 5 alike.
Raster Bars(int32_t width, int32_t height, uint32_t seed) {
    Raster r;
    r.width = width;
    r.height = height;
    const size_t stride = (static_cast<size_t>(width) + 7) / 8;
    r.bits.assign(stride * static_cast<size_t>(height), 0xFF);
    std::mt19937 random(seed);
    for (int32_t y = 0; y < height;) {
        const int32_t alike = 1 + static_cast<int32_t>(random() % 5);
        std::vector<uint8_t> row(stride, 0xFF);
        bool bar = random() % 2 == 0;
        for (int32_t x = 0; x < width;) {
            const int32_t run = 1 + static_cast<int32_t>(random() % 12);
            for (int32_t i = x; i < x + run && i < width; ++i)
                if (bar)
                    row[static_cast<size_t>(i) / 8] &= static_cast<uint8_t>(~(0x80u >> (i % 8)));
            x += run;
            bar = !bar;
        }
        for (int32_t j = y; j < y + alike && j < height; ++j)
            std::copy(row.begin(), row.end(), r.bits.begin() + static_cast<std::ptrdiff_t>(stride * j));
        y += alike;
    }
    return r;
}

struct PrintCase {
    double gainX, gainY, blur, noise, voids;
};

class PrintModelRule : public ::testing::TestWithParam<PrintCase> {};

TEST_P(PrintModelRule, ThePrintIsTheRulesPrint) {
    const PrintCase c = GetParam();
    grading::PrintSettings s;
    s.gainX = c.gainX;
    s.gainY = c.gainY;
    s.blur = c.blur;
    s.noise = c.noise;
    s.voids = c.voids;
    s.seed = 5;
    for (const auto &[width, height] : {std::pair{61, 37}, std::pair{8, 3}, std::pair{203, 90}}) {
        const Raster r = Bars(width, height, static_cast<uint32_t>(width));
        const grading::ReflectanceImage fast = grading::SimulatePrint(r.View(), s);
        const grading::ReflectanceImage rule = grading::SimulatePrintByRule(r.View(), s);
        EXPECT_EQ(fast.width, rule.width);
        EXPECT_EQ(fast.height, rule.height);
        EXPECT_TRUE(SameBits(fast.r, rule.r)) << width << " x " << height;
    }
}

// Growth and loss, whole and quarter dots, odd sub-dot counts, losses that
// close spaces and bars, with blur, noise and voids.
const PrintCase kPrints[] = {{0, 0, 0, 0, 0},         {1, 1, 0, 0, 0},      {-1, -1, 0, 0, 0},
                             {0.25, -0.75, 0, 0, 0},  {2.5, 0, 0.7, 0, 0},  {-3, 1.25, 1.5, 0, 0},
                             {0.4, 0.4, 0.7, 0, 0},   {0, 0, 0.3, 0.05, 0}, {0.5, 0.5, 0, 0, 0.2},
                             {-0.5, 6, 2.0, 0.1, 0.1}};
INSTANTIATE_TEST_SUITE_P(Settings, PrintModelRule, ::testing::ValuesIn(kPrints));

} // namespace
