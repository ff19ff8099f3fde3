#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// A one-bit image in the plug-in's layout: rows of (width + 7) / 8 bytes,
// leftmost pixel in the most significant bit, a set bit background.
struct RasterView {
    const uint8_t *data = nullptr;
    int32_t width = 0;
    int32_t height = 0;

    size_t RowBytes() const { return (static_cast<size_t>(width) + 7) / 8; }
    const uint8_t *Row(int32_t y) const { return data + RowBytes() * static_cast<size_t>(y); }
};

// An owned raster in the same layout, as read back from a file.
struct Raster {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint8_t> bits;

    RasterView View() const { return {bits.data(), width, height}; }
};
