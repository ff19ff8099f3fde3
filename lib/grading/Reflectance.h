#pragma once

#include <cstdint>
#include <vector>

#include "GreyImage.h"
#include "Raster.h"

namespace grading {

// Reflectance 0 (black) to 1 (white) per pixel, as a verifier's calibrated
// camera would see the print.
struct ReflectanceImage {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<float> r;

    float At(int32_t x, int32_t y) const { return r[static_cast<size_t>(y) * static_cast<size_t>(width) + x]; }
};

// A box of pixels: x0 and y0 inside it, x1 and y1 just past it.
struct PixelBox {
    int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

// The box's pixels as an image of their own.
ReflectanceImage Crop(const ReflectanceImage &image, const PixelBox &box);

// Grey values taken as linear reflectance.
ReflectanceImage FromGrey(const GreyImage &grey);
// A one-bit image as drawn: background white (1), bars black (0).
ReflectanceImage FromRaster(const RasterView &raster);
// Rounded to grey values, for writing.
GreyImage ToGrey(const ReflectanceImage &image);
// One reflectance so: clamped to 0..1, times 255, to the nearest, halves up
// (std::lround without the call: the float's sum with a half is exact in
// double, so truncating it rounds halves up).
inline uint8_t GreyOf(float r) {
    const float scaled = (r < 0.0f ? 0.0f : 1.0f < r ? 1.0f : r) * 255.0f;
    // NOLINTNEXTLINE(bugprone-incorrect-roundings): exact from 0 to 255, as above
    return static_cast<uint8_t>(static_cast<int32_t>(static_cast<double>(scaled) + 0.5));
}

} // namespace grading
