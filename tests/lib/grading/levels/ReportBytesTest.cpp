// The grader's reports, byte for byte, at every processor level the machine
// runs and on one thread or many.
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

// Checks that grading gives the same text whatever the processor level or thread count. A few
// symbols are encoded once, each is reported on one thread at CpuLevel::Reference, and that text
// becomes the rule against which the reports at each level the machine accepts, on 1, 3 and 8
// threads, are compared. The active level is shared state outside the test, so it is saved first
// and restored last.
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

grading::PrintRequest Print(const char *gain, double blur, int threads) {
    grading::PrintRequest request;
    std::tie(request.gainX, request.gainY) = grading::ParseGains(gain);
    request.rest.blur = blur;
    // Reports dereferences the margin of the result, so it has to be asked for.
    request.margin = true;
    request.threads = threads;
    return request;
}

// Every report of one symbol: the image as given, turned and inverted, and a
// print with its margin.
std::string Reports(const gradetest::Drawn &d, int threads) {
    // No thread count goes into these three grades; threads reaches only the print below.
    std::string all = grading::ReportJson(grading::GradeSymbol(grading::FromGrey(d.grey)));
    all += grading::ReportJson(grading::GradeSymbol(grading::FromGrey(gradetest::Turn(gradetest::Pad(d.grey, 9), 1))));
    all += grading::ReportJson(grading::GradeSymbol(grading::FromGrey(gradetest::Invert(gradetest::Pad(d.grey, 9)))));
    const grading::PrintedGrade p = grading::GradePrint(d.raster.View(), Print("0.1X,-0.2X", 0.7, threads), {});
    return all + grading::ReportJson(p.report) + grading::MarginJson(*p.margin);
}

TEST(ReportBytes, TheSameAtEveryLevelAndOnAnyNumberOfThreads) {
    const CpuLevel started = ActiveCpuLevel();
    for (const Symbol &s : Symbols()) {
        // Set again for each symbol, since the level loop leaves its last level in force.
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
    // A failed EXPECT_EQ does not leave the test, so the restore is still reached.
    LowerCpuLevel(started);
}

} // namespace
