#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "GradeReport.h"
#include "PrintModel.h"
#include "PrinterProfile.h"
#include "Raster.h"

namespace grading {

// Which of the layouts a field can hold grades best on one printer: each
// layout's symbol printed at the printer's measured gain (and at the ends of
// the gains its scans spread over), then the range of extra gain around it,
// in steps of 0.05 X, over which it keeps grade B and grade C.

// The printer, in its own dots: the print model at its mean gains, and the
// gains measured along and across the rows (the mean alone when no spread).
struct FitPrinter {
    PrintSettings print;
    Spread along, across;
};

// The printer a profile measured (its means and the spread of its gains).
FitPrinter FitPrinterOf(const PrinterProfile &profile);

constexpr double kFitStep = 0.05; // X
constexpr int kFitSteps = 10;     // each side of the printer's gain, as the margin's
constexpr int kFitTableRows = 5;  // the layouts ranked in full

// One layout: the one-bit image drawn for it, one pixel a printer dot.
struct FitLayout {
    RasterView master;
    int moduleDots = 0;
    const std::string *message = nullptr; // the bytes it must read back as, when known
};

// The steps of extra gain, below and above the printer's own, over which a
// grade is kept without a break; none when it is not kept at every gain the
// printer was measured at.
struct KeptSteps {
    int below = 0, above = 0;
    int Width() const { return below + above; }
};

struct AxisKeeps {
    std::optional<KeptSteps> b, c;
};

struct LayoutScore {
    enum class Fate {
        Ranked,         // among the kFitTableRows best, in order, its ranges found in full
        Measured,       // below them, its ranges found in full
        Dropped,        // below them whatever its ranges, which were not all found
        Eligible,       // decodes at a level the practice check takes: to be graded
        BelowRecommend, // its level is below the practice check's for its data codewords
        NoSymbol,       // the image as drawn does not decode
    };
    bool Graded() const { return fate == Fate::Ranked || fate == Fate::Measured || fate == Fate::Dropped; }
    Fate fate = Fate::NoSymbol;
    std::string problem; // why the image does not decode
    // The symbol as drawn.
    int rows = 0, columns = 0, level = -1, dataCodewords = 0, recommendedLevel = 0;
    int moduleDots = 0, rowDots = 0;
    int SpareCodewords() const { return (2 << level) - (2 << recommendedLevel); }
    // As printed.
    double grade = 0; // at the printer's mean gains; 0 when it does not decode
    double held = 0;  // the lowest over the mean and the ends of the spread
    AxisKeeps along, across;
};

// What the image as drawn is (rows, columns, level, data codewords, row
// height): Eligible when it decodes at a level the practice check takes for
// its data, BelowRecommend or NoSymbol otherwise.
LayoutScore DrawnLayout(const FitLayout &layout, const GradeOptions &options);

struct FitWork {
    int threads = 0; // prints graded at once; 0: one per core, at most kMaxMarginThreads
};

struct FitRanking {
    std::vector<LayoutScore> scores; // in the order of the layouts
    // The graded layouts: the ranked best first, then the others by their
    // grade, level, module and rows, which is no ranking.
    std::vector<size_t> order;
    size_t prints = 0; // graded, each print once
};

// Grades and ranks the layouts.  The best keeps grade B over the widest
// range of gain (the narrower axis's, then the wider's), then grades highest
// at the printer's gains, then keeps C over the widest range; then more error
// correction, then the larger module, then the taller rows.  The same,
// byte for byte, on any number of threads.
FitRanking RankLayouts(const std::vector<FitLayout> &layouts, const FitPrinter &printer, const GradeOptions &options,
                       const FitWork &work = {});

// The steps' gains, in X: "-0.15 X to +0.20 X", or "none".
std::string KeptText(const std::optional<KeptSteps> &kept);

} // namespace grading
