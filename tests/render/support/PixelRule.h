#pragma once

// The drawing rule of the raster, pixel by pixel: the rule that the image
// builder's output is compared against.  The builder writes whole rows
// at a time and needs none of this.

#include <cstdint>

#include "render/PmpImage.h"

namespace testpixels {

// Bit 0 of value clear: pixel (x, y) becomes bar.  Nothing turns it back, and
// a pixel outside the image is left alone.
inline void SetPixel(PmpImage &image, int64_t x, int64_t y, int32_t value) {
    if ((value & 1) != 0 || x < 0 || y < 0 || x >= image.Width() || y >= image.Height())
        return;
    image.Row(static_cast<int32_t>(y))[x >> 3] &= static_cast<unsigned char>(~(0x80u >> (x & 7)));
}

// SetPixel over [x0, x1) x [y0, y1), clipped to the image, a row span at a
// time with the builder's ClearSpan; the tests hold it equal to SetPixel
// pixel by pixel.
inline void FillRect(PmpImage &image, int64_t x0, int64_t y0, int64_t x1, int64_t y1, int32_t value) {
    if ((value & 1) != 0)
        return;
    x0 = x0 < 0 ? 0 : x0;
    y0 = y0 < 0 ? 0 : y0;
    x1 = x1 > image.Width() ? image.Width() : x1;
    y1 = y1 > image.Height() ? image.Height() : y1;
    for (int64_t y = y0; y < y1; ++y)
        ::ClearSpan(image.Row(static_cast<int32_t>(y)), x0, x1);
}

} // namespace testpixels
