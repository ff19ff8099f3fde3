#pragma once

#include <optional>
#include <string>

namespace grading {

struct GradeReport;
struct ReflectanceImage;

// The scan's and the printer's resolutions, for figures in printer dots.
struct Resolutions {
    std::optional<double> scan;    // pixels per inch
    std::optional<double> printer; // dots per inch; unknown: the scan's, one pixel a dot
};

// Dot figures need the scan to resolve a printer dot: 2 pixels a dot, give
// or take the rounding of a PNG's pixels per metre.
constexpr double kMinPixelsPerDot = 2;
inline bool ResolvesDots(double pixelsPerDot) { return pixelsPerDot >= kMinPixelsPerDot * (1 - 1e-3); }

// What the print did to the ideal symbol, as a verifier reports it beside the
// grade.  Gains are of the inked areas' width (along the rows) and height
// (across them), negative where ink was lost; blur is the edges' Gaussian
// sigma, the scan's own pixel taken out.
struct PrintGrowth {
    bool measured = false;
    std::string problem; // why nothing was measured
    double alongX = 0, acrossX = 0, blurX = 0;
    double ink = 0, paper = 0; // reflectance
    double pixelsPerDot = 0;   // 0 where not known
    std::optional<double> alongDots, acrossDots, blurDots;
    std::string dotsProblem; // why the dot figures are missing
};

// Fits the ideal symbol the decoded report's codewords define, grown on each
// axis and blurred, to the image the report graded: along each row's middle,
// and across the rows through whole rows at once (where growth along them
// sums out).  A report that did not decode is not measured.
PrintGrowth MeasurePrintGrowth(const ReflectanceImage &image, const GradeReport &report,
                               const Resolutions &resolutions);

// The report with its growth measured on the image it graded, for a symbol
// that was found.
void AddPrintGrowth(GradeReport &report, const ReflectanceImage &image, const Resolutions &resolutions);

} // namespace grading
