// The grader's reports, byte for byte, at every processor level the machine
// runs and on one thread or many; and the margin found by bisection against
// the sweep, its rule.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "GradeText.h"
#include "GradingSupport.h"
#include "Margin.h"
#include "PrintedGrade.h"
#include "SymbolGrader.h"
#include "common/CpuLevel.h"

namespace {

struct Symbol {
    const char *name;
    gradetest::Drawn drawn;
};

const std::vector<Symbol> &Symbols() {
    static const std::vector<Symbol> symbols = [] {
        std::vector<Symbol> s;
        s.push_back({"text, X 2, level 2", gradetest::Encode("Grading at the speed of a read", 2, 2)});
        s.push_back({"bytes, X 3, level 5", gradetest::Encode(std::string("\x01\xfe\x7f\x80 bytes", 10), 3, 5)});
        s.push_back({"digits, X 1, level 0", gradetest::Encode("0123456789012345678901234567890123", 1, 0)});
        return s;
    }();
    return symbols;
}

grading::PrintRequest Print(const char *gain, double blur, int threads, bool table) {
    grading::PrintRequest request;
    std::tie(request.gainX, request.gainY) = grading::ParseGains(gain);
    request.rest.blur = blur;
    request.margin = true;
    request.marginTable = table;
    request.threads = threads;
    return request;
}

// Every report of one symbol: the image as given, turned and inverted, and
// prints with their margins found and swept.
std::string Reports(const gradetest::Drawn &d, int threads) {
    std::string all = grading::ReportJson(grading::GradeSymbol(grading::FromGrey(d.grey)));
    all += grading::ReportJson(grading::GradeSymbol(grading::FromGrey(gradetest::Turn(gradetest::Pad(d.grey, 9), 1))));
    all += grading::ReportJson(grading::GradeSymbol(grading::FromGrey(gradetest::Invert(gradetest::Pad(d.grey, 9)))));
    for (const bool table : {false, true}) {
        const grading::PrintedGrade p = grading::GradePrint(d.raster.View(), Print("0.1X,-0.2X", 0.7, threads, table),
                                                            {});
        all += grading::ReportJson(p.report) + grading::MarginJson(*p.margin);
    }
    return all;
}

TEST(ReportBytes, TheSameAtEveryLevelAndOnAnyNumberOfThreads) {
    const CpuLevel started = ActiveCpuLevel();
    for (const Symbol &s : Symbols()) {
        LowerCpuLevel(CpuLevel::Reference);
        const std::string rule = Reports(s.drawn, 1);
        for (size_t level = 0; level < kCpuLevels; ++level) {
            if (LowerCpuLevel(static_cast<CpuLevel>(level)) != static_cast<CpuLevel>(level))
                continue; // beyond this machine
            for (const int threads : {1, 3, 8})
                EXPECT_EQ(Reports(s.drawn, threads), rule)
                    << s.name << " at " << kCpuLevelNames[level] << " on " << threads << " threads";
        }
    }
    LowerCpuLevel(started);
}

struct MarginCase {
    const char *gain;
    double blur;
};

class FoundMargin : public ::testing::TestWithParam<MarginCase> {};

// The bisection's ranges, best gain and shave are the sweep's; each gain it
// graded, graded as the sweep graded it.
TEST_P(FoundMargin, IsTheSweepsMargin) {
    for (const Symbol &s : Symbols()) {
        const grading::PrintedGrade found = grading::GradePrint(s.drawn.raster.View(),
                                                                Print(GetParam().gain, GetParam().blur, 0, false), {});
        const grading::PrintedGrade swept = grading::GradePrint(s.drawn.raster.View(),
                                                                Print(GetParam().gain, GetParam().blur, 0, true), {});
        ASSERT_TRUE(found.margin && swept.margin);
        EXPECT_FALSE(found.margin->swept);
        EXPECT_TRUE(swept.margin->swept);
        for (const auto &[f, w] :
             {std::pair{&found.margin->x, &swept.margin->x}, std::pair{&found.margin->y, &swept.margin->y}}) {
            const auto range = [](const std::optional<grading::GainRange> &r) {
                return r ? std::to_string(r->low) + " to " + std::to_string(r->high) : std::string("none");
            };
            EXPECT_EQ(range(f->keepsC), range(w->keepsC)) << s.name;
            EXPECT_EQ(range(f->keepsB), range(w->keepsB)) << s.name;
            EXPECT_EQ(f->best, w->best) << s.name;
            EXPECT_EQ(f->centringShave, w->centringShave) << s.name;
            EXPECT_LT(f->points.size(), w->points.size()) << s.name;
            for (const grading::MarginPoint &p : f->points) {
                const auto at = std::find_if(w->points.begin(), w->points.end(), [&](const grading::MarginPoint &q) {
                    return std::fabs(q.gain - p.gain) < 1e-9;
                });
                ASSERT_NE(at, w->points.end());
                EXPECT_EQ(at->grade, p.grade) << s.name << " at " << p.gain;
            }
        }
    }
}

// A good printer, one that spreads and blurs, one that loses ink, one far off.
const MarginCase kMargins[] = {{"0", 0}, {"0.2X", 1.0}, {"-0.3X,0.1X", 0.5}, {"0.45X", 0.4}};
INSTANTIATE_TEST_SUITE_P(Printers, FoundMargin, ::testing::ValuesIn(kMargins));

} // namespace
