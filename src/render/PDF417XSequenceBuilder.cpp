#include "render/PDF417XSequenceBuilder.h"

#include <cstring>

#include "render/ClusterModules.h"
#include "render/ClusterPatterns.h"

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

void PDF417XSequenceBuilder::BuildXSequence(const Codewords &matrix, int32_t columns, int32_t rows,
                                            int32_t level, std::string &xsequence) const {
    const size_t lineLength = static_cast<size_t>(kPatternDigits) * columns + kLineDigitsFixed + 1;
    const size_t first = xsequence.size();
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
    const int64_t modules = int64_t{kCharacter} * (columns + 2) + start.modules + stop.modules;
    ModuleRows out(static_cast<size_t>(rows), static_cast<size_t>(modules));
    const auto put = [](BitAppender &bits, const ModulePattern &p) {
        bits.Put(static_cast<uint64_t>(p.bits) << (64 - p.modules), p.modules);
    };
    const auto character = [](BitAppender &bits, uint32_t pattern) {
        bits.Put(static_cast<uint64_t>(pattern) << (64 - kCharacter), kCharacter);
    };
    const int32_t *next = matrix.data();
    for (int32_t y = 0; y < rows; ++y) {
        const auto &patterns = kClusterModules[static_cast<size_t>(y % 3)];
        BitAppender bits(out.Row(static_cast<size_t>(y)));
        put(bits, start);
        character(bits, patterns[static_cast<size_t>(LeftRowIndicator(y, rows, level, columns))]);
        for (int32_t c = 0; c < columns; ++c)
            character(bits, patterns[static_cast<size_t>(*next++)]);
        character(bits, patterns[static_cast<size_t>(RightRowIndicator(y, rows, level, columns))]);
        put(bits, stop);
        bits.Flush();
        out.SetLength(static_cast<size_t>(y), modules);
    }
    return out;
}
