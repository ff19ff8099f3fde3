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

ComposedSymbol PDF417Encoder::ComposeSymbol(ByteView message, int32_t imageWidth, int32_t imageHeight,
                                            int32_t moduleWidth, int32_t moduleHeight, int32_t level,
                                            int32_t readerInit) const {
    const ComposedMatrix matrix = ComposeMatrix(message, imageWidth, imageHeight, moduleWidth, moduleHeight, level,
                                                readerInit);
    ComposedSymbol symbol;
    symbol.layout = matrix.layout;
    const PDF417XSequenceBuilder builder;
    builder.BuildXSequence(matrix.codewords, matrix.layout.columns, matrix.layout.rows, level, symbol.xsequence);
    return symbol;
}

ComposedMatrix PDF417Encoder::ComposeMatrix(ByteView message, int32_t imageWidth, int32_t imageHeight,
                                            int32_t moduleWidth, int32_t moduleHeight, int32_t level,
                                            int32_t readerInit, FrameArena *arena) const {
    // No compaction packs more than two bytes a codeword, so a longer message
    // than this makes more codewords than any symbol holds: the sizing
    // refuses it as it refuses such codewords, before a byte is compacted or
    // an array as long as the message is made.
    if (message.size > 2 * static_cast<size_t>(kMaxCodewords))
        ChooseLayout(kMaxCodewords + 1, imageWidth, imageHeight, moduleWidth, moduleHeight);

    ComposedMatrix matrix{Codewords(ArenaAllocator<int32_t>(arena)), Layout{}};
    Codewords &codewords = matrix.codewords;
    codewords.reserve(CodewordCapacity(message.size));
    const PDF417CompactorManager manager;
    manager.CompactMessage(message, codewords);
    if (readerInit != 0)
        codewords.insert(codewords.begin() + 1, kReaderInit);

    // Compaction puts no bound on the count; the sizing rejects anything over
    // the symbol's capacity, so the narrowing below only has to saturate.
    const int64_t count = static_cast<int64_t>(codewords.size()) + EccCodewordCount(level);
    const int32_t n = count > kMaxCodewords ? kMaxCodewords + 1 : static_cast<int32_t>(count);

    matrix.layout = ChooseLayout(n, imageWidth, imageHeight, moduleWidth, moduleHeight);
    const Layout &layout = matrix.layout;

    PadCodewords(codewords, layout.columns, layout.rows, level);

    PDF417ReedSolomon().AppendErrorCorrection(codewords, level);
    return matrix;
}
