// The print model: gain moves each edge by half the gain, to a quarter dot;
// blur keeps the ink; ink and paper set the ends of the scale.
#include <gtest/gtest.h>

#include <cmath>
#include <numeric>

#include "PrintModel.h"

namespace {

// A 40 x 40 white raster with one 8 x 8 black square at (16, 16).
Raster Square() {
    Raster r;
    r.width = r.height = 40;
    r.bits.assign(size_t{5} * 40, 0xFF);
    for (int y = 16; y < 24; ++y)
        r.bits[y * 5 + 2] = 0x00; // pixels 16..23
    return r;
}

// Ink coverage summed over the image, in pixels.
double Coverage(const grading::ReflectanceImage &p, const grading::PrintSettings &s) {
    double c = 0;
    for (const float r : p.r)
        c += (s.paper - r) / (s.paper - s.ink);
    return c;
}

struct Gain {
    double x, y;
};

class PrintGain : public ::testing::TestWithParam<Gain> {};

TEST_P(PrintGain, GrowsTheBarByTheGainOnEachAxis) {
    const Gain g = GetParam();
    grading::PrintSettings s;
    s.gainX = g.x;
    s.gainY = g.y;
    const Raster r = Square();
    const grading::ReflectanceImage p = grading::SimulatePrint(r.View(), s);
    EXPECT_NEAR(Coverage(p, s), (8 + g.x) * (8 + g.y), 1e-3);
    // Outside the grown square the paper is untouched.
    EXPECT_FLOAT_EQ(p.r[0], static_cast<float>(s.paper));
}

const Gain kGains[] = {{0, 0}, {2, 0}, {0, 2}, {-2, -2}, {0.5, 0}, {-1.25, 0.75}, {3, -3}};
INSTANTIATE_TEST_SUITE_P(Gains, PrintGain, ::testing::ValuesIn(kGains));

TEST(PrintModel, BlurKeepsTheInkAndNoiseFollowsTheSeed) {
    grading::PrintSettings s;
    s.blur = 1.0;
    const Raster r = Square();
    const grading::ReflectanceImage blurred = grading::SimulatePrint(r.View(), s);
    EXPECT_NEAR(Coverage(blurred, s), 64, 0.05);
    EXPECT_GT(blurred.r[16 * 40 + 15], s.ink); // the edge is soft
    EXPECT_LT(blurred.r[16 * 40 + 15], s.paper);
    s.noise = 0.05;
    s.seed = 7;
    const grading::ReflectanceImage a = grading::SimulatePrint(r.View(), s), b = grading::SimulatePrint(r.View(), s);
    EXPECT_EQ(a.r, b.r);
    s.seed = 8;
    EXPECT_NE(grading::SimulatePrint(r.View(), s).r, a.r);
}

TEST(PrintModel, VoidsLeaveInkOut) {
    grading::PrintSettings s;
    s.voids = 0.5;
    const Raster r = Square();
    const double c = Coverage(grading::SimulatePrint(r.View(), s), s);
    EXPECT_LT(c, 50);
    EXPECT_GT(c, 14);
}

} // namespace
