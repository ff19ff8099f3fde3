#pragma once

#include <cstdint>
#include <memory>

#include "zephrin_pmp.h"

// One-bit raster: rows of rowBytes bytes, top row first, leftmost pixel in the
// most significant bit; a set bit is background, a cleared bit is bar.
class PmpImage {
public:
    // All background.  The caller has checked that the byte count fits.
    PmpImage(int32_t width, int32_t height);
    // Pixels left unset, for a builder that writes every byte itself.
    struct Unfilled {};
    PmpImage(int32_t width, int32_t height, Unfilled);
    virtual ~PmpImage() = default;

    void ExportTo(PMPImageBuffer &buffer) const;
    // Hands the pixel buffer over; the image no longer owns it.
    unsigned char *Detach() { return pixels.release(); }

    unsigned char *Row(int32_t y) { return pixels.get() + static_cast<size_t>(rowBytes) * y; }
    const unsigned char *Pixels() const { return pixels.get(); }
    int32_t Width() const { return width; }
    int32_t Height() const { return height; }
    int32_t RowBytes() const { return rowBytes; }
    uint32_t Size() const { return static_cast<uint32_t>(static_cast<uint64_t>(rowBytes) * height); }

private:
    std::unique_ptr<unsigned char[]> pixels;
    int32_t width;
    int32_t height;
    int32_t rowBytes;
};
