#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

// A PNG's chunk list, walked before libpng reads any of it.  Every chunk must
// fit in the file, and only the chunks that decide the pixels are passed on:
// text, palettes of suggestions, ICC profiles and unknown ancillary chunks
// never reach libpng, so nothing in them is allocated or inflated.
struct PngChunks {
    // The signature and the chunks libpng is given: IHDR, PLTE, tRNS, gAMA,
    // cHRM, sRGB, IDAT, IEND and any unknown critical chunk (which libpng refuses).
    std::vector<uint8_t> stream;
    // gAMA, cHRM and sRGB as they stand, for a copy of the image at another depth.
    std::vector<uint8_t> colourChunks;
    // pHYs before the image data, in pixels per inch.
    std::optional<double> ppi;
};

// Throws ImageError for a chunk longer than the bytes left in the file.
PngChunks WalkPngChunks(const uint8_t *data, size_t size);

// A chunk of the given type, with its length and CRC, at the end of stream.
void AppendPngChunk(std::vector<uint8_t> &stream, const char *type, const uint8_t *data, size_t size);

extern const uint8_t kPngSignature[8];
