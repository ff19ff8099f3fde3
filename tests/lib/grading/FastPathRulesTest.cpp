// The grader's shortcuts against the rules they keep to, on symbols as people
// grade them: clean, turned, skewed, printed with gain, blur, noise and voids,
// and damaged so that codewords go unread.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "ApertureSampler.h"
#include "GradeMap.h"
#include "GradingSupport.h"
#include "PatternScan.h"
#include "PrintModel.h"
#include "ScanProfile.h"
#include "SymbolGrader.h"
#include "Threshold.h"
#include "support/Messages.h"

namespace {

struct Image {
    std::string name;
    grading::ReflectanceImage image;
};

// A white stain and a black scratch across the middle rows.
GreyImage Damaged(GreyImage g) {
    // The stain runs from a third to half of the way along both axes. At 90 rows it covers rows 30
    // to 44, and the scratch below is row 48, one pixel high and as wide as the image.
    for (int y = g.height / 3; y < g.height / 2; ++y)
        for (int x = g.width / 3; x < g.width / 2; ++x)
            g.Row(y)[x] = 255;
    for (int x = 0; x < g.width; ++x)
        g.Row(g.height / 2 + 3)[x] = 0;
    return g;
}

// Built on the first call and shared by the tests after it, since each Encode runs an outside
// program. Tests pick an image by its index, so the range at the end of the file has to match the
// number of entries here.
const std::vector<Image> &Images() {
    static const std::vector<Image> images = [] {
        std::vector<Image> all;
        const gradetest::Drawn text = gradetest::Encode("The shortcuts keep to their rules", 3, 4);
        const gradetest::Drawn bytes = gradetest::Encode(testmessages::Random(120, 7), 2, 6);
        all.push_back({"clean", grading::FromGrey(text.grey)});
        all.push_back({"turned", grading::FromGrey(gradetest::Turn(gradetest::Pad(text.grey, 8), 1))});
        all.push_back({"skewed", grading::FromGrey(gradetest::Rotate(gradetest::Pad(text.grey, 12), 4))});
        all.push_back({"damaged", grading::FromGrey(Damaged(text.grey))});
        grading::PrintSettings spread;
        spread.gainX = 0.5;
        spread.gainY = 0.25;
        spread.blur = 0.6;
        // Both simulated prints start from the encoder's raster, not from the grey image the other
        // entries use.
        all.push_back({"spread and blurred", grading::SimulatePrint(bytes.raster.View(), spread)});
        grading::PrintSettings rough;
        rough.gainX = -0.75;
        rough.noise = 0.04;
        rough.voids = 0.05;
        all.push_back({"losing ink, noisy, with voids", grading::SimulatePrint(bytes.raster.View(), rough)});
        return all;
    }();
    return images;
}

class FastPath : public ::testing::TestWithParam<size_t> {};

// Only found is required, not decoded, so an image whose message is lost still has its map
// compared. The two maps must be equal in full, with no tolerance.
TEST_P(FastPath, TheMapIsTheWalksMap) {
    const Image &i = Images()[GetParam()];
    const grading::GradeReport report = grading::GradeSymbol(i.image);
    ASSERT_TRUE(report.found) << i.name << ": " << report.problem;
    EXPECT_EQ(grading::GradeMapPixels(i.image, report), grading::GradeMapPixelsByWalk(i.image, report)) << i.name;
}

// Compares list by list and in order, so the same hits found in another sequence count as a
// difference. Positions and module widths must be exactly equal: the shortcut has to reach the
// same numbers, not close ones.
bool SameHits(const grading::HitTable &a, const grading::HitTable &b) {
    for (size_t d = 0; d < a.size(); ++d)
        for (size_t p = 0; p < a[d].size(); ++p)
            for (const auto list : {&grading::PatternHits::start, &grading::PatternHits::stop}) {
                const std::vector<grading::PatternHit> &x = a[d][p].*list, &y = b[d][p].*list;
                if (x.size() != y.size())
                    return false;
                for (size_t k = 0; k < x.size(); ++k)
                    if (x[k].x != y[k].x || x[k].y != y[k].y || x[k].module != y[k].module)
                        return false;
            }
    return true;
}

// Two empty tables would pass SameHits, so the caller uses this count to show that there was
// something to compare.
size_t HitCount(const grading::HitTable &hits) {
    size_t found = 0;
    for (const auto &direction : hits)
        for (const grading::PatternHits &h : direction)
            found += h.start.size() + h.stop.size();
    return found;
}

// At the image's threshold, which finds the symbol, and at the tiles' own.
TEST_P(FastPath, ThePatternsAreEveryLinesOwn) {
    const Image &i = Images()[GetParam()];
    // The threshold lies halfway between the darkest and lightest reflectance: extremes of 0.1 and
    // 0.9 would give 0.5.
    const grading::Extremes e = grading::ReflectanceExtremes(i.image);
    const grading::DarkMask global = grading::Binarise(i.image, (e.dark + e.light) / 2);
    const grading::HitTable hits = grading::ScanForPatterns(global);
    EXPECT_GT(HitCount(hits), 0u) << i.name;
    EXPECT_TRUE(SameHits(hits, grading::ScanForPatternsLineByLine(global))) << i.name;
    const grading::DarkMask local = grading::BinariseLocally(i.image);
    EXPECT_TRUE(SameHits(grading::ScanForPatterns(local), grading::ScanForPatternsLineByLine(local))) << i.name;
}

// The lines of a placed symbol as RowProfiles samples them: a quarter module
// apart from 2 X before the start to 2 X past the stop, every pixel down.
struct Lines {
    double u0 = 0, step = 0;
    int count = 0;
    std::vector<double> vs;
};

// With a module of 4 and a width of 276, samples are 1 apart from -8 to 284, which makes 293. The
// lines themselves start one module above the symbol and end one below it, so some of them miss
// its rows.
Lines LinesOf(const grading::SymbolFrame &frame, double apart) {
    Lines l;
    l.u0 = -2 * frame.module;
    l.step = frame.module / 4;
    l.count = static_cast<int>((frame.width + 4 * frame.module) / l.step) + 1;
    for (double v = -frame.module; v <= frame.height + frame.module; v += apart)
        l.vs.push_back(v);
    return l;
}

bool SameCharacter(const grading::CharacterScan &a, const grading::CharacterScan &b) {
    return a.codeword == b.codeword && a.cluster == b.cluster && a.decodability == b.decodability && a.left == b.left &&
           a.right == b.right;
}

// What a line reads, analysed for reading alone, is what its full analysis
// reads: the same characters where the same edges put them.
TEST_P(FastPath, ALineReadsAsItGrades) {
    const Image &i = Images()[GetParam()];
    const grading::SymbolPlace place = grading::PlaceSymbol(i.image);
    ASSERT_TRUE(place.found) << i.name << ": " << place.problem;
    const grading::ApertureSampler plain(i.image, place.frame, 0, grading::ReflectanceExtremes(i.image).light);
    const Lines lines = LinesOf(place.frame, 1.0);
    // Each kind of analysis has its own analyser and result, so neither can pass by picking up
    // what the other left behind.
    grading::ProfileAnalyser graded, read;
    grading::ProfileScan g, r;
    std::vector<float> line;
    size_t decoded = 0;
    for (const grading::Edges edges : {grading::Edges::Global, grading::Edges::Local})
        for (const double v : lines.vs) {
            plain.Line(lines.u0, lines.step, lines.count, v, line);
            graded.Analyse(line, lines.u0, lines.step, place.columns, -1, edges, g, grading::Analysis::Grade);
            read.Analyse(line, lines.u0, lines.step, place.columns, -1, edges, r, grading::Analysis::Read);
            EXPECT_TRUE(g.rmin == r.rmin && g.rmax == r.rmax && g.threshold == r.threshold) << i.name << " v " << v;
            EXPECT_TRUE(g.firstBar == r.firstBar && g.lastBar == r.lastBar && g.edgesOk == r.edgesOk)
                << i.name << " v " << v;
            // This has to stop the test on a mismatch, because the loop indexes both lists by the
            // length of the first.
            ASSERT_EQ(g.characters.size(), r.characters.size());
            for (size_t k = 0; k < g.characters.size(); ++k) {
                EXPECT_TRUE(SameCharacter(g.characters[k], r.characters[k])) << i.name << " v " << v << " slot " << k;
                decoded += g.characters[k].codeword >= 0;
            }
        }
    // Lines on which nothing decodes would agree trivially. Each line is analysed twice, once for
    // each kind of edges, so 109 lines give 218 analyses and must yield at least 110 codewords
    // between them.
    EXPECT_GT(decoded, lines.vs.size()) << i.name; // the lines read the symbol
}

// Compares the bits, so even 0.0 and -0.0 differ. Empty vectors are settled first, as their data()
// may be null and memcmp must not be given that.
bool SameFloats(const std::vector<float> &a, const std::vector<float> &b) {
    return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0);
}

// The aperture's box rows are made as lines read them: lines read in any
// order, by a sampler of their own, are the same floats.
TEST_P(FastPath, TheApertureSeesTheSameInAnyOrder) {
    const Image &i = Images()[GetParam()];
    const grading::SymbolPlace place = grading::PlaceSymbol(i.image);
    ASSERT_TRUE(place.found) << i.name << ": " << place.problem;
    const float paper = grading::ReflectanceExtremes(i.image).light;
    const double diameter = 0.8 * place.frame.module;
    // At 0.37 apart the lines fall at varying fractions of a pixel, and neighbouring lines often
    // share pixel rows.
    const Lines lines = LinesOf(place.frame, 0.37);
    const grading::ApertureSampler downwards(i.image, place.frame, diameter, paper);
    // Indexed by line and not by reading order, so the shuffled pass can look up its counterpart
    // under the same k.
    std::vector<std::vector<float>> seen(lines.vs.size());
    for (size_t k = 0; k < lines.vs.size(); ++k)
        downwards.Line(lines.u0, lines.step, lines.count, lines.vs[k], seen[k]);
    std::vector<size_t> order(lines.vs.size());
    for (size_t k = 0; k < order.size(); ++k)
        order[k] = k;
    // Seeded with the image's index, so each image gets its own order and a failure comes back on
    // the next run.
    std::shuffle(order.begin(), order.end(), std::mt19937(static_cast<uint32_t>(GetParam())));
    // A fresh sampler, because the first has already read every line and would have nothing left
    // to make in a new order. This pass also reads through one reused Grid where the first gave
    // the line's start, step and count each time, so both forms of Line are held to the same
    // floats.
    const grading::ApertureSampler shuffled(i.image, place.frame, diameter, paper);
    grading::LineGrid grid = shuffled.Grid(lines.u0, lines.step, lines.count);
    std::vector<float> line;
    for (const size_t k : order) {
        shuffled.Line(grid, lines.vs[k], line);
        EXPECT_TRUE(SameFloats(line, seen[k])) << i.name << " v " << lines.vs[k];
    }
}

// The range excludes its end, so it gives indices 0 to 5 for the six entries of Images(). An entry
// added there is not tested until the end is raised, and an end raised alone indexes past the
// vector.
INSTANTIATE_TEST_SUITE_P(Images, FastPath, ::testing::Range(size_t{0}, size_t{6}));

} // namespace
