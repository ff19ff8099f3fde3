#pragma once

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "GradeReport.h"
#include "PrintModel.h"
#include "Raster.h"

namespace grading {

struct MarginPoint {
    double gain = 0;  // added to the printer's own, in X
    double grade = 0; // overall, 0 when it does not decode
};

struct GainRange {
    double low = 0, high = 0; // in X
};

struct MarginAxis {
    std::vector<MarginPoint> points; // the steps graded
    std::optional<GainRange> keepsC, keepsB;
    double best = 0; // the gain graded highest, in the middle of its plateau
    // The shave per side, in pixels, that would centre the grade-C range on
    // this printer: to add to the image's own.
    std::optional<int> centringShave;
};

struct MarginReport {
    double module = 0;      // X, pixels
    bool everyStep = false; // every step graded, or only those that decide the figures
    MarginAxis x, y;
};

// An axis's grade at each step from -0.5 X to +0.5 X, none where it is not
// graded.
constexpr int kMarginSteps = 21;
using MarginAxisGrades = std::array<std::optional<double>, kMarginSteps>;

// The ranges, best gain and shave of the grades, a step not graded counted as
// failing every grade; the points are the steps graded.
MarginAxis SummariseMarginAxis(const MarginAxisGrades &grades, double module);
// Whether those are the same whatever grades the steps not graded have.
bool MarginAxisDecided(const MarginAxisGrades &grades);

// Told as the prints are graded: how many of how many.  Called from one
// thread at a time, not always the caller's.
using MarginProgress = std::function<void(int done, int total)>;

// How the margin's prints are graded: every step (for a table or a plot of
// them) or only the steps that decide the figures; on threads prints at once
// (0: one per core of the host, at most kMaxMarginThreads, and fewer for
// an image so large that their memory would pass a gigabyte or so); and the grade of
// the print with no extra gain when it is known already.  The report is the
// same, byte for byte, on any number of threads.
constexpr int kMaxMarginThreads = 16;
struct MarginWork {
    bool everyStep = false;
    int threads = 0;
    std::optional<double> gradeAtZero;
    MarginProgress progress;
};

// Grades the print of image over extra gain from -0.5 X to +0.5 X in steps
// of 0.05 X, on each axis alone, the rest of the print as settings says.  A
// grade need not fall or rise with the gain (a step can grade below both of
// its neighbours), so no step is taken to grade as others do: either every
// step is graded, or the steps from no extra gain outwards until what the
// steps left could grade cannot change the ranges, the best gain or the
// shave.  Steps that print alike are one print; the step of no extra gain is
// one print for both axes, and not made again when work knows its grade.
MarginReport SweepMargin(const RasterView &image, double modulePx, const PrintSettings &settings,
                         const GradeOptions &options, const MarginWork &work = {});

std::string MarginText(const MarginReport &margin);
// A JSON object: {"module_px", "method" ("sweep" or "deciding"), "x": axis, "y": axis}, each axis {"points":
// [[gain, grade]...] (the steps graded),
// "keeps_c", "keeps_b" ([low, high] or null), "best", "centring_shave" (or null)}.
std::string MarginJson(const MarginReport &margin);
// Grade against gain, both axes, as an SVG picture.
std::string MarginSvg(const MarginReport &margin);

} // namespace grading
