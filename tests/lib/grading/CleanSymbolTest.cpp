// Clean symbols grade A and read back exactly, however they are turned.
#include <gtest/gtest.h>

#include "GradingSupport.h"
#include "SymbolGrader.h"

namespace {

using gradetest::Encode;

// Built from the iterator pair, so a zero byte in the message is kept and counts in the
// comparison.
std::string Bytes(const grading::GradeReport &r) { return std::string(r.message.begin(), r.message.end()); }

struct Clean {
    int modulePx;
    int level;
    std::string message;
};

class CleanSymbol : public ::testing::TestWithParam<Clean> {};

TEST_P(CleanSymbol, GradesAWithFullYieldAndReadsTheMessage) {
    const Clean c = GetParam();
    const gradetest::Drawn d = Encode(c.message, c.modulePx, c.level);
    const grading::GradeReport r = grading::GradeSymbol(grading::FromGrey(d.grey));
    ASSERT_TRUE(r.decoded) << r.problem;
    EXPECT_EQ(Bytes(r), c.message);
    EXPECT_EQ(r.level, c.level);
    EXPECT_DOUBLE_EQ(r.overall, 4.0);
    EXPECT_DOUBLE_EQ(r.yield, 1.0);
    EXPECT_DOUBLE_EQ(r.uec, 1.0);
    EXPECT_NEAR(r.frame.module, c.modulePx, 0.02);
}

// Seven widths by four levels make 28 cases. The message is picked by (px + level) % 3, so each
// width meets all three kinds: 2 px takes kinds 1, 2, 0 and 1 at levels 2 to 5.
std::vector<Clean> CleanCases() {
    // The byte message is given its length of 12 because it holds a zero byte, at which the string
    // would otherwise end.
    const std::string kinds[] = {"Invoice 2024-117, paid in full.", std::string("\x01\xff\x80 bytes \x00\x7f", 12),
                                 "mixed Text with 0123456789 digits & punctuation: ;<>@[]"};
    std::vector<Clean> cases;
    for (int px = 2; px <= 8; ++px)
        for (int level = 2; level <= 5; ++level)
            cases.push_back({px, level, kinds[(px + level) % 3]});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(ModuleWidthsAndLevels, CleanSymbol, ::testing::ValuesIn(CleanCases()),
                         [](const ::testing::TestParamInfo<Clean> &i) {
                             return std::to_string(i.param.modulePx) + "px_level" + std::to_string(i.param.level);
                         });

struct Placement {
    const char *what;
    int quarters;
    double degrees;
    bool inverted;
};

class PlacedSymbol : public ::testing::TestWithParam<Placement> {};

TEST_P(PlacedSymbol, IsFoundAndRead) {
    const Placement p = GetParam();
    const std::string message = "Turned, skewed and inverted symbols read the same.";
    GreyImage g = gradetest::Pad(Encode(message, 4, 3).grey, 24);
    // The order matters: Rotate fills the corners it uncovers with white, so inverting has to come
    // last to turn them black with the rest of the background.
    if (p.degrees != 0)
        g = gradetest::Rotate(g, p.degrees);
    g = gradetest::Turn(g, p.quarters);
    if (p.inverted)
        g = gradetest::Invert(g);
    const grading::GradeReport r = grading::GradeSymbol(grading::FromGrey(g));
    ASSERT_TRUE(r.decoded) << r.problem;
    EXPECT_EQ(Bytes(r), message);
    EXPECT_EQ(r.frame.inverted, p.inverted);
    // A positive angle given to Rotate comes back as a negative skew: 3 degrees must read between
    // -3.5 and -2.5.
    EXPECT_NEAR(r.frame.skewDegrees, -p.degrees, 0.5);
    // A tilted symbol is resampled, which leaves greys along its edges, so the full grade and the
    // exact quarter turn are asked of untilted ones only.
    if (p.degrees == 0) {
        EXPECT_EQ(r.frame.quarterTurns, p.quarters);
        EXPECT_DOUBLE_EQ(r.overall, 4.0);
    }
}

const Placement kPlacements[] = {
    {"upright", 0, 0, false},        {"quarter", 1, 0, false},       {"half", 2, 0, false},
    {"three_quarters", 3, 0, false}, {"inverted", 0, 0, true},       {"inverted_half", 2, 0, true},
    {"skew_plus_3", 0, 3, false},    {"skew_minus_5", 0, -5, false}, {"skew_5_quarter", 1, 5, false},
    {"skew_2_inverted", 3, 2, true},
};

INSTANTIATE_TEST_SUITE_P(Placements, PlacedSymbol, ::testing::ValuesIn(kPlacements),
                         [](const ::testing::TestParamInfo<Placement> &i) { return std::string(i.param.what); });

} // namespace
