#include "render/PmpImage.h"

#include <cstring>

PmpImage::PmpImage(int32_t width, int32_t height, Unfilled)
    : width(width), height(height), rowBytes(static_cast<int32_t>((static_cast<int64_t>(width) + 7) / 8)) {
    pixels.reset(new unsigned char[static_cast<size_t>(rowBytes) * static_cast<size_t>(height)]);
}

PmpImage::PmpImage(int32_t width, int32_t height) : PmpImage(width, height, Unfilled{}) {
    std::memset(pixels.get(), 0xFF, static_cast<size_t>(rowBytes) * static_cast<size_t>(height));
}

void ClearSpan(unsigned char *row, int64_t x0, int64_t x1) {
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
    std::memset(row + firstByte + 1, 0, static_cast<size_t>(lastByte - firstByte - 1));
    row[lastByte] &= static_cast<unsigned char>(~tail);
}

void PmpImage::SetPixel(int32_t x, int32_t y, int32_t value) {
    if ((value & 1) != 0 || x < 0 || y < 0 || x >= width || y >= height)
        return;
    Row(y)[x >> 3] &= static_cast<unsigned char>(~(0x80u >> (x & 7)));
}

void PmpImage::FillRect(int64_t x0, int64_t y0, int64_t x1, int64_t y1, int32_t value) {
    if ((value & 1) != 0)
        return;
    x0 = x0 < 0 ? 0 : x0;
    y0 = y0 < 0 ? 0 : y0;
    x1 = x1 > width ? width : x1;
    y1 = y1 > height ? height : y1;
    for (int64_t y = y0; y < y1; ++y)
        ClearSpan(Row(static_cast<int32_t>(y)), x0, x1);
}

void PmpImage::ExportTo(PMPImageBuffer &buffer) const {
    buffer.data = pixels.get();
    buffer.size = Size();
    buffer.width = width;
    buffer.height = height;
    buffer.attribute1 = 1;
    buffer.attribute2 = 0;
}
