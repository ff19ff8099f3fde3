#pragma once

#include "GradeReport.h"
#include "Reflectance.h"
#include "SymbolFrame.h"

#include <string>

namespace grading {

// Finds, reads and grades the one PDF417 symbol of the image.  A symbol that
// is missing or does not decode is a report with found or decoded false and
// the reason, not an exception.
GradeReport GradeSymbol(const ReflectanceImage &image, const GradeOptions &options = {});

// Where GradeSymbol finds the image's symbol, without grading it: found
// false, with GradeSymbol's problem, where it finds none.
struct SymbolPlace {
    bool found = false;
    std::string problem;
    SymbolFrame frame;
    int columns = 0;
};
SymbolPlace PlaceSymbol(const ReflectanceImage &image);

// The least error-correction level the practice checks take for a symbol of
// this many data codewords (its length descriptor's count, padding and all).
int RecommendedLevel(int dataCodewords);

// What can be measured of image where another image's report found its
// symbol, for a print of that image in which the symbol cannot be found or
// its rows read: the scans along the report's rows, the codewords they read,
// the practice checks.  It never decodes: problem says why.
GradeReport MeasureAt(const ReflectanceImage &image, const GradeReport &where, const GradeOptions &options,
                      const std::string &problem);

} // namespace grading
