#pragma once

#include <string>

#include "Raster.h"

// Reading a symbol back with zxing-cpp, an independent reader.

// False when the tool was built without zxing-cpp.
bool VerifyAvailable();

struct VerifyOutcome {
    bool ok = false;
    std::string detail; // why not, in the user's words
};

// The symbol must decode to exactly these bytes, with the reader-
// initialisation flag as expected.
VerifyOutcome VerifySymbol(const RasterView &image, const std::string &message, bool readerInit);
