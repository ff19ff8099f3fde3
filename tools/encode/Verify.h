#pragma once

#include <string>

#include "Raster.h"
#include "Shave.h"

// Reading a symbol back with zxing-cpp, an independent reader.

// False when the tool was built without zxing-cpp.
bool VerifyAvailable();
// Why not, in the user's words; "" when it is.
const char *VerifyUnavailableReason();

struct VerifyOutcome {
    bool ok = false;
    std::string detail; // why not, in the user's words
};

// The symbol must decode to exactly these bytes, with the reader-
// initialisation flag as expected.  The shave compensates the ink's spread on
// paper, so the image is first spread back by it: the symbol as it prints.
VerifyOutcome VerifySymbol(const RasterView &image, const std::string &message, bool readerInit, Shave spread);
