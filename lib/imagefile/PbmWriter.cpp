/*
 * Writes a one-bit raster as binary PBM: a text header, then each row with its bits inverted,
 * since a set bit is black in PBM and background in the raster.
 */
#include <cctype>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "ImageWriters.h"

namespace {

// Width 10 uses 2 bits of its last byte: 0xFF00 >> 2 is 0x3FC0, cut to 0xC0.
uint8_t PadMask(int32_t width) {
    const int32_t used = width % 8;
    return static_cast<uint8_t>(used == 0 ? 0xFFu : 0xFF00u >> used);
}

} // namespace

void WritePbm(ByteSink &out, const RasterView &image) {
    const std::string header = "P4\n" + std::to_string(image.width) + " " + std::to_string(image.height) + "\n";
    out.Write(header.data(), header.size());
    const size_t rowBytes = image.RowBytes();
    const uint8_t pad = PadMask(image.width);
    std::vector<uint8_t> row(rowBytes);
    for (int32_t y = 0; y < image.height; ++y) {
        const uint8_t *in = image.Row(y);
        for (size_t i = 0; i < rowBytes; ++i)
            row[i] = static_cast<uint8_t>(~in[i]);
        row[rowBytes - 1] &= pad; // padding bits stay 0
        out.Write(row.data(), rowBytes);
    }
}
