#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "compaction/Codewords.h"
#include "params/ParamList.h"
#include "render/SymbolGeometry.h"
#include "zephrin_pmp.h"

// The shape of a symbol and of the image that it is drawn in: columns and
// rows of codewords, and the module and image sizes in pixels.
struct Layout {
    int32_t columns = 0;
    int32_t rows = 0;
    int32_t moduleWidth = 0;
    int32_t moduleHeight = 0;
    int32_t imageWidth = 0;
    int32_t imageHeight = 0;
};

// What ComposeSymbol makes: the bar and space widths of every row, and the
// layout to draw them with.
struct ComposedSymbol {
    std::string xsequence;
    Layout layout;
};

// The codeword matrix (length descriptor, data, pads, error correction in
// symbol order) and its layout.
struct ComposedMatrix {
    Codewords codewords;
    Layout layout;
};

// The encoder core: settings in, finished raster out.  It keeps nothing
// between calls.
class PDF417Encoder {
public:
    virtual ~PDF417Encoder() = default;

    // On success image describes a new pixel buffer that the caller releases
    // with delete[]; on failure it throws and leaves image as it was.
    // The message is read in place.
    void EncodeSymbol(ByteView message, const ParamList &params, PMPImageBuffer &image) const;

    // An image dimension below 1 is open and is chosen by the sizing.
    ComposedSymbol ComposeSymbol(ByteView message, int32_t imageWidth, int32_t imageHeight, int32_t moduleWidth,
                                 int32_t moduleHeight, int32_t level, int32_t readerInit) const;

    // ComposeSymbol up to the finished codeword matrix, without the
    // X-sequence; the codewords' memory comes from arena.
    ComposedMatrix ComposeMatrix(ByteView message, int32_t imageWidth, int32_t imageHeight, int32_t moduleWidth,
                                 int32_t moduleHeight, int32_t level, int32_t readerInit,
                                 FrameArena *arena = nullptr) const;

    void PadCodewords(Codewords &codewords, int32_t columns, int32_t rows, int32_t level) const;

    // Symbol sizing for a codeword count n and the requested module sizes;
    // each throws PDF417EncoderException when no layout fits.
    Layout LayoutForImage(int32_t n, int32_t imageWidth, int32_t imageHeight, int32_t moduleWidth,
                          int32_t moduleHeight) const;
    Layout LayoutForWidth(int32_t n, int32_t imageWidth, int32_t moduleWidth, int32_t moduleHeight) const;
    Layout LayoutForHeight(int32_t n, int32_t imageHeight, int32_t moduleWidth, int32_t moduleHeight) const;
    Layout LayoutFree(int32_t n, int32_t moduleWidth, int32_t moduleHeight) const;
    // The one of the four that fits the open dimensions, for an image whose
    // byte count fits the image record.
    Layout ChooseLayout(int32_t n, int32_t imageWidth, int32_t imageHeight, int32_t moduleWidth,
                        int32_t moduleHeight) const;
};

// The codewords an array is reserved for: the largest symbol, or whatever
// compaction can make of the message (never more than two a byte, and the
// blocks' latches), so that it is sized once.  Messages longer than twice
// the symbol's capacity are refused before any is made.
constexpr size_t CodewordCapacity(size_t messageBytes) {
    return 2 * messageBytes + 17 > kMaxCodewords + 1 ? 2 * messageBytes + 17 : kMaxCodewords + 1;
}
