/*
 * Checks a drawn symbol by expanding its packed bits to 8-bit grey inside a white border, decoding
 * that with zxing-cpp, then comparing the bytes and finally the reader-initialisation flag.
 * Without zxing-cpp, stubs with the same signatures take over, and verification then fails rather
 * than passing unchecked.
 */
#include "Verify.h"

#ifdef PDF417_ENCODE_HAVE_ZXING

#include <ZXing/ReadBarcode.h>

#include <algorithm>
#include <vector>

bool VerifyAvailable() { return true; }

VerifyOutcome VerifySymbol(const RasterView &image, const std::string &message, bool readerInit) {
    // The plug-in's quiet zone is 2 modules; the reader wants more.
    const int32_t pad = std::max(32, std::max(image.width, image.height) / 8);
    // The border goes on both sides: a 400 x 100 image gets 50 pixels a side and becomes 500 x
    // 200, while a 200 x 80 one gets the minimum of 32.
    const int32_t width = image.width + 2 * pad;
    const int32_t height = image.height + 2 * pad;
    std::vector<uint8_t> lum(static_cast<size_t>(width) * static_cast<size_t>(height), 0xFF);
    for (int32_t y = 0; y < image.height; ++y) {
        const uint8_t *row = image.Row(y);
        uint8_t *out = lum.data() + static_cast<size_t>(y + pad) * static_cast<size_t>(width) + pad;
        // Pixels are packed high bit first and a set bit is background: x = 10 tests mask 0x20 of
        // byte 1.
        for (int32_t x = 0; x < image.width; ++x)
            out[x] = (row[x / 8] & (0x80u >> (x % 8))) != 0 ? 0xFF : 0x00;
    }
    const auto hints = ZXing::DecodeHints().setFormats(ZXing::BarcodeFormat::PDF417).setTryHarder(true);
    const ZXing::Result result =
        ZXing::ReadBarcode(ZXing::ImageView(lum.data(), width, height, ZXing::ImageFormat::Lum), hints);
    if (!result.isValid())
        return {false, "zxing-cpp finds no readable PDF417 symbol in the image"};
    const ZXing::ByteArray &bytes = result.bytes();
    const std::string decoded(bytes.begin(), bytes.end());
    if (decoded != message) {
        // The four-iterator form stops at the shorter string: "ABC" against "ABCD" differs from
        // byte 3, counted from 0.
        const auto diff = std::mismatch(decoded.begin(), decoded.end(), message.begin(), message.end());
        return {false, "zxing-cpp reads " + std::to_string(decoded.size()) + " bytes instead of " +
                           std::to_string(message.size()) + ", differing from byte " +
                           std::to_string(diff.first - decoded.begin())};
    }
    if (result.readerInit() != readerInit)
        return {false, readerInit ? "the symbol lacks the reader-initialisation flag"
                                  : "the symbol carries a reader-initialisation flag that was not asked for"};
    return {true, {}};
}

#else

bool VerifyAvailable() { return false; }

VerifyOutcome VerifySymbol(const RasterView &, const std::string &, bool) {
    return {false, "this pdf417-encode was built without zxing-cpp, so it cannot verify; install libzxing-dev "
                   "and rebuild"};
}

#endif
