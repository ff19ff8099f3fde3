#pragma once

#include <cstdint>

// Pixels taken off each side of every bar (x) and off its top and bottom (y);
// negative values were added.
struct Shave {
    int32_t x = 0;
    int32_t y = 0;
};
