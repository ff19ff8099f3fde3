#pragma once

#include <cstdint>

// Pixels taken off each side of every bar (x) and off its top and bottom (y);
// negative values were added.
struct Shave {
    int32_t x = 0;
    int32_t y = 0;
};

// The x-shave from which the drawn image reads poorly on screen, or not at
// all: a quarter of the module, rounded up.  Below it a reader still takes
// the bars as drawn; the advice and the note both follow this one rule.
constexpr int32_t ScreenShaveLimit(int32_t modulePixels) { return modulePixels / 4 + (modulePixels % 4 != 0); }
