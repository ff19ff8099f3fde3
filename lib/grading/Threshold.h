#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "Reflectance.h"

namespace grading {

// A spread of reflectance narrower than this is no contrast: paper alone, or
// ink alone.
constexpr float kMinContrast = 0.1f;

// The reflectance below which the darkest percent of the image lies, and the
// one above which the lightest percent does.
struct Extremes {
    float dark = 0, light = 1;
    bool HasContrast() const { return light - dark >= kMinContrast; }
};

// From about 65536 of the pixels, evenly spaced.
Extremes ReflectanceExtremes(const ReflectanceImage &image);

// Which pixels read as dark, one byte a pixel (1 dark), row after row.
struct DarkMask {
    int32_t width = 0, height = 0;
    std::vector<uint8_t> dark;

    const uint8_t *Row(int32_t y) const { return dark.data() + static_cast<size_t>(y) * static_cast<size_t>(width); }
};

// Dark below one threshold for the whole image.
DarkMask Binarise(const ReflectanceImage &image, float threshold);

// Dark below a threshold of each tile's own: halfway between the darkest and
// lightest pixel of the tiles around it that have contrast of their own, so
// that a small symbol on a large page, or one lit unevenly, is cut where its
// own ink and paper meet.  Where no tile around has contrast, nothing is dark.
DarkMask BinariseLocally(const ReflectanceImage &image);

} // namespace grading
