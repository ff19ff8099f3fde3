#pragma once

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
    std::vector<MarginPoint> points;
    std::optional<GainRange> keepsC, keepsB;
    double best = 0; // the gain graded highest, in the middle of its plateau
    // The shave per side, in pixels, that would centre the grade-C range on
    // this printer: to add to the image's own.
    std::optional<int> centringShave;
};

struct MarginReport {
    double module = 0; // X, pixels
    MarginAxis x, y;
};

// Told after each print of the sweep is graded: how many of how many.
using MarginProgress = std::function<void(int done, int total)>;

// Grades the print of image over extra gain from -0.5 X to +0.5 X in steps of
// 0.05 X, on each axis alone, the rest of the print as settings says.
MarginReport SweepMargin(const RasterView &image, double modulePx, const PrintSettings &settings,
                         const GradeOptions &options, const MarginProgress &progress = {});

std::string MarginText(const MarginReport &margin);
// A JSON object: {"module_px", "x": axis, "y": axis}, each axis {"points": [[gain, grade]...],
// "keeps_c", "keeps_b" ([low, high] or null), "best", "centring_shave" (or null)}.
std::string MarginJson(const MarginReport &margin);
// Grade against gain, both axes, as an SVG picture.
std::string MarginSvg(const MarginReport &margin);

} // namespace grading
