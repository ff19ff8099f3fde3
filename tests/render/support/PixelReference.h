#pragma once

// The drawing rule of the raster, pixel by pixel: the reference that the
// image builder's output is compared against.  The builder writes whole rows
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

// Clears the bits of pixels [x0, x1) of one row, whole bytes at a time.
inline void ClearSpan(unsigned char *row, int64_t x0, int64_t x1) {
    if (x1 <= x0)
        return;
    const int64_t firstByte = x0 >> 3;
    const int64_t lastByte = (x1 - 1) >> 3;
    const unsigned head = 0xFFu >> (x0 & 7);              // bits from x0 on
    const unsigned tail = 0xFFu << (7 - ((x1 - 1) & 7)); // bits up to x1 - 1
    if (firstByte == lastByte) {
        row[firstByte] &= static_cast<unsigned char>(~(head & tail));
        return;
    }
    row[firstByte] &= static_cast<unsigned char>(~head);
    for (int64_t b = firstByte + 1; b < lastByte; ++b)
        row[b] = 0;
    row[lastByte] &= static_cast<unsigned char>(~tail);
}

// SetPixel over [x0, x1) x [y0, y1), clipped to the image, a row span at a
// time; the tests hold it equal to SetPixel pixel by pixel.
inline void FillRect(PmpImage &image, int64_t x0, int64_t y0, int64_t x1, int64_t y1, int32_t value) {
    if ((value & 1) != 0)
        return;
    x0 = x0 < 0 ? 0 : x0;
    y0 = y0 < 0 ? 0 : y0;
    x1 = x1 > image.Width() ? image.Width() : x1;
    y1 = y1 > image.Height() ? image.Height() : y1;
    for (int64_t y = y0; y < y1; ++y)
        ClearSpan(image.Row(static_cast<int32_t>(y)), x0, x1);
}

} // namespace testpixels
