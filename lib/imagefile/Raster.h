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

    // Not a single bar pixel: an image with nothing to read.
    bool AllBackground() const {
        const size_t rowBytes = RowBytes();
        if (rowBytes == 0 || height <= 0)
            return false;
        const int spare = static_cast<int>(rowBytes * 8) - width;
        const uint8_t lastMask = static_cast<uint8_t>(0xFF << spare);
        for (int32_t y = 0; y < height; ++y) {
            const uint8_t *row = Row(y);
            for (size_t i = 0; i + 1 < rowBytes; ++i)
                if (row[i] != 0xFF)
                    return false;
            if ((row[rowBytes - 1] & lastMask) != lastMask)
                return false;
        }
        return true;
    }
};

// An owned raster in the same layout, as read back from a file.
struct Raster {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint8_t> bits;

    RasterView View() const { return {bits.data(), width, height}; }
};
