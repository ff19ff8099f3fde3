#pragma once

#include <cstdint>
#include <string>

#include "compaction/Codewords.h"
#include "render/ModuleRows.h"

// Turns the codeword matrix into the X-sequence: per symbol row one line of
// bar/space widths in modules (start, left indicator, data, right indicator,
// stop), each line ended by a line feed.
class PDF417XSequenceBuilder {
public:
    virtual ~PDF417XSequenceBuilder() = default;

    void BuildXSequence(const Codewords &matrix, int32_t columns, int32_t rows, int32_t level,
                        std::string &xsequence) const;
    // The same rows as module bits, as the image builder draws them.
    ModuleRows BuildModuleRows(const Codewords &matrix, int32_t columns, int32_t rows, int32_t level) const;

    static int32_t LeftRowIndicator(int32_t y, int32_t rows, int32_t level, int32_t columns);
    static int32_t RightRowIndicator(int32_t y, int32_t rows, int32_t level, int32_t columns);
};

constexpr char kStartPattern[] = "81111113";
constexpr char kStopPattern[] = "711311121";
constexpr int32_t kLineDigitsFixed = 33; // start, two indicators, stop
