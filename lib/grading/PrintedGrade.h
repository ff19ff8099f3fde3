#pragma once

#include <optional>
#include <string>

#include "GradeReport.h"
#include "Margin.h"
#include "PrintModel.h"
#include "Raster.h"
#include "Reflectance.h"

namespace grading {

// A print gain as a user gives it: dots, or a share of X ("0.1X").
struct GainSpec {
    double value = 0;
    bool inX = false;
    double Dots(double module) const { return inX ? value * module : value; }
};

// Parses "G" or "GX,GY"; one value stands for both axes.  Throws
// std::invalid_argument with a message naming what is wrong.
std::pair<GainSpec, GainSpec> ParseGains(const std::string &text);

struct PrintRequest {
    GainSpec gainX, gainY;
    PrintSettings rest; // blur, ink, paper, noise, voids, seed; its gains are ignored
    bool margin = false;
    bool marginEveryStep = false; // every step of the margin graded, for a table or a plot
    int threads = 0;              // the margin's prints at once; 0: one per core
    MarginProgress progress;      // told as the margin's prints are graded; may be empty
};

struct PrintedGrade {
    GradeReport report; // of the simulated print
    ReflectanceImage print;
    std::optional<MarginReport> margin;
};

// Prints the one-bit master as the request says and grades the print; gains
// in X are taken from the master's own module.  A master with no symbol is a
// report of the master that says so, with no print made.  A print in which
// the symbol cannot be found or its rows read is measured where the master's
// symbol lies, and does not decode.
PrintedGrade GradePrint(const RasterView &master, const PrintRequest &request, const GradeOptions &options);

} // namespace grading
