#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "compaction/Codewords.h"
#include "params/PMPGenParamValue.h"
#include "zephrin_pmp.h"

// The encoder core: settings in, finished raster out.  It keeps nothing
// between calls.
class PDF417Encoder {
public:
    virtual ~PDF417Encoder() = default;

    // On success image describes a new pixel buffer that the caller releases
    // with delete[]; on failure it throws and leaves image as it was.
    // The message is read in place.
    void EncodeSymbol(ByteView message, const ParamList &params, PMPImageBuffer &image) const;

    void ComposeSymbol(ByteView message, int32_t &imageWidth, int32_t &imageHeight, int32_t moduleWidth,
                       int32_t moduleHeight, int32_t level, int32_t readerInit, std::string &xsequence,
                       int32_t &columns, int32_t &rows, int32_t &outModuleWidth, int32_t &outModuleHeight) const;

    // ComposeSymbol up to the finished codeword matrix, without the
    // X-sequence.
    void ComposeMatrix(ByteView message, int32_t &imageWidth, int32_t &imageHeight, int32_t moduleWidth,
                       int32_t moduleHeight, int32_t level, int32_t readerInit, Codewords &matrix, int32_t &columns,
                       int32_t &rows, int32_t &outModuleWidth, int32_t &outModuleHeight) const;

    void PadCodewords(Codewords &codewords, int32_t columns, int32_t rows, int32_t level) const;

    // Symbol sizing for a codeword count N; each writes its results through
    // the reference parameters or throws PDF417EncoderException.
    void LayoutForImage(int32_t n, int32_t imageWidth, int32_t imageHeight, int32_t moduleWidth,
                        int32_t moduleHeight, int32_t &columns, int32_t &rows, int32_t &outModuleWidth,
                        int32_t &outModuleHeight) const;
    void LayoutForWidth(int32_t n, int32_t imageWidth, int32_t moduleWidth, int32_t moduleHeight,
                        int32_t &imageHeight, int32_t &columns, int32_t &rows, int32_t &outModuleWidth,
                        int32_t &outModuleHeight) const;
    void LayoutForHeight(int32_t n, int32_t imageHeight, int32_t moduleWidth, int32_t moduleHeight,
                         int32_t &imageWidth, int32_t &columns, int32_t &rows, int32_t &outModuleWidth,
                         int32_t &outModuleHeight) const;
    void LayoutFree(int32_t n, int32_t moduleWidth, int32_t moduleHeight, int32_t &imageWidth,
                    int32_t &imageHeight, int32_t &columns, int32_t &rows, int32_t &outModuleWidth,
                    int32_t &outModuleHeight) const;
};

// Symbol geometry limits.
constexpr int32_t kMaxCodewords = 928;
constexpr int32_t kMinColumns = 1;
constexpr int32_t kMaxColumns = 30;
constexpr int32_t kMinRows = 3;
constexpr int32_t kMaxRows = 90;
