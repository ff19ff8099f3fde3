#include <cmath>
#include <limits>

#include "common/IntegerMath.h"
#include "encoder/PDF417Encoder.h"
#include "encoder/PDF417EncoderException.h"
#include "render/SymbolGeometry.h"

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

// So must the byte count of the whole image, before anything is allocated.
void CheckByteCount(const Layout &layout) {
    const uint64_t rowBytes = (static_cast<uint64_t>(layout.imageWidth) + 7) / 8;
    if (rowBytes * static_cast<uint64_t>(layout.imageHeight) > std::numeric_limits<uint32_t>::max())
        Fail(PDF417_HEIGHT);
}

void CheckCapacity(int64_t columns, int64_t rows) {
    if (columns * rows > kMaxCodewords)
        Fail(PDF417_SYMBOL_TOO_BIG);
}

void CheckCount(int32_t n) {
    if (n > kMaxCodewords)
        Fail(PDF417_MESSAGE_TOO_BIG);
}

struct Range {
    int64_t least;
    int64_t most;
};
constexpr Range kColumnRange{kMinColumns, kMaxColumns};
constexpr Range kRowRange{kMinRows, kMaxRows};

enum class GivenSide { Width, Height };

// LayoutForWidth and LayoutForHeight mirror each other.  Along the given side
// go as many columns (or rows) as fit, but no more than there are codewords,
// kept within their range; across it go as many rows (or columns) as the
// codewords then need, which may not exceed their range.  The open dimension
// follows from that count; the given one must still hold the whole symbol.
Layout LayoutForGivenSide(GivenSide side, int32_t n, int32_t given, int32_t moduleWidth, int32_t moduleHeight) {
    CheckCount(n);
    const int64_t mw = moduleWidth;
    const int64_t mh = moduleHeight;
    const bool widthGiven = side == GivenSide::Width;
    const Range along = widthGiven ? kColumnRange : kRowRange;
    const Range across = widthGiven ? kRowRange : kColumnRange;

    int64_t alongCount = widthGiven ? (given / mw - 73) / 17 : (given - 4 * mw) / mh;
    if (alongCount > n)
        alongCount = n;
    if (alongCount < along.least)
        alongCount = along.least;
    else if (alongCount > along.most)
        alongCount = along.most;

    int64_t acrossCount = CeilDiv(n, alongCount);
    if (acrossCount < across.least)
        acrossCount = across.least;
    else if (acrossCount > across.most)
        Fail(PDF417_MESSAGE_TOO_BIG);

    const int64_t c = widthGiven ? alongCount : acrossCount;
    const int64_t r = widthGiven ? acrossCount : alongCount;
    Layout layout{static_cast<int32_t>(c), static_cast<int32_t>(r), moduleWidth, moduleHeight, given, given};
    if (widthGiven)
        layout.imageHeight = Dimension(SymbolHeight(r, mw, mh), PDF417_HEIGHT);
    else
        layout.imageWidth = Dimension(SymbolWidth(c, mw), PDF417_WIDTH);
    CheckCapacity(c, r);
    // A given side too short for the whole symbol would cut it off.
    const int64_t needed = widthGiven ? SymbolWidth(c, mw) : SymbolHeight(r, mw, mh);
    if (given < needed)
        Fail(PDF417_IMAGE_TOO_SMALL);
    return layout;
}

} // namespace

Layout PDF417Encoder::LayoutForImage(int32_t n, int32_t imageWidth, int32_t imageHeight, int32_t moduleWidth,
                                     int32_t moduleHeight) const {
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

    // Rows are drawn as high as the least row count allows, but never more
    // than 20 modules: a taller row gives a reader nothing more, and a short
    // message in a tall image would become a few stretched bands.  The spare
    // height takes more rows instead, which the padding fills.
    int64_t tallest = FloorDiv(availableHeight, leastRows);
    if (tallest > kMaxRowModules * mw)
        tallest = kMaxRowModules * mw;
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

    return Layout{static_cast<int32_t>(c),
                  static_cast<int32_t>(r),
                  moduleWidth,
                  static_cast<int32_t>(tallest),
                  imageWidth,
                  imageHeight};
}

Layout PDF417Encoder::LayoutForWidth(int32_t n, int32_t imageWidth, int32_t moduleWidth, int32_t moduleHeight) const {
    return LayoutForGivenSide(GivenSide::Width, n, imageWidth, moduleWidth, moduleHeight);
}

Layout PDF417Encoder::LayoutForHeight(int32_t n, int32_t imageHeight, int32_t moduleWidth, int32_t moduleHeight) const {
    return LayoutForGivenSide(GivenSide::Height, n, imageHeight, moduleWidth, moduleHeight);
}

Layout PDF417Encoder::LayoutFree(int32_t n, int32_t moduleWidth, int32_t moduleHeight) const {
    CheckCount(n);
    const int64_t mw = moduleWidth;
    const int64_t mh = moduleHeight;

    // Aim at a data area about as wide as it is high; only this step is real
    // arithmetic (both products are exact in a double).
    const double ratio = static_cast<double>(static_cast<int64_t>(n) * mh) / static_cast<double>(17 * mw);
    // Rounded up by hand: 32-bit builds call the C library's ceil, whose
    // x87 code costs more than the rest of the sizing.
    const double root = std::sqrt(ratio + 4.0);
    int64_t c = static_cast<int64_t>(root);
    if (static_cast<double>(c) < root)
        ++c;
    c -= 2;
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
    // Near the capacity both roundings up can overshoot 928 places (928
    // codewords would take 11 x 85).  An open-sized image must never fail
    // for its size, so such counts take one fixed shape of exactly 928
    // places; it is fixed, not searched for, because hosts hold images of
    // it and the same request must keep giving the same pixels.
    if (c * r > kMaxCodewords) {
        c = 16;
        r = 58;
    }

    const int32_t width = Dimension(SymbolWidth(c, mw), PDF417_WIDTH);
    const int32_t height = Dimension(SymbolHeight(r, mw, mh), PDF417_HEIGHT);
    return Layout{static_cast<int32_t>(c), static_cast<int32_t>(r), moduleWidth, moduleHeight, width, height};
}

Layout PDF417Encoder::ChooseLayout(int32_t n, int32_t imageWidth, int32_t imageHeight, int32_t moduleWidth,
                                   int32_t moduleHeight) const {
    Layout layout;
    if (imageWidth >= 1 && imageHeight >= 1)
        layout = LayoutForImage(n, imageWidth, imageHeight, moduleWidth, moduleHeight);
    else if (imageWidth >= 1)
        layout = LayoutForWidth(n, imageWidth, moduleWidth, moduleHeight);
    else if (imageHeight >= 1)
        layout = LayoutForHeight(n, imageHeight, moduleWidth, moduleHeight);
    else
        layout = LayoutFree(n, moduleWidth, moduleHeight);
    CheckByteCount(layout);
    return layout;
}
