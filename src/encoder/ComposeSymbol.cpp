#include <algorithm>

#include "compaction/PDF417CompactorManager.h"
#include "compaction/PDF417ReedSolomon.h"
#include "encoder/PDF417Encoder.h"
#include "render/PDF417XSequenceBuilder.h"

void PDF417Encoder::PadCodewords(Codewords &codewords, int32_t columns, int32_t rows, int32_t level) const {
    const int64_t pads = static_cast<int64_t>(columns) * rows - static_cast<int64_t>(codewords.size()) -
                         EccCodewordCount(level);
    if (pads > 0)
        codewords.insert(codewords.end(), static_cast<size_t>(pads), kPadCodeword);
    codewords[0] = static_cast<int32_t>(codewords.size());
}

void PDF417Encoder::ComposeSymbol(ByteView message, int32_t &imageWidth, int32_t &imageHeight,
                                  int32_t moduleWidth, int32_t moduleHeight, int32_t level, int32_t readerInit,
                                  std::string &xsequence, int32_t &columns, int32_t &rows,
                                  int32_t &outModuleWidth, int32_t &outModuleHeight) const {
    Codewords matrix;
    ComposeMatrix(message, imageWidth, imageHeight, moduleWidth, moduleHeight, level, readerInit, matrix, columns,
                  rows, outModuleWidth, outModuleHeight);
    const PDF417XSequenceBuilder builder;
    builder.BuildXSequence(matrix, columns, rows, level, xsequence);
}

void PDF417Encoder::ComposeMatrix(ByteView message, int32_t &imageWidth, int32_t &imageHeight,
                                  int32_t moduleWidth, int32_t moduleHeight, int32_t level, int32_t readerInit,
                                  Codewords &codewords, int32_t &columns, int32_t &rows,
                                  int32_t &outModuleWidth, int32_t &outModuleHeight) const {
    // Room for the largest symbol, or for whatever compaction can make of
    // the message, so that the array is sized once.
    codewords.reserve(std::max<size_t>(kMaxCodewords + 1, 2 * message.size + 17));
    const PDF417CompactorManager manager;
    manager.CompactMessage(message, codewords);
    if (readerInit != 0)
        codewords.insert(codewords.begin() + 1, kReaderInit);

    // Compaction puts no bound on the count; the sizing rejects anything over
    // the symbol's capacity, so the narrowing below only has to saturate.
    const int64_t count = static_cast<int64_t>(codewords.size()) + EccCodewordCount(level);
    const int32_t n = count > kMaxCodewords ? kMaxCodewords + 1 : static_cast<int32_t>(count);

    if (imageWidth >= 1 && imageHeight >= 1)
        LayoutForImage(n, imageWidth, imageHeight, moduleWidth, moduleHeight, columns, rows, outModuleWidth,
                       outModuleHeight);
    else if (imageWidth >= 1)
        LayoutForWidth(n, imageWidth, moduleWidth, moduleHeight, imageHeight, columns, rows, outModuleWidth,
                       outModuleHeight);
    else if (imageHeight >= 1)
        LayoutForHeight(n, imageHeight, moduleWidth, moduleHeight, imageWidth, columns, rows, outModuleWidth,
                        outModuleHeight);
    else
        LayoutFree(n, moduleWidth, moduleHeight, imageWidth, imageHeight, columns, rows, outModuleWidth,
                   outModuleHeight);

    PadCodewords(codewords, columns, rows, level);

    PDF417ReedSolomon reedSolomon;
    Codewords ecc;
    reedSolomon.ComputeErrorCorrection(codewords, level, ecc);
    codewords.insert(codewords.end(), ecc.rbegin(), ecc.rend());
}
