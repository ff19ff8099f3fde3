// Print growth measured from scans of prints made apart from the grader's
// print model (ScanSimulator.h): the gains on each axis and the blur it was
// told, from this encoder's symbols and zint's, at every scale of the done
// ranges.
#include <gtest/gtest.h>

#include <cstdio>
#include <random>

#include "GradingSupport.h"
#include "PrintGrowth.h"
#include "ScanSimulator.h"
#include "SymbolGrader.h"

namespace {

constexpr double kPrinterDpi = 300;

// The module rows of a symbol pdf417-encode drew one pixel a module.
gradetest::ModuleRows RowsOf(const Raster &r) {
    int x0 = r.width, x1 = -1, y0 = r.height, y1 = -1;
    const RasterView v = r.View();
    const auto dark = [&](int x, int y) { return !(v.Row(y)[x / 8] & (0x80u >> (x % 8))); };
    for (int y = 0; y < r.height; ++y)
        for (int x = 0; x < r.width; ++x)
            if (dark(x, y)) {
                x0 = std::min(x0, x);
                x1 = std::max(x1, x);
                y0 = std::min(y0, y);
                y1 = std::max(y1, y);
            }
    gradetest::ModuleRows rows;
    for (int y = y0 + 1; y < y1; y += 3) {
        std::vector<bool> row;
        for (int x = x0; x <= x1; ++x)
            row.push_back(dark(x, y));
        rows.push_back(row);
    }
    return rows;
}

gradetest::ModuleRows EncoderRows(const std::string &message, int level) {
    return RowsOf(gradetest::Encode(message, 1, level).raster);
}

struct Measured {
    grading::GradeReport report;
    grading::PrintGrowth growth;
};

Measured Measure(const gradetest::ModuleRows &rows, const gradetest::PrintAndScan &p) {
    const GreyImage scan = gradetest::ScanSimulator(rows, p).Scan();
    Measured m;
    const grading::ReflectanceImage image = grading::FromGrey(scan);
    m.report = grading::GradeSymbol(image);
    grading::Resolutions res;
    res.scan = kPrinterDpi * p.pixelsPerDot;
    res.printer = kPrinterDpi;
    m.growth = grading::MeasurePrintGrowth(image, m.report, res);
    return m;
}

std::string Describe(const gradetest::PrintAndScan &p) {
    char b[200];
    std::snprintf(b, sizeof b, "X %d dots, gain %+.2f,%+.2f dots, blur %.2f dots, %d px/dot, noise %.3f",
                  p.dotsPerModule, p.gainX, p.gainY, p.blur, p.pixelsPerDot, p.noise);
    return b;
}

void ExpectTruth(const Measured &m, const gradetest::PrintAndScan &p) {
    ASSERT_TRUE(m.report.decoded) << Describe(p) << ": " << m.report.problem;
    ASSERT_TRUE(m.growth.measured) << Describe(p) << ": " << m.growth.problem;
    const double x = p.dotsPerModule;
    EXPECT_NEAR(m.growth.alongX, p.gainX / x, 0.05) << Describe(p);
    EXPECT_NEAR(m.growth.acrossX, p.gainY / x, 0.05) << Describe(p);
    ASSERT_TRUE(m.growth.blurDots) << m.growth.dotsProblem;
    EXPECT_NEAR(*m.growth.blurDots, p.blur, std::max(0.3, 0.3 * p.blur)) << Describe(p);
    EXPECT_NEAR(*m.growth.alongDots, p.gainX, 0.05 * x) << Describe(p);
    EXPECT_NEAR(*m.growth.acrossDots, p.gainY, 0.05 * x) << Describe(p);
    EXPECT_NEAR(m.growth.ink, p.ink, 0.03) << Describe(p);
    EXPECT_NEAR(m.growth.paper, p.paper, 0.03) << Describe(p);
    std::printf("%s: along %+.3f X across %+.3f X blur %.3f dots ink %.3f paper %.3f\n", Describe(p).c_str(),
                m.growth.alongX, m.growth.acrossX, *m.growth.blurDots, m.growth.ink, m.growth.paper);
}

TEST(PrintGrowth, Corners) {
    const gradetest::ModuleRows rows = EncoderRows("Print growth, measured.", 2);
    const gradetest::PrintAndScan cases[] = {
        {3, 3, 2, 0, 0, 0, 2, 0.08, 0.85, 0, 1},           {4, 3, 2, 0, 1.6, 0, 3, 0.08, 0.85, 0, 1},
        {4, 3, 2, 0, 1.6, 0.8, 3, 0.08, 0.85, 0, 1},       {4, 3, 2, 0, 0.8, 0.8, 3, 0.08, 0.85, 0, 1},
        {4, 3, 2, 0, -0.8, 0.8, 3, 0.08, 0.85, 0, 1},      {4, 3, 2, -1, 1.6, 0.8, 3, 0.08, 0.85, 0, 1},
        {4, 3, 2, 1, 1.6, 0.8, 3, 0.08, 0.85, 0, 1},       {4, 3, 2, 0, 1.6, 0.8, 3, 0.08, 0.85, 0.02, 1},
        {3, 3, 2, 0.9, 0.3, 0.5, 2, 0.08, 0.85, 0.01, 1},  {4, 3, 2, -1, 1.6, 0.8, 3, 0.08, 0.85, 0.02, 1},
        {8, 3, 2, 3.2, -2, 1.5, 2, 0.08, 0.85, 0.02, 1},   {2, 3, 2, 0.8, -0.5, 0.5, 4, 0.08, 0.85, 0.02, 1},
        {2, 3, 2, -0.5, 0.8, 1.0, 3, 0.08, 0.85, 0.02, 1},
    };
    for (const gradetest::PrintAndScan &p : cases)
        ExpectTruth(Measure(rows, p), p);
}

} // namespace
