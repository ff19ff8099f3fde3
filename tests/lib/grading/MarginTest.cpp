// The margin against its rule: each step's print made and graded from
// scratch, and the ranges, best gain and shave read off those grades, with
// every step graded and with only the steps that decide them, on masters of
// every module width and level, zint's, and printers that blur, spread, lose
// ink, add noise and leave voids.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "GradingSupport.h"
#include "Margin.h"
#include "PrintModel.h"
#include "PrintedGrade.h"
#include "SymbolGrader.h"
#include "support/Messages.h"

namespace {

constexpr int kSteps = 10;
constexpr double kStep = 0.05;

// A step's print made from the master and graded as any image is.
double RuleGrade(const RasterView &master, const grading::GradedImage &graded, bool alongRows, int k) {
    grading::PrintSettings s = *graded.print;
    (alongRows ? s.gainX : s.gainY) += k * kStep * graded.module;
    const grading::GradeReport r = grading::GradeSymbol(grading::SimulatePrint(master, s));
    return r.decoded ? r.overall : 0;
}

std::string Text(const std::optional<grading::GainRange> &r) {
    if (!r)
        return "none";
    char b[64];
    std::snprintf(b, sizeof b, "%+.2f to %+.2f", r->low, r->high);
    return b;
}

// The first of the longest runs of steps graded at least grade.
std::optional<grading::GainRange> LongestRun(const std::vector<double> &grades, double grade) {
    std::optional<grading::GainRange> best;
    int bestLength = 0, length = 0;
    for (int i = 0; i < static_cast<int>(grades.size()); ++i) {
        length = grades[i] >= grade ? length + 1 : 0;
        if (length > bestLength) {
            bestLength = length;
            best = grading::GainRange{(i - length + 1 - kSteps) * kStep, (i - kSteps) * kStep};
        }
    }
    return best;
}

// The axis's figures are those of the rule's grade at every step; its points
// are every step (a table) or some of them, each the rule's grade there.
void ExpectTheRulesAxis(const grading::MarginAxis &axis, const std::vector<double> &grades, double module,
                        bool everyStep, const std::string &where) {
    if (everyStep) {
        EXPECT_EQ(axis.points.size(), grades.size()) << where;
    }
    for (const grading::MarginPoint &p : axis.points) {
        const int k = static_cast<int>(std::lround(p.gain / kStep));
        ASSERT_LE(std::abs(k), kSteps) << where;
        EXPECT_NEAR(p.gain, k * kStep, 1e-12) << where;
        const int at = k + kSteps;
        EXPECT_EQ(p.grade, grades[static_cast<size_t>(at)]) << where << " at step " << k;
    }
    EXPECT_EQ(Text(axis.keepsC), Text(LongestRun(grades, 1.5))) << where;
    EXPECT_EQ(Text(axis.keepsB), Text(LongestRun(grades, 2.5))) << where;
    double top = 0;
    for (const double g : grades)
        top = std::max(top, g);
    const std::optional<grading::GainRange> plateau = LongestRun(grades, top);
    EXPECT_NEAR(axis.best, (plateau->low + plateau->high) / 2, 1e-12) << where;
    const std::optional<grading::GainRange> c = LongestRun(grades, 1.5);
    if (c)
        EXPECT_EQ(axis.centringShave, std::lround(-(c->low + c->high) / 2 * module / 2)) << where;
    else
        EXPECT_FALSE(axis.centringShave) << where;
}

struct MarginCase {
    const char *name;
    gradetest::Drawn (*master)();
    const char *gain;
    double blur, noise, voids;
};

gradetest::Drawn Narrow() { return gradetest::Encode(testmessages::Random(30, 3), 1, 0); }
gradetest::Drawn Text2() { return gradetest::Encode("The margin graded at every step", 2, 8); }
gradetest::Drawn Bytes3() { return gradetest::Encode(testmessages::Random(90, 5), 3, 5); }
gradetest::Drawn Wide8() { return gradetest::Encode("wide", 8, 4); }

// Across its rows this master's print grades A at +0.40 X of extra gain, F at
// +0.45 X and A again at +0.50 X: no step may be taken to grade as its
// neighbours do.
gradetest::Drawn Dip() {
    const std::string message("\x04\xd4\xb3\x5c\x06\x67\x5b\x72\x34\x6b\x3e\x88\xa5\xc4\xcf\x0d\x22\xd9\x38\x8a\x4b"
                              "\xdb\xba\x0b\x0d\x1b\xda\xc5\x52\xbe\xbb\x44\xb7\xbd\x82\x48\x53\x50\x4d\x4c\x38\x3f"
                              "\x51\x9e\x31\xfe\xd3\xed\x07\x1d\x78\xd8\x47\x79\x02\x7b\xb6\x7b\x2f\xf4",
                              60);
    return gradetest::Encode(message, 7, 1, "--row-height " + std::to_string(4 * 7 / 300.0));
}

gradetest::Drawn Zint() {
    if (std::string(PDF417_ZINT_PATH).empty() || std::string(PDF417_ZINT_PATH).find("NOTFOUND") != std::string::npos)
        return {};
    const std::string path = gradetest::TempPath("zint-margin.png");
    const std::string command = std::string("'") + PDF417_ZINT_PATH + "' -b 55 --secure=4 --scale=2 -o '" + path +
                                "' -d 'zint, in the margin' >/dev/null 2>&1";
    if (std::system(command.c_str()) != 0)
        return {};
    gradetest::Drawn d;
    d.grey = ReadImageFile(path);
    d.raster = ToRaster(d.grey);
    std::remove(path.c_str());
    return d;
}

class Margin : public ::testing::TestWithParam<MarginCase> {};

TEST_P(Margin, IsWhatEveryStepsGradeKeeps) {
    const MarginCase &c = GetParam();
    const gradetest::Drawn d = c.master();
    if (d.raster.width == 0)
        GTEST_SKIP() << "zint is not installed (scripts/setup installs it)";
    grading::PrintRequest request;
    std::tie(request.gainX, request.gainY) = grading::ParseGains(c.gain);
    request.rest.blur = c.blur;
    request.rest.noise = c.noise;
    request.rest.voids = c.voids;
    request.margin = true;
    std::vector<std::vector<double>> rule;
    for (const bool everyStep : {true, false}) {
        request.marginEveryStep = everyStep;
        const grading::PrintedGrade p = grading::GradePrint(d.raster.View(), request, {});
        ASSERT_TRUE(p.margin && p.report.graded.print) << p.report.problem;
        EXPECT_EQ(p.margin->everyStep, everyStep);
        for (const bool alongRows : {true, false}) {
            if (rule.size() < 2) {
                std::vector<double> grades;
                for (int k = -kSteps; k <= kSteps; ++k)
                    grades.push_back(RuleGrade(d.raster.View(), p.report.graded, alongRows, k));
                rule.push_back(grades);
            }
            ExpectTheRulesAxis(alongRows ? p.margin->x : p.margin->y, rule[alongRows ? 0 : 1], p.margin->module,
                               everyStep,
                               std::string(c.name) + (alongRows ? ", along rows" : ", across rows") +
                                   (everyStep ? ", every step" : ", deciding steps"));
        }
    }
}

const MarginCase kCases[] = {
    {"X 1, level 0, a good printer", Narrow, "0", 0, 0, 0},
    {"X 2, level 8, spread and blurred", Text2, "0.1X", 0.7, 0, 0},
    {"X 3, level 5, losing ink, noisy", Bytes3, "-0.2X,0.15X", 1.0, 0.04, 0},
    {"X 8, level 4, far off", Wide8, "0.45X", 0.4, 0, 0},
    {"X 7, level 1, a dip across the rows", Dip, "0.3X", 0.5, 0, 0.02},
    {"zint, spread and voids", Zint, "0.2X", 0.6, 0.02, 0.01},
};
INSTANTIATE_TEST_SUITE_P(Masters, Margin, ::testing::ValuesIn(kCases));

} // namespace

namespace {

std::string Figures(const grading::MarginAxis &a) {
    return Text(a.keepsC) + " " + Text(a.keepsB) + " " + std::to_string(a.best) + " " +
           (a.centringShave ? std::to_string(*a.centringShave) : "none");
}

// Grades as prints have them: whole grades, and means of start/stop grades
// just below them; runs of alike grades with dips between.
std::vector<double> RandomAxis(std::mt19937 &random) {
    static const double kGrades[] = {0, 1, 2, 3, 4, 3.98, 2.5, 1.5, 3.5};
    std::vector<double> grades;
    while (grades.size() < kSteps * 2 + 1) {
        const double g = kGrades[random() % 9];
        for (size_t n = 1 + random() % 6; n > 0 && grades.size() < kSteps * 2 + 1; --n)
            grades.push_back(g);
    }
    return grades;
}

// Whenever the rule says the steps graded decide an axis, any grades of the
// steps left give the same figures; and once every step is graded it is
// decided.
// The steps from no extra gain outwards, as the margin grades them.
std::vector<size_t> Outwards() {
    const auto middle = static_cast<size_t>(kSteps);
    std::vector<size_t> order{middle};
    for (size_t d = 1; d <= middle; ++d)
        for (const size_t at : {middle - d, middle + d})
            order.push_back(at);
    return order;
}

TEST(MarginDecided, NoGradeOfTheStepsLeftChangesTheFigures) {
    std::mt19937 random(34);
    int decidedEarly = 0;
    for (int trial = 0; trial < 2000; ++trial) {
        const std::vector<double> grades = RandomAxis(random);
        grading::MarginAxisGrades known;
        size_t graded = 0;
        const std::vector<size_t> order = Outwards();
        while (!grading::MarginAxisDecided(known)) {
            ASSERT_LT(graded, order.size()) << "trial " << trial << ": every step graded and still not decided";
            known[order[graded]] = grades[order[graded]];
            ++graded;
        }
        decidedEarly += graded < order.size();
        const std::string figures = Figures(grading::SummariseMarginAxis(known, 4));
        for (int completion = 0; completion < 20; ++completion) {
            grading::MarginAxisGrades filled = known;
            for (std::optional<double> &g : filled)
                if (!g)
                    g = RandomAxis(random)[random() % (kSteps * 2 + 1)];
            ASSERT_EQ(Figures(grading::SummariseMarginAxis(filled, 4)), figures) << "trial " << trial;
        }
    }
    EXPECT_GT(decidedEarly, 0); // some axes are decided before every step is graded
}

} // namespace
