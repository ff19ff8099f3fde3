#include <cmath>
#include <limits>

#include "encoder/PDF417Encoder.h"
#include "encoder/PDF417EncoderException.h"
#include "common/IntegerMath.h"

// All sizes are computed in 64 bits, so that no intermediate value wraps, and
// the rules are applied to the exact values.

namespace {

[[noreturn]] void Fail(int32_t code) { throw PDF417EncoderException(code); }

// A computed image dimension must fit the image record.
int32_t Dimension(int64_t value, int32_t code) {
    if (value > std::numeric_limits<int32_t>::max())
        Fail(code);
    return static_cast<int32_t>(value);
}

int64_t SymbolWidth(int64_t columns, int64_t mw) { return (17 * columns + 73) * mw; }
int64_t SymbolHeight(int64_t rows, int64_t mw, int64_t mh) { return rows * mh + 4 * mw; }

void CheckCapacity(int64_t columns, int64_t rows) {
    if (columns * rows > kMaxCodewords)
        Fail(PDF417_SYMBOL_TOO_BIG);
}

void CheckCount(int32_t n) {
    if (n > kMaxCodewords)
        Fail(PDF417_MESSAGE_TOO_BIG);
}

} // namespace

void PDF417Encoder::LayoutForImage(int32_t n, int32_t imageWidth, int32_t imageHeight, int32_t moduleWidth,
                                   int32_t moduleHeight, int32_t &columns, int32_t &rows,
                                   int32_t &outModuleWidth, int32_t &outModuleHeight) const {
    CheckCount(n);
    const int64_t mw = moduleWidth;
    const int64_t mh = moduleHeight;
    const int64_t availableWidth = imageWidth - 73 * mw;
    const int64_t availableHeight = imageHeight - 4 * mw;

    int64_t c = FloorDiv(availableWidth, 17 * mw);
    if (c < kMinColumns)
        Fail(PDF417_MESSAGE_TOO_BIG);
    if (c > kMaxColumns)
        c = kMaxColumns;

    int64_t leastRows = CeilDiv(n, c);
    if (leastRows < kMinRows)
        leastRows = kMinRows;
    if (leastRows > kMaxRows)
        Fail(PDF417_MESSAGE_TOO_BIG);

    int64_t tallest = FloorDiv(availableHeight, leastRows);
    if (tallest > 20 * mw)
        tallest = 20 * mw;
    int64_t shortest = FloorDiv(availableHeight, kMaxRows);
    if (mh > shortest)
        shortest = mh;
    if (2 * mw > shortest)
        shortest = 2 * mw;
    if (tallest < shortest)
        Fail(PDF417_MESSAGE_TOO_BIG);

    const int64_t r = FloorDiv(availableHeight, tallest);
    if (r > kMaxRows)
        Fail(PDF417_MESSAGE_TOO_BIG);
    CheckCapacity(c, r);

    columns = static_cast<int32_t>(c);
    rows = static_cast<int32_t>(r);
    outModuleWidth = moduleWidth;
    outModuleHeight = static_cast<int32_t>(tallest);
}

void PDF417Encoder::LayoutForWidth(int32_t n, int32_t imageWidth, int32_t moduleWidth, int32_t moduleHeight,
                                   int32_t &imageHeight, int32_t &columns, int32_t &rows, int32_t &outModuleWidth,
                                   int32_t &outModuleHeight) const {
    CheckCount(n);
    const int64_t mw = moduleWidth;
    const int64_t mh = moduleHeight;

    int64_t c = (imageWidth / mw - 73) / 17;
    if (c > n)
        c = n;
    if (c < kMinColumns)
        c = kMinColumns;
    else if (c > kMaxColumns)
        c = kMaxColumns;

    int64_t r = CeilDiv(n, c);
    if (r < kMinRows)
        r = kMinRows;
    else if (r > kMaxRows)
        Fail(PDF417_MESSAGE_TOO_BIG);

    const int32_t height = Dimension(SymbolHeight(r, mw, mh), PDF417_HEIGHT);
    CheckCapacity(c, r);
    // A width too narrow for the whole symbol would cut it off.
    if (imageWidth < SymbolWidth(c, mw))
        Fail(PDF417_IMAGE_TOO_SMALL);

    imageHeight = height;
    columns = static_cast<int32_t>(c);
    rows = static_cast<int32_t>(r);
    outModuleWidth = moduleWidth;
    outModuleHeight = moduleHeight;
}

void PDF417Encoder::LayoutForHeight(int32_t n, int32_t imageHeight, int32_t moduleWidth, int32_t moduleHeight,
                                    int32_t &imageWidth, int32_t &columns, int32_t &rows, int32_t &outModuleWidth,
                                    int32_t &outModuleHeight) const {
    CheckCount(n);
    const int64_t mw = moduleWidth;
    const int64_t mh = moduleHeight;

    int64_t r = (imageHeight - 4 * mw) / mh;
    if (r > n)
        r = n;
    if (r < kMinRows)
        r = kMinRows;
    else if (r > kMaxRows)
        r = kMaxRows;

    int64_t c = CeilDiv(n, r);
    if (c < kMinColumns)
        c = kMinColumns;
    else if (c > kMaxColumns)
        Fail(PDF417_MESSAGE_TOO_BIG);

    const int32_t width = Dimension(SymbolWidth(c, mw), PDF417_WIDTH);
    CheckCapacity(c, r);
    // A height too low for the whole symbol would cut it off.
    if (imageHeight < SymbolHeight(r, mw, mh))
        Fail(PDF417_IMAGE_TOO_SMALL);

    imageWidth = width;
    columns = static_cast<int32_t>(c);
    rows = static_cast<int32_t>(r);
    outModuleWidth = moduleWidth;
    outModuleHeight = moduleHeight;
}

void PDF417Encoder::LayoutFree(int32_t n, int32_t moduleWidth, int32_t moduleHeight, int32_t &imageWidth,
                               int32_t &imageHeight, int32_t &columns, int32_t &rows, int32_t &outModuleWidth,
                               int32_t &outModuleHeight) const {
    CheckCount(n);
    const int64_t mw = moduleWidth;
    const int64_t mh = moduleHeight;

    // Aim at a data area about as wide as it is high; only this step is real
    // arithmetic (both products are exact in a double).
    const double ratio = static_cast<double>(static_cast<int64_t>(n) * mh) / static_cast<double>(17 * mw);
    int64_t c = static_cast<int64_t>(std::ceil(std::sqrt(ratio + 4.0))) - 2;
    if (c > kMaxColumns)
        c = kMaxColumns;
    if (c < kMinColumns)
        c = kMinColumns;
    const int64_t leastColumns = CeilDiv(n, kMaxRows);
    if (leastColumns > c)
        c = leastColumns;
    int64_t r = CeilDiv(n, c);
    if (r < kMinRows)
        r = kMinRows;
    if (c * r > kMaxCodewords) {
        c = 16;
        r = 58;
    }

    const int32_t width = Dimension(SymbolWidth(c, mw), PDF417_WIDTH);
    const int32_t height = Dimension(SymbolHeight(r, mw, mh), PDF417_HEIGHT);
    imageWidth = width;
    imageHeight = height;
    columns = static_cast<int32_t>(c);
    rows = static_cast<int32_t>(r);
    outModuleWidth = moduleWidth;
    outModuleHeight = moduleHeight;
}
