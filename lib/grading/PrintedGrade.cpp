/*
 * Parses gain text and grades a simulated print of a master symbol. GradePrint first locates the
 * symbol in the unprinted master, because gains in X need its module before a print can be made.
 * It then prints, grades and, where asked, sweeps the margin from the same settings.
 */
#include "PrintedGrade.h"

#include <cmath>
#include <cstdlib>
#include <stdexcept>

#include "Reflectance.h"
#include "SymbolGrader.h"

namespace grading {

namespace {

GainSpec ParseGain(std::string text) {
    GainSpec g;
    if (!text.empty() && (text.back() == 'X' || text.back() == 'x')) {
        text.pop_back();
        g.inX = true;
    }
    char *end = nullptr;
    g.value = std::strtod(text.c_str(), &end);
    // strtod has to stop at the very end of the text, so "0.1Xa" and a bare "X" are refused, as
    // are infinities and NaN.
    if (text.empty() || end != text.c_str() + text.size() || !std::isfinite(g.value))
        throw std::invalid_argument("'" + text + "' is not a number of dots or of X (such as 0.1X)");
    if (std::fabs(g.value) > (g.inX ? 2.0 : 100.0))
        throw std::invalid_argument("'" + text + "' is out of range (at most 2 X or 100 dots either way)");
    return g;
}

} // namespace

std::pair<GainSpec, GainSpec> ParseGains(const std::string &text) {
    const size_t comma = text.find(',');
    const GainSpec x = ParseGain(text.substr(0, comma));
    // Everything after the first comma is the second gain, so "1,2,3" fails on "2,3".
    return {x, comma == std::string::npos ? x : ParseGain(text.substr(comma + 1))};
}

PrintedGrade GradePrint(const RasterView &master, const PrintRequest &request, const GradeOptions &options) {
    PrintedGrade result;
    const ReflectanceImage clean = FromRaster(master);
    const SymbolPlace place = PlaceSymbol(clean);
    if (!place.found) {
        result.report.problem = "the image holds no symbol to print: " + place.problem;
        return result;
    }
    // The module is in pixels, each printed as one dot: at 10 pixels, 0.1X is a gain of 1 dot.
    const double module = place.frame.module;
    PrintSettings settings = request.rest;
    settings.gainX = request.gainX.Dots(module);
    settings.gainY = request.gainY.Dots(module);
    result.print = SimulatePrint(master, settings);
    result.report = GradeSymbol(result.print, options);
    // A print that cannot be found or its rows read is still measured, where
    // the symbol it was printed from lies.
    if (!result.report.decoded && result.report.profileParameters.empty())
        result.report = MeasureAt(result.print, GradeSymbol(clean, options), options,
                                  "the print does not decode: " + result.report.problem);
    // Set after MeasureAt, whose result replaces the whole report.
    result.report.graded = GradedImage{settings, module};
    if (request.margin) {
        MarginWork work;
        work.everyStep = request.marginEveryStep;
        work.threads = request.threads;
        work.progress = request.progress;
        // The print graded above is the margin's print of no extra gain.
        work.gradeAtZero = result.report.decoded ? result.report.overall : 0;
        result.margin = SweepMargin(master, module, settings, options, work);
    }
    return result;
}

} // namespace grading
