// Blotted codewords: recovered within the correction capacity, with the
// unused correction the formula gives; beyond it, F and "does not decode".
#include <gtest/gtest.h>

#include "GradingSupport.h"
#include "SymbolGrader.h"

namespace {

// count is how many codewords are covered. It must be above zero, because the test divides by it.
struct Blot {
    int level;
    int count;
    bool black;
};

class Blotted : public ::testing::TestWithParam<Blot> {};

// Covers codeword i's cell, leaving its neighbours their edges: a black blot
// keeps the cell's last module (part of its last space), a white one its
// first (part of its first bar).
void Cover(GreyImage &g, const grading::GradeReport &clean, size_t i, bool black) {
    // All geometry comes from the report graded before the damage, so earlier blots can't shift
    // the cell found here.
    const grading::CodewordResult &c = clean.codewords[i];
    const grading::RowResult &row = clean.rowResults[c.row];
    const grading::SymbolFrame &f = clean.frame;
    // With 4 px modules a 17-module cell from 100 to 168 is blotted from 100 to 164 in black, or
    // from 104 to 168 in white.
    const double left = black ? c.left : c.left + f.module;
    const double right = black ? c.right - f.module : c.right;
    // Half-pixel steps keep a skewed frame from leaving unpainted pixels between samples; painting
    // a pixel twice does no harm.
    for (double v = row.top; v < row.bottom; v += 0.5)
        for (double u = left; u < right; u += 0.5) {
            // Cell bounds are in the symbol's own frame; X and Y take them to image pixels.
            const int x = static_cast<int>(f.X(u, v)), y = static_cast<int>(f.Y(u, v));
            g.Row(y)[x] = black ? 0 : 255;
        }
}

TEST_P(Blotted, RecoveredWithinCapacityOnly) {
    const Blot b = GetParam();
    const std::string message = "Damage within capacity is corrected, beyond it is not.";
    GreyImage g = gradetest::Encode(message, 4, b.level).grey;
    // Graded before any blot: this report tells where the codewords lie and how many there are.
    const grading::GradeReport clean = grading::GradeSymbol(grading::FromGrey(g));
    ASSERT_TRUE(clean.decoded) << clean.problem;
    const size_t total = clean.codewords.size();
    // Spreads the blots evenly, one in the middle of each stretch. With 30 codewords and 8 blots
    // the stride is 3 and the hits are 1, 4, 7 and so on to 22. As long as count does not exceed
    // total, the hits are distinct and stay in range.
    const size_t stride = total / static_cast<size_t>(b.count);
    for (int k = 0; k < b.count; ++k)
        Cover(g, clean, k * stride + stride / 2, b.black);
    const grading::GradeReport r = grading::GradeSymbol(grading::FromGrey(g));
    // The number of correction codewords: 8 at level 2, 16 at level 3, 64 at level 5. It is also
    // the most erasures that can be corrected.
    const int d = 2 << b.level;
    if (b.count <= d) {
        ASSERT_TRUE(r.decoded) << r.problem << " (" << r.erasures << " unread of " << total << ")";
        EXPECT_EQ(std::string(r.message.begin(), r.message.end()), message);
        // An unread codeword costs one correction codeword and a misread one costs two. The sum
        // equals count when the blots all show up as unread; a misread blot would raise it by one.
        EXPECT_EQ(r.erasures + 2 * r.errors, b.count);
        // The formula takes two codewords off the capacity. At level 2, three blots give 1 - 3/6 =
        // 0.5, six give 0, and eight would go negative, so they are held at 0 although the symbol
        // still decodes.
        EXPECT_NEAR(r.uec, std::max(0.0, 1.0 - static_cast<double>(b.count) / (d - 2)), 1e-9);
        EXPECT_NEAR(r.yield, 1.0 - r.erasures / static_cast<double>(total), 1e-9);
    } else {
        EXPECT_FALSE(r.decoded);
        // The reason is checked too, so that a symbol that was simply not found does not pass for
        // one beyond repair.
        EXPECT_NE(r.problem.find("does not decode"), std::string::npos) << r.problem;
    }
}

const Blot kBlots[] = {
    {2, 1, false}, {2, 3, true}, {2, 6, false}, {2, 8, true}, {2, 9, false},
    {3, 10, true}, {3, 16, false}, {3, 17, true}, {5, 40, false}, {5, 48, true}, {5, 65, false},
};

// Gives names such as level2_3_black; level, count and colour together must stay unique in kBlots.
INSTANTIATE_TEST_SUITE_P(Blots, Blotted, ::testing::ValuesIn(kBlots), [](const ::testing::TestParamInfo<Blot> &i) {
    return "level" + std::to_string(i.param.level) + "_" + std::to_string(i.param.count) +
           (i.param.black ? "_black" : "_white");
});

} // namespace
