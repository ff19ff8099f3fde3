#pragma once

#include <cstdint>
#include <string>

#include "Raster.h"

// Reading a symbol back with zxing-cpp, an independent reader.

// False when the tool was built without zxing-cpp.
bool VerifyAvailable();

// Pixels taken off each side of every bar (x) and off its top and bottom (y);
// negative values were added.
struct Shave {
    int32_t x = 0;
    int32_t y = 0;
};

struct VerifyOutcome {
    bool ok = false;
    std::string detail; // why not, in the user's words
};

// The symbol must decode to exactly these bytes, with the reader-
// initialisation flag as expected.  The shave compensates the ink's spread on
// paper, so the image is first spread back by it: the symbol as it prints.
VerifyOutcome VerifySymbol(const RasterView &image, const std::string &message, bool readerInit, Shave spread);
