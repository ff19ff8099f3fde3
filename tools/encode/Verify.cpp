/*
 * Checks a finished one-bit image by decoding it and comparing the result with the message. The
 * image is widened by a white margin into one byte a pixel, spread back by the shave, and given to
 * the reader; the bytes and the reader-initialisation flag must then both match. Without the
 * reader compiled in, the same three functions exist but report that verifying is not possible, so
 * callers need no conditional code.
 */
#include "Verify.h"

#ifdef PDF417_ENCODE_HAVE_ZXING

#include <ZXing/ReadBarcode.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace {

constexpr uint8_t kBar = 0x00;
constexpr uint8_t kSpace = 0xFF;

// Every pixel of the given value grows by reach pixels along one axis (step 1:
// across a row, step width: down a column), as ink spreads.
void Grow(std::vector<uint8_t> &lum, int32_t width, int32_t height, int32_t reach, bool across, uint8_t value) {
    // With no shave on an axis the reach is 0 and the pixels stay as they are.
    if (reach <= 0)
        return;
    // Matches are looked for in a copy; in the changed buffer, each freshly grown pixel would grow
    // again and the value would run to the end of the line.
    const std::vector<uint8_t> before = lum;
    const int32_t lines = across ? height : width;
    const int32_t length = across ? width : height;
    const size_t step = across ? 1 : static_cast<size_t>(width);
    for (int32_t line = 0; line < lines; ++line) {
        const size_t first = across ? static_cast<size_t>(line) * width : static_cast<size_t>(line);
        for (int32_t i = 0; i < length; ++i) {
            if (before[first + step * i] != value)
                continue;
            // The span is clipped to its own line: with reach 2, a pixel at 1 fills 0 to 3 and
            // never touches the line before.
            const int32_t from = std::max(0, i - reach);
            const int32_t to = std::min(length - 1, i + reach);
            for (int32_t j = from; j <= to; ++j)
                lum[first + step * j] = value;
        }
    }
}

// A shave takes pixels off the bars; a negative one adds them, so the spaces shrink.
void SpreadBack(std::vector<uint8_t> &lum, int32_t width, int32_t height, Shave shave) {
    // The rows are grown first and the columns then start from that result, so the corners between
    // the two are filled as well.
    Grow(lum, width, height, std::abs(shave.x), true, shave.x > 0 ? kBar : kSpace);
    Grow(lum, width, height, std::abs(shave.y), false, shave.y > 0 ? kBar : kSpace);
}

} // namespace

bool VerifyAvailable() { return true; }

const char *VerifyUnavailableReason() { return ""; }

VerifyOutcome VerifySymbol(const RasterView &image, const std::string &message, bool readerInit, Shave spread) {
    // The plug-in's quiet zone is 2 modules; the reader wants more.
    const int32_t pad = std::max(32, std::max(image.width, image.height) / 8);
    const int32_t width = image.width + 2 * pad;
    const int32_t height = image.height + 2 * pad;
    std::vector<uint8_t> lum(static_cast<size_t>(width) * static_cast<size_t>(height), 0xFF);
    for (int32_t y = 0; y < image.height; ++y) {
        const uint8_t *row = image.Row(y);
        uint8_t *out = lum.data() + static_cast<size_t>(y + pad) * static_cast<size_t>(width) + pad;
        // The leftmost pixel is the high bit of its byte and a set bit is a space: x = 10 tests
        // 0x20 in byte 1.
        for (int32_t x = 0; x < image.width; ++x)
            out[x] = (row[x / 8] & (0x80u >> (x % 8))) != 0 ? kSpace : kBar;
    }
    SpreadBack(lum, width, height, spread);
    const auto hints = ZXing::DecodeHints().setFormats(ZXing::BarcodeFormat::PDF417).setTryHarder(true);
    const ZXing::Result result = ZXing::ReadBarcode(
        ZXing::ImageView(lum.data(), width, height, ZXing::ImageFormat::Lum), hints);
    if (!result.isValid())
        return {false, std::string("zxing-cpp finds no readable PDF417 symbol in the image") +
                           (spread.x != 0 || spread.y != 0 ? " spread back by the shave" : "")};
    const ZXing::ByteArray &bytes = result.bytes();
    const std::string decoded(bytes.begin(), bytes.end());
    // The comparison is on raw bytes, so binary messages and embedded zeros count like any other
    // byte.
    if (decoded != message) {
        // Both ends are given, so the search stops at the shorter text; ABX against ABCD differs
        // from byte 2, counted from 0.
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

namespace {

#ifdef _WIN32
constexpr const char *kNoReader = "the Windows build of pdf417-encode has no zxing-cpp to read symbols back with: "
                                  "grade the image with pdf417-grade, or verify it with the Linux tool";
#else
constexpr const char *kNoReader = "this pdf417-encode was built without zxing-cpp, so it cannot read symbols back; "
                                  "install libzxing-dev and rebuild";
#endif

} // namespace

bool VerifyAvailable() { return false; }

const char *VerifyUnavailableReason() { return kNoReader; }

// Fails as an ordinary outcome instead of throwing, so a caller that did not ask VerifyAvailable
// first still gets a reason.
VerifyOutcome VerifySymbol(const RasterView &, const std::string &, bool, Shave) {
    return {false, "this pdf417-encode was built without zxing-cpp, so it cannot verify; install libzxing-dev "
                   "and rebuild"};
}

#endif
