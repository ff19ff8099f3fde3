/*
 * Allocates a one-bit raster and lends its pixels to callers through a buffer description.
 */
#include "render/PmpImage.h"

#include <cstring>

// Widths round up to whole bytes, so 9 pixels take 2; the 64-bit sum keeps width + 7 from
// overflowing.
PmpImage::PmpImage(int32_t width, int32_t height, Unfilled)
    : width(width), height(height), rowBytes(static_cast<int32_t>((static_cast<int64_t>(width) + 7) / 8)) {
    pixels.reset(new unsigned char[static_cast<size_t>(rowBytes) * static_cast<size_t>(height)]);
}

PmpImage::PmpImage(int32_t width, int32_t height) : PmpImage(width, height, Unfilled{}) {
    std::memset(pixels.get(), 0xFF, static_cast<size_t>(rowBytes) * static_cast<size_t>(height));
}

// The image still owns the pixels, so the buffer's pointer is valid only while they live.
void PmpImage::ExportTo(PMPImageBuffer &buffer) const {
    buffer.data = pixels.get();
    buffer.size = Size();
    buffer.width = width;
    buffer.height = height;
    buffer.attribute1 = 1;
    buffer.attribute2 = 0;
}
