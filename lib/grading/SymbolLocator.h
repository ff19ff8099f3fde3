#pragma once

#include <optional>
#include <string>

#include "Reflectance.h"
#include "SymbolFrame.h"
#include "Threshold.h"

namespace grading {

// The most a symbol may be skewed and still be graded, in degrees.
constexpr double kMaxSkewDegrees = 10;

struct Located {
    bool found = false;
    std::string problem; // why not, in a user's words
    SymbolFrame frame;
    Extremes extremes; // the image's darkest and lightest percent
    // Set when the image holds more than the symbol (a label on a page, other
    // marks): the part to grade it in, as if that were the whole image.
    std::optional<PixelBox> region;
};

// Finds the one PDF417 symbol in the image from its start and stop patterns,
// in any of the four quarter turns, either polarity, skewed up to
// kMaxSkewDegrees, wherever it lies; more than one is refused, with how many
// there are and where.
Located LocateSymbol(const ReflectanceImage &image);

} // namespace grading
