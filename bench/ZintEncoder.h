#pragma once

// zint, through its public API, drawing the same messages at the same module
// and row sizes as our default settings: 4-pixel modules, 8-pixel rows.

#include <cstdint>
#include <memory>
#include <string>

struct zint_symbol;

namespace bench {

struct PackedImage {
    std::unique_ptr<unsigned char[]> pixels;
    int32_t width = 0;
    int32_t height = 0;
    uint32_t size = 0;
};

class ZintEncoder {
public:
    ZintEncoder();
    ~ZintEncoder();
    ZintEncoder(const ZintEncoder &) = delete;
    ZintEncoder &operator=(const ZintEncoder &) = delete;

    // zint's fastest way to our raster: its intermediate bitmap (one byte a
    // pixel, '1' for a bar) packed into one bit a pixel, set for background.
    // False when zint refuses.
    bool Encode(const std::string &message, int level, PackedImage &out);
    // The same from zint's RGB bitmap, the way a host that draws it would.
    bool EncodeRgb(const std::string &message, int level, PackedImage &out);

    // Modules and rows of the last encode.
    int32_t SymbolWidth() const;
    int32_t SymbolRows() const;

private:
    // zint's encode and bitmap alone: RGB, or one byte a pixel.
    bool EncodeBitmap(const std::string &message, int level, bool intermediate);

    zint_symbol *symbol;
};

} // namespace bench
