// The grader's shortcuts against the rules they keep to, on symbols as people
// grade them: clean, turned, skewed, printed with gain, blur, noise and voids,
// and damaged so that codewords go unread.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "GradeMap.h"
#include "GradingSupport.h"
#include "PatternScan.h"
#include "PrintModel.h"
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
    for (int y = g.height / 3; y < g.height / 2; ++y)
        for (int x = g.width / 3; x < g.width / 2; ++x)
            g.Row(y)[x] = 255;
    for (int x = 0; x < g.width; ++x)
        g.Row(g.height / 2 + 3)[x] = 0;
    return g;
}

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

TEST_P(FastPath, TheMapIsTheWalksMap) {
    const Image &i = Images()[GetParam()];
    const grading::GradeReport report = grading::GradeSymbol(i.image);
    ASSERT_TRUE(report.found) << i.name << ": " << report.problem;
    EXPECT_EQ(grading::GradeMapPixels(i.image, report), grading::GradeMapPixelsByWalk(i.image, report)) << i.name;
}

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
    const grading::Extremes e = grading::ReflectanceExtremes(i.image);
    const grading::DarkMask global = grading::Binarise(i.image, (e.dark + e.light) / 2);
    const grading::HitTable hits = grading::ScanForPatterns(global);
    EXPECT_GT(HitCount(hits), 0u) << i.name;
    EXPECT_TRUE(SameHits(hits, grading::ScanForPatternsLineByLine(global))) << i.name;
    const grading::DarkMask local = grading::BinariseLocally(i.image);
    EXPECT_TRUE(SameHits(grading::ScanForPatterns(local), grading::ScanForPatternsLineByLine(local))) << i.name;
}

INSTANTIATE_TEST_SUITE_P(Images, FastPath, ::testing::Range(size_t{0}, size_t{6}));

} // namespace
