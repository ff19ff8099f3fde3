#pragma once

#include <string>

#include "Reflectance.h"
#include "SymbolFrame.h"

namespace grading {

struct Located {
    bool found = false;
    std::string problem; // why not, in a user's words
    SymbolFrame frame;
};

// Finds the one PDF417 symbol in the image from its start and stop patterns,
// in any of the four quarter turns, either polarity, skewed a few degrees.
Located LocateSymbol(const ReflectanceImage &image);

} // namespace grading
