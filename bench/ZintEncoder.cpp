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

bool ZintEncoder::EncodeBitmap(const std::string &message, int level, bool intermediate) {
    // The symbol is reused as a host would reuse it; zint overwrites height
    // with the total it drew, so the per-row height is set again every time.
    ZBarcode_Clear(symbol);
    symbol->symbology = BARCODE_PDF417;
    symbol->option_1 = level;
    symbol->scale = kScale;
    symbol->input_mode = DATA_MODE | HEIGHTPERROW_MODE;
    symbol->height = kRowHeight;
    symbol->output_options = intermediate ? OUT_BUFFER_INTERMEDIATE : 0;
    const int rc = ZBarcode_Encode_and_Buffer(symbol, reinterpret_cast<const unsigned char *>(message.data()),
                                              static_cast<int>(message.size()), 0);
    // Rows under 3 X draw a warning (non-compliant height), not an error.
    return rc < ZINT_ERROR;
}

namespace {

void Allocate(const zint_symbol &symbol, PackedImage &out) {
    const uint32_t rowBytes = (static_cast<uint32_t>(symbol.bitmap_width) + 7) / 8;
    out.width = symbol.bitmap_width;
    out.height = symbol.bitmap_height;
    out.size = rowBytes * static_cast<uint32_t>(symbol.bitmap_height);
    out.pixels.reset(new unsigned char[out.size]);
}

// Packs a bitmap of `stride` bytes a pixel whose first byte is below 0x80 for
// a bar (RGB black) or, with `bar` '1', equal to it (intermediate).
template <int Stride, typename IsBar> void Pack(const zint_symbol &symbol, IsBar isBar, PackedImage &out) {
    const int32_t w = symbol.bitmap_width;
    const int32_t h = symbol.bitmap_height;
    const unsigned char *px = symbol.bitmap;
    unsigned char *dst = out.pixels.get();
    for (int32_t y = 0; y < h; ++y) {
        int32_t x = 0;
        for (; x + 8 <= w; x += 8, px += 8 * Stride) {
            unsigned bits = 0;
            for (int i = 0; i < 8; ++i)
                bits = bits << 1 | (isBar(px[i * Stride]) ? 0u : 1u);
            *dst++ = static_cast<unsigned char>(bits);
        }
        if (x < w) {
            unsigned bits = 0xFF;
            for (int i = 0; x < w; ++x, ++i, px += Stride)
                if (isBar(px[0]))
                    bits &= ~(0x80u >> i);
            *dst++ = static_cast<unsigned char>(bits);
        }
    }
}

} // namespace

bool ZintEncoder::Encode(const std::string &message, int level, PackedImage &out) {
    if (!EncodeBitmap(message, level, true))
        return false;
    Allocate(*symbol, out);
    Pack<1>(
        *symbol, [](unsigned char c) { return c == '1'; }, out);
    return true;
}

bool ZintEncoder::EncodeRgb(const std::string &message, int level, PackedImage &out) {
    if (!EncodeBitmap(message, level, false))
        return false;
    Allocate(*symbol, out);
    Pack<3>(
        *symbol, [](unsigned char red) { return red < 0x80; }, out);
    return true;
}

int32_t ZintEncoder::SymbolWidth() const { return symbol->width; }
int32_t ZintEncoder::SymbolRows() const { return symbol->rows; }

} // namespace bench
