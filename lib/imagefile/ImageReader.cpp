/*
 * Loads an image as 8-bit grey and turns grey into 1-bit rows. ReadImageFile collects the bytes
 * under a size cap and hands them to ReadImage, which picks a reader by the first bytes. ToRaster
 * is a separate step on the grey result.
 */
#include "ImageReader.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "FileNames.h"
#include "FormatReaders.h"
#include "ImageError.h"
#include "PngChunks.h"

namespace {

struct FileCloser {
    void operator()(std::FILE *f) const { std::fclose(f); }
};

} // namespace

void CheckSize(int64_t width, int64_t height, const ReadLimits &limits) {
    if (width < 1 || height < 1)
        throw ImageError("the image has no pixels");
    // The sides are tested before the product. With the default limits 60000 x 60000 passes the
    // side test, and its 3.6 billion pixels, too many for 32 bits, are then refused by maxPixels.
    if (width > limits.maxSide || height > limits.maxSide || width * height > limits.maxPixels)
        throw ImageError("the image is " + std::to_string(width) + " x " + std::to_string(height) +
                         " pixels; at most " + std::to_string(limits.maxSide) + " on a side and " +
                         std::to_string(limits.maxPixels) + " in all are read");
}

GreyImage ReadImage(const uint8_t *data, size_t size, const ReadLimits &limits) {
    if (size >= sizeof kPngSignature && std::memcmp(data, kPngSignature, sizeof kPngSignature) == 0)
        return ReadPng(data, size, limits);
    // P1 and P4 are bitmaps, P2 and P5 grey; the colour forms P3 and P6 are refused. ReadNetpbm
    // reads data[1] without a length test and relies on this one.
    if (size >= 2 && data[0] == 'P' && data[1] >= '1' && data[1] <= '5' && data[1] != '3')
        return ReadNetpbm(data, size, limits);
    throw ImageError("not a PNG, PBM or PGM image");
}
GreyImage ReadImageFile(const std::string &path, const ReadLimits &limits) {
    const std::unique_ptr<std::FILE, FileCloser> in(OpenFile(path, "rb"));
    if (!in)
        throw ImageError("cannot open " + path + ": " + std::strerror(errno));
    std::vector<uint8_t> bytes;
    uint8_t chunk[1 << 16];
    for (;;) {
        const size_t got = std::fread(chunk, 1, sizeof chunk, in.get());
        if (got == 0)
            break;
        // Tested before the append, so bytes never grows past the cap, whatever the length of the
        // file.
        if (bytes.size() + got > limits.maxFileBytes)
            throw ImageError(path + " is larger than " + std::to_string(limits.maxFileBytes >> 20) +
                             " MiB, more than an image this tool reads");
        bytes.insert(bytes.end(), chunk, chunk + got);
    }
    // fread returns 0 at the end and on an error alike; without this test a partly read file would
    // be decoded as if it were whole.
    if (std::ferror(in.get()))
        throw ImageError("cannot read " + path + ": " + std::strerror(errno));
    try {
        return ReadImage(bytes.data(), bytes.size(), limits);
    } catch (const ImageError &e) {
        throw ImageError(path + ": " + e.what());
    }
}

Raster ToRaster(const GreyImage &image, uint8_t threshold) {
    Raster raster;
    raster.width = image.width;
    raster.height = image.height;
    const size_t rowBytes = raster.View().RowBytes();
    // A set bit is white, so every row starts white, its padding bits included, and the loop only
    // clears the bars.
    raster.bits.assign(rowBytes * static_cast<size_t>(image.height), 0xFF);
    for (int32_t y = 0; y < image.height; ++y) {
        const uint8_t *in = image.Row(y);
        uint8_t *row = raster.bits.data() + rowBytes * static_cast<size_t>(y);
        // The leftmost pixel is the high bit: x = 10 clears 0x20 in byte 1.
        for (int32_t x = 0; x < image.width; ++x)
            if (in[x] < threshold)
                row[x / 8] = static_cast<uint8_t>(row[x / 8] & ~(0x80u >> (x % 8)));
    }
    return raster;
}
