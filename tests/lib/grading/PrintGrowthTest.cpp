// Print growth measured from scans of prints made apart from the grader's
// print model (ScanSimulator.h): the gains on each axis and the blur it was
// told, from this encoder's symbols and zint's, at every scale of the done
// ranges.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <random>

#include "GradingSupport.h"
#include "PageSupport.h"
#include "PrintGrowth.h"
#include "PrintModel.h"
#include "ScanSimulator.h"
#include "SymbolGrader.h"

namespace {

constexpr double kPrinterDpi = 300;

gradetest::ModuleRows EncoderRows(const std::string &message, int level) {
    return gradetest::ModuleRowsOf(gradetest::Encode(message, 1, level).raster);
}

// zint's own modules, from its dump of the symbol's rows.
gradetest::ModuleRows ZintRows(const std::string &message, int level) {
    const std::string command = "'" + std::string(PDF417_ZINT_PATH) + "' -b 55 --secure=" + std::to_string(level) +
                                " --dump -d '" + message + "'";
    const gradetest::ToolRun run = gradetest::RunCommand(command, 30);
    gradetest::ModuleRows rows;
    size_t at = 0;
    while (at < run.out.size()) {
        const size_t end = std::min(run.out.find('\n', at), run.out.size());
        std::vector<bool> row;
        for (size_t i = at; i < end; ++i) {
            const char c = run.out[i];
            if (c == ' ')
                continue;
            const int nibble = std::isdigit(static_cast<unsigned char>(c)) ? c - '0' : c - 'A' + 10;
            for (int b = 3; b >= 0; --b)
                row.push_back(nibble >> b & 1);
        }
        // Its last module is the stop pattern's final bar.
        while (!row.empty() && !row.back())
            row.pop_back();
        if (!row.empty())
            rows.push_back(row);
        at = end + 1;
    }
    return rows;
}

struct Measured {
    grading::GradeReport report;
    grading::PrintGrowth growth;
};

// The scan as given to the grader: turned, inverted or skewed first.
using Handling = GreyImage (*)(const GreyImage &);

Measured Measure(const gradetest::ModuleRows &rows, const gradetest::PrintAndScan &p, Handling handled = nullptr) {
    GreyImage scan = gradetest::ScanSimulator(rows, p).Scan();
    if (handled)
        scan = handled(scan);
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

void ExpectTruth(const Measured &m, const gradetest::PrintAndScan &p, bool blurToo = true) {
    ASSERT_TRUE(m.report.decoded) << Describe(p) << ": " << m.report.problem;
    ASSERT_TRUE(m.growth.measured) << Describe(p) << ": " << m.growth.problem;
    const double x = p.dotsPerModule;
    EXPECT_NEAR(m.growth.alongX, p.gainX / x, 0.05) << Describe(p);
    EXPECT_NEAR(m.growth.acrossX, p.gainY / x, 0.05) << Describe(p);
    ASSERT_TRUE(m.growth.blurDots) << m.growth.dotsProblem;
    if (blurToo) {
        EXPECT_NEAR(*m.growth.blurDots, p.blur, std::max(0.3, 0.3 * p.blur)) << Describe(p);
    }
    EXPECT_NEAR(*m.growth.alongDots, p.gainX, 0.05 * x) << Describe(p);
    EXPECT_NEAR(*m.growth.acrossDots, p.gainY, 0.05 * x) << Describe(p);
    EXPECT_NEAR(m.growth.ink, p.ink, 0.03) << Describe(p);
    EXPECT_NEAR(m.growth.paper, p.paper, 0.03) << Describe(p);
}

// The done ranges' corners and a few between, on this encoder's symbol.
TEST(PrintGrowth, MeasuresTheGainsAndBlurItWasPrintedWith) {
    const gradetest::ModuleRows rows = EncoderRows("Print growth, measured.", 2);
    // X dots, row height X, quiet X, gain along and across dots, blur dots,
    // pixels a dot, ink, paper, noise, seed.
    const gradetest::PrintAndScan cases[] = {
        {3, 3, 2, 0, 0, 0, 2, 0.08, 0.85, 0, 1},         // a perfect print
        {4, 3, 2, 0, 1.6, 0.8, 3, 0.08, 0.85, 0, 1},     // across alone
        {4, 3, 2, -1, 0, 0.8, 3, 0.08, 0.85, 0, 1},      // along alone
        {4, 3, 2, -1, 1.6, 0.8, 3, 0.08, 0.85, 0.02, 2}, // one way lost, the other grown
        {3, 3, 2, 0.9, 0.3, 0.5, 2, 0.05, 0.8, 0.01, 3},
        {8, 3, 2, 3.2, -2, 1.5, 2, 0.08, 0.85, 0.02, 4},   // wide modules, most blur
        {8, 3, 2, -2, 3.2, 0, 4, 0.1, 0.9, 0.02, 5},       // wide modules, no blur
        {2, 3, 2, 0.8, -0.5, 0.5, 4, 0.08, 0.85, 0.02, 6}, // narrow modules
        {2, 3, 2, -0.5, 0.8, 1.0, 3, 0.08, 0.85, 0.02, 7},
        {2, 3, 2, 0.8, 0.8, 0, 2, 0.08, 0.85, 0.02, 8},
        {5, 4, 2, 2, 2, 1.2, 2, 0.15, 0.75, 0.03, 9}, // taller rows, a grey print
    };
    for (const gradetest::PrintAndScan &p : cases)
        ExpectTruth(Measure(rows, p), p);
}

// Seeded prints over the whole of the done ranges, of seeded messages: every
// one that decodes is measured to the truth, and most decode (at least one
// of each two).  The twenty prints are drawn from one seeded stream and
// measured two at a time, each pair a test of its own, so that a test keeps
// to its time limit under an emulator.
constexpr int kSeededPrints = 20, kSeededParts = 10;

class SeededPrints : public ::testing::TestWithParam<int> {};

TEST_P(SeededPrints, AreMeasuredToTheTruth) {
    const int first = GetParam() * (kSeededPrints / kSeededParts), last = first + kSeededPrints / kSeededParts;
    std::mt19937 random(35);
    std::uniform_real_distribution<double> unit(0, 1);
    int decoded = 0, tried = 0;
    for (int k = 0; k < kSeededPrints; ++k) {
        std::string message;
        const int length = 5 + static_cast<int>(unit(random) * 35);
        for (int i = 0; i < length; ++i)
            message += static_cast<char>(32 + static_cast<int>(unit(random) * 95));
        gradetest::PrintAndScan p;
        p.dotsPerModule = 2 + static_cast<int>(unit(random) * 7);
        p.gainX = (-0.25 + 0.65 * unit(random)) * p.dotsPerModule;
        p.gainY = (-0.25 + 0.65 * unit(random)) * p.dotsPerModule;
        p.blur = 1.5 * unit(random);
        p.pixelsPerDot = 2 + static_cast<int>(unit(random) * 3);
        p.noise = 0.03 * unit(random);
        p.seed = static_cast<uint32_t>(k + 1);
        if (k < first || k >= last)
            continue; // drawn all the same, so that every part sees the stream's own prints
        const Measured m = Measure(EncoderRows(message, 2 + k % 3), p);
        ++tried;
        if (!m.report.decoded)
            continue;
        ++decoded;
        ExpectTruth(m, p);
    }
    std::printf("%d of %d seeded prints decoded\n", decoded, tried);
    EXPECT_GE(decoded, tried * 2 / 3);
}

INSTANTIATE_TEST_SUITE_P(PrintGrowth, SeededPrints, ::testing::Range(0, kSeededParts));

// zint's symbols, of its own rows and row heights, measured alike.
TEST(PrintGrowth, MeasuresZintsSymbols) {
    if (!gradetest::HaveZint())
        GTEST_SKIP() << "zint is not installed (scripts/setup installs it)";
    const gradetest::PrintAndScan cases[] = {
        {3, 3, 2, 0.6, -0.45, 0.6, 3, 0.08, 0.85, 0.02, 11},
        {6, 4, 2, -1.2, 2.1, 1.2, 2, 0.1, 0.8, 0.02, 12},
    };
    for (const auto &[message, level] : {std::pair{"Drawn by zint, grown by a printer.", 3}, {"0042", 5}}) {
        const gradetest::ModuleRows rows = ZintRows(message, level);
        ASSERT_GE(rows.size(), 3u) << message;
        for (const gradetest::PrintAndScan &p : cases)
            ExpectTruth(Measure(rows, p), p);
    }
}

GreyImage TurnedOnce(const GreyImage &g) { return gradetest::Turn(g, 1); }
GreyImage UpsideDown(const GreyImage &g) { return gradetest::Turn(g, 2); }
GreyImage Skewed(const GreyImage &g) { return gradetest::Rotate(gradetest::Pad(g, 8), 4); }

// The growth is the symbol's, whichever way the scan lies: along its rows
// and across them, not the image's.
TEST(PrintGrowth, FollowsTheSymbolsAxesWhereverItLies) {
    const gradetest::ModuleRows rows = EncoderRows("Turned and skewed.", 3);
    const gradetest::PrintAndScan p = {4, 3, 2, 1.2, -0.6, 0.6, 2, 0.08, 0.85, 0.01, 21};
    for (const Handling h : {TurnedOnce, UpsideDown})
        ExpectTruth(Measure(rows, p, h), p);
    // Resampling to skew blurs it a little more: the gains stay.
    ExpectTruth(Measure(rows, p, Skewed), p, false);
}

// Light bars on dark: the ink is what grew, so the bars lost what it gained.
TEST(PrintGrowth, OfALightOnDarkSymbolIsTheInks) {
    const gradetest::ModuleRows rows = EncoderRows("Light on dark.", 2);
    const gradetest::PrintAndScan p = {4, 3, 2, 1.0, 0.6, 0.5, 2, 0.1, 0.8, 0.01, 31};
    const GreyImage scan = gradetest::Invert(gradetest::ScanSimulator(rows, p).Scan());
    const grading::ReflectanceImage image = grading::FromGrey(scan);
    const grading::GradeReport report = grading::GradeSymbol(image);
    ASSERT_TRUE(report.decoded) << report.problem;
    ASSERT_TRUE(report.frame.inverted);
    const grading::PrintGrowth g = grading::MeasurePrintGrowth(image, report, {600.0, 300.0});
    ASSERT_TRUE(g.measured) << g.problem;
    EXPECT_NEAR(g.alongX, -p.gainX / p.dotsPerModule, 0.05);
    EXPECT_NEAR(g.acrossX, -p.gainY / p.dotsPerModule, 0.05);
    EXPECT_NEAR(g.ink, 1 - p.paper, 0.03);
    EXPECT_NEAR(g.paper, 1 - p.ink, 0.03);
}

// The grader's own print model, one pixel a dot: the gain it was given back
// in X, and no figures in dots from a scan that cannot resolve one.
TEST(PrintGrowth, OfThePrintModelInXAndNotInDots) {
    const gradetest::Drawn d = gradetest::Encode("The project's own print.", 4, 3);
    grading::PrintSettings s;
    s.gainX = 1;
    s.gainY = -0.5;
    s.blur = 0.7;
    const grading::ReflectanceImage print = grading::SimulatePrint(d.raster.View(), s);
    const grading::GradeReport report = grading::GradeSymbol(print);
    ASSERT_TRUE(report.decoded) << report.problem;
    const grading::PrintGrowth g = grading::MeasurePrintGrowth(print, report, {300.0, std::nullopt});
    ASSERT_TRUE(g.measured) << g.problem;
    EXPECT_NEAR(g.alongX, 0.25, 0.05);
    EXPECT_NEAR(g.acrossX, -0.125, 0.05);
    EXPECT_NEAR(g.pixelsPerDot, 1, 1e-9);
    EXPECT_FALSE(g.alongDots);
    EXPECT_FALSE(g.blurDots);
    EXPECT_NE(g.dotsProblem.find("at least 2 pixels a dot"), std::string::npos) << g.dotsProblem;
    // The scan's resolution unknown, the printer's given: no dots either.
    const grading::PrintGrowth unknown = grading::MeasurePrintGrowth(print, report, {std::nullopt, 150.0});
    EXPECT_FALSE(unknown.alongDots);
    EXPECT_NE(unknown.dotsProblem.find("resolution is unknown"), std::string::npos) << unknown.dotsProblem;
}

TEST(PrintGrowth, IsNotMeasuredForASymbolThatDidNotDecode) {
    const gradetest::Drawn d = gradetest::Encode("Not decoded.", 3, 2);
    grading::ReflectanceImage clean = grading::FromRaster(d.raster.View());
    grading::GradeReport report = grading::GradeSymbol(clean);
    ASSERT_TRUE(report.decoded);
    report.decoded = false;
    const grading::PrintGrowth g = grading::MeasurePrintGrowth(clean, report, {});
    EXPECT_FALSE(g.measured);
    EXPECT_EQ(g.problem, "the symbol did not decode");
}

} // namespace
