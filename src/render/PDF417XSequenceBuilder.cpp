/*
 * Produces a symbol's rows in two forms from one codeword matrix: BuildXSequence appends lines of
 * width digits to a string, and BuildModuleRows packs the same patterns as bits. Both walk the
 * matrix row by row with a running position, so it must hold at least rows times columns values in
 * row order. The pattern table changes with the row number modulo 3, and both forms take the row's
 * two indicator values from the same static functions.
 */
#include "render/PDF417XSequenceBuilder.h"

#include <cstring>

#include "render/ClusterModules.h"
#include "render/ClusterPatterns.h"

// Three successive rows share one base and between them carry the row count, level and column
// count. With y = 4, rows = 10, level = 2 and columns = 3, the base is 30 and the result is 30 + 6
// + 0 = 36.
int32_t PDF417XSequenceBuilder::LeftRowIndicator(int32_t y, int32_t rows, int32_t level, int32_t columns) {
    const int32_t base = 30 * (y / 3);
    switch (y % 3) {
    case 0:
        return base + (rows - 1) / 3;
    case 1:
        return base + 3 * level + (rows - 1) % 3;
    default:
        return base + columns - 1;
    }
}

// Carries the same three values as the left side, but in a different order within each group of
// three rows. The inputs that give 36 on the left give 30 + 9 / 3 = 33 here.
int32_t PDF417XSequenceBuilder::RightRowIndicator(int32_t y, int32_t rows, int32_t level, int32_t columns) {
    const int32_t base = 30 * (y / 3);
    switch (y % 3) {
    case 0:
        return base + columns - 1;
    case 1:
        return base + (rows - 1) / 3;
    default:
        return base + 3 * level + (rows - 1) % 3;
    }
}

void PDF417XSequenceBuilder::BuildXSequence(const Codewords &matrix, int32_t columns, int32_t rows, int32_t level,
                                            std::string &xsequence) const {
    const size_t lineLength = static_cast<size_t>(kPatternDigits) * columns + kLineDigitsFixed + 1;
    const size_t first = xsequence.size();
    // Existing text in the string is kept. The exact final size is set first because put writes
    // through a raw pointer without checking bounds.
    xsequence.resize(first + lineLength * rows);
    char *out = &xsequence[first];
    auto put = [&out](const char *text, size_t n) {
        std::memcpy(out, text, n);
        out += n;
    };
    size_t k = 0;
    for (int32_t y = 0; y < rows; ++y) {
        const auto &patterns = kClusterPatterns[y % 3];
        put(kStartPattern, sizeof kStartPattern - 1);
        put(patterns[LeftRowIndicator(y, rows, level, columns)], kPatternDigits);
        for (int32_t c = 0; c < columns; ++c)
            put(patterns[matrix[k++]], kPatternDigits);
        put(patterns[RightRowIndicator(y, rows, level, columns)], kPatternDigits);
        put(kStopPattern, sizeof kStopPattern - 1);
        *out++ = '\n';
    }
}

ModuleRows PDF417XSequenceBuilder::BuildModuleRows(const Codewords &matrix, int32_t columns, int32_t rows,
                                                   int32_t level) const {
    constexpr ModulePattern start = PatternModules(kStartPattern);
    constexpr ModulePattern stop = PatternModules(kStopPattern);
    constexpr int kCharacter = 17;
    // The start digits add up to 17 modules and the stop digits to 18, so three columns give 17 *
    // 5 + 35 = 120 modules.
    const ptrdiff_t modules = ptrdiff_t{kCharacter} * (columns + 2) + start.modules + stop.modules;
    ModuleRows out(static_cast<size_t>(rows), static_cast<size_t>(modules));
    // Fields of up to 64 bits: the start pattern with the left indicator,
    // data characters two at a time, the right indicator with the stop
    // pattern.
    const auto put = [](BitAppender &bits, uint64_t field, int n) { bits.Put(field << (64 - n), n); };
    const int32_t *next = matrix.data();
    for (int32_t y = 0; y < rows; ++y) {
        const auto &patterns = kClusterModules[static_cast<size_t>(y % 3)];
        const auto pattern = [&patterns](int32_t value) -> uint64_t { return patterns[static_cast<size_t>(value)]; };
        BitAppender bits(out.Row(static_cast<size_t>(y)));
        put(bits, uint64_t{start.bits} << kCharacter | pattern(LeftRowIndicator(y, rows, level, columns)),
            start.modules + kCharacter);
        int32_t c = 0;
        // Pairs make 34-bit fields; an odd column count leaves one character for the step below.
        for (; c + 2 <= columns; c += 2, next += 2)
            put(bits, pattern(next[0]) << kCharacter | pattern(next[1]), 2 * kCharacter);
        if (c < columns)
            put(bits, pattern(*next++), kCharacter);
        put(bits, pattern(RightRowIndicator(y, rows, level, columns)) << stop.modules | stop.bits,
            kCharacter + stop.modules);
        bits.Flush();
        out.EndRow(static_cast<size_t>(y), bits.End(), modules);
    }
    return out;
}
