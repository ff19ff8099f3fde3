#pragma once

#include <cstdint>
#include <cstring>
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
    PmpImage(PmpImage &&) noexcept = default;
    PmpImage &operator=(PmpImage &&) noexcept = default;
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

// Clears pixels [x0, x1) of one row (makes them bar): the partial bytes at
// the ends by mask, the whole bytes between at once.
inline void ClearSpan(unsigned char *row, int64_t x0, int64_t x1) {
    if (x1 <= x0)
        return;
    const int64_t firstByte = x0 >> 3;
    const int64_t lastByte = (x1 - 1) >> 3;
    const unsigned head = 0xFFu >> (x0 & 7);             // bits from x0 on
    const unsigned tail = 0xFFu << (7 - ((x1 - 1) & 7)); // bits up to x1 - 1
    if (firstByte == lastByte) {
        row[firstByte] &= static_cast<unsigned char>(~(head & tail));
        return;
    }
    row[firstByte] &= static_cast<unsigned char>(~head);
    const int64_t between = lastByte - firstByte - 1;
    if (between > 0)
        std::memset(row + firstByte + 1, 0, static_cast<size_t>(between));
    row[lastByte] &= static_cast<unsigned char>(~tail);
}
