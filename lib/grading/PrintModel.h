#pragma once

#include <cstdint>

#include "Raster.h"
#include "Reflectance.h"

namespace grading {

// How a printer and paper turn the one-bit image into reflectance.
struct PrintSettings {
    double gainX = 0, gainY = 0; // dots added to each bar's width and height (negative: lost)
    double blur = 0;             // Gaussian sigma, dots
    double ink = 0.05, paper = 0.85;
    double noise = 0; // sigma of added reflectance noise
    double voids = 0; // share of dark pixels left unprinted
    uint32_t seed = 1;
};

// One image pixel is one printer dot.  Gain is applied exactly to a quarter
// dot, as the Minkowski sum (or difference) of the bars with a rectangle.
ReflectanceImage SimulatePrint(const RasterView &image, const PrintSettings &settings);

} // namespace grading
