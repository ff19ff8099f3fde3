#include "ZintEncoder.h"

#include <zint.h>

#include <stdexcept>

namespace bench {

namespace {

// zint's raster X-dimension is 2 pixels at scale 1.
constexpr float kScale = 2.0f;
// Row height in X-dimensions, read per row: 2 X = 8 pixels.
constexpr float kRowHeight = 2.0f;

} // namespace

ZintEncoder::ZintEncoder() : symbol(ZBarcode_Create()) {
    if (symbol == nullptr)
        throw std::runtime_error("ZBarcode_Create failed");
}

ZintEncoder::~ZintEncoder() { ZBarcode_Delete(symbol); }

bool ZintEncoder::EncodeBitmap(const std::string &message, int level) {
    // The symbol is reused as a host would reuse it; zint overwrites height
    // with the total it drew, so the per-row height is set again every time.
    ZBarcode_Clear(symbol);
    symbol->symbology = BARCODE_PDF417;
    symbol->option_1 = level;
    symbol->scale = kScale;
    symbol->input_mode = DATA_MODE | HEIGHTPERROW_MODE;
    symbol->height = kRowHeight;
    const int rc = ZBarcode_Encode_and_Buffer(symbol, reinterpret_cast<const unsigned char *>(message.data()),
                                              static_cast<int>(message.size()), 0);
    // Rows under 3 X draw a warning (non-compliant height), not an error.
    return rc < ZINT_ERROR;
}

bool ZintEncoder::Encode(const std::string &message, int level, PackedImage &out) {
    if (!EncodeBitmap(message, level))
        return false;

    const int32_t w = symbol->bitmap_width;
    const int32_t h = symbol->bitmap_height;
    const uint32_t rowBytes = (static_cast<uint32_t>(w) + 7) / 8;
    out.width = w;
    out.height = h;
    out.size = rowBytes * static_cast<uint32_t>(h);
    out.pixels.reset(new unsigned char[out.size]);
    // Three bytes a pixel, black or white; the red byte decides.
    const unsigned char *rgb = symbol->bitmap;
    unsigned char *dst = out.pixels.get();
    for (int32_t y = 0; y < h; ++y) {
        int32_t x = 0;
        for (; x + 8 <= w; x += 8, rgb += 24) {
            const unsigned bits = (rgb[0] & 0x80u) | (rgb[3] & 0x80u) >> 1 | (rgb[6] & 0x80u) >> 2 |
                                  (rgb[9] & 0x80u) >> 3 | (rgb[12] & 0x80u) >> 4 | (rgb[15] & 0x80u) >> 5 |
                                  (rgb[18] & 0x80u) >> 6 | (rgb[21] & 0x80u) >> 7;
            *dst++ = static_cast<unsigned char>(bits);
        }
        if (x < w) {
            unsigned bits = 0xFF;
            for (int i = 0; x < w; ++x, ++i, rgb += 3)
                if ((rgb[0] >> 7) == 0)
                    bits &= ~(0x80u >> i);
            *dst++ = static_cast<unsigned char>(bits);
        }
    }
    return true;
}

int32_t ZintEncoder::SymbolWidth() const { return symbol->width; }
int32_t ZintEncoder::SymbolRows() const { return symbol->rows; }

} // namespace bench
