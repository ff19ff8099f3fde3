#pragma once

#include <string>

#include "EncodeGrade.h"
#include "FitLayouts.h"

// What pdf417-encode --fit says of its search, and the preview with it.

struct Options;

// The field and what a host sends beside it, as --fit's flags give them: the
// resolution is the printer profile's unless --resolution gives it.
FitRequest FitRequestOf(const Options &options);

// The printer the layouts are judged on: the profile's means and the spread
// of its gains, each unless a print flag gives it (a gain given has no
// spread); without either, a printer with no gain and no blur.  A profile of
// another resolution than the field's is a UsageError.
grading::FitPrinter FitPrinterFor(const GradeRequest &request, double resolution);

// The field and the printer in a line; source names the profile, if any.
std::string FitHeading(const FitRequest &request, const grading::FitPrinter &printer, const GradeRequest &given,
                       const std::string &source);

// How many settings were tried and what became of them.
std::string FitCounts(const FitSearch &search);

// The best layouts ranked, a line each under a header line.
std::string FitTable(const FitSearch &search);

// The chosen layout's records as pdf417-encode flags: "--params-only --param ...".
std::string FitParamFlags(const FitCandidate &candidate);

// Every candidate graded, best first, then those not graded, as JSON: the
// field, the printer, the counts, and each candidate's settings, symbol,
// grades, ranges and records.
std::string FitJson(const FitRequest &request, const grading::FitPrinter &printer, const FitSearch &search);
