/*
 * Writes and reads binary PBM (P4) images. PBM stores black as 1 while the raster stores white as
 * 1, so bits are inverted in both directions, and the unused low bits of a row's last byte are
 * then reset to background. The reader parses the header itself and throws ToolError when the file
 * does not open, parse or fill its raster.
 */
#include <cctype>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "ImageFiles.h"
#include "ToolErrors.h"

namespace {

// Keeps the bits of a row's last byte that hold pixels, the leftmost in the top bit. For width 10,
// used is 2 and 0xFF00 >> 2 is 0x3FC0, whose low byte 0xC0 keeps two bits.
uint8_t PadMask(int32_t width) {
    const int32_t used = width % 8;
    return static_cast<uint8_t>(used == 0 ? 0xFFu : 0xFF00u >> used);
}

struct FileCloser {
    void operator()(std::FILE *f) const { std::fclose(f); }
};

// A header number, after white space and comments.
bool ReadHeaderNumber(std::FILE *in, long &value) {
    int c = std::fgetc(in);
    while (c == '#' || std::isspace(c)) {
        if (c == '#')
            while (c != '\n' && c != EOF)
                c = std::fgetc(in);
        c = std::fgetc(in);
    }
    if (!std::isdigit(c))
        return false;
    value = 0;
    while (std::isdigit(c)) {
        value = value * 10 + (c - '0');
        // Checked after each digit, so an accepted number is at most 2^30 and fits the int32_t
        // casts in ReadPbmFile.
        if (value > (1L << 30))
            return false;
        c = std::fgetc(in);
    }
    return std::isspace(c) != 0; // exactly one white space before the raster
}

} // namespace

void WritePbm(OutputStream &out, const RasterView &image) {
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

Raster ReadPbmFile(const std::string &path) {
    const std::unique_ptr<std::FILE, FileCloser> in(std::fopen(path.c_str(), "rb"));
    if (!in)
        throw ToolError("cannot open " + path);
    long width = 0;
    long height = 0;
    if (std::fgetc(in.get()) != 'P' || std::fgetc(in.get()) != '4' || !ReadHeaderNumber(in.get(), width) ||
        !ReadHeaderNumber(in.get(), height) || width < 1 || height < 1)
        throw ToolError(path + " is not a binary PBM (P4) image");
    Raster raster;
    raster.width = static_cast<int32_t>(width);
    raster.height = static_cast<int32_t>(height);
    const size_t rowBytes = raster.View().RowBytes();
    raster.bits.resize(rowBytes * static_cast<size_t>(height));
    if (std::fread(raster.bits.data(), 1, raster.bits.size(), in.get()) != raster.bits.size())
        throw ToolError(path + " ends before its last row");
    const uint8_t pad = PadMask(raster.width);
    for (size_t i = 0; i < raster.bits.size(); ++i)
        raster.bits[i] = static_cast<uint8_t>(~raster.bits[i]);
    // A file may carry anything in its padding, so those bits are forced to 1, white: for width 10
    // the last byte is ORed with 0x3F.
    for (size_t y = 0; y < static_cast<size_t>(height); ++y)
        raster.bits[rowBytes * y + rowBytes - 1] |= static_cast<uint8_t>(~pad);
    return raster;
}
