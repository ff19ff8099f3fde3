#pragma once

#include "compaction/PDF417Compactor.h"

enum class TextSubMode : int32_t { Upper = 0, Lower = 1, Mixed = 2, Punctuation = 3 };

// Text compaction with latches only: every segment starts with 900 and in
// Upper, a byte outside the current sub-mode is looked up lower, upper, mixed,
// punctuation, and an odd value count is padded with 29.
class PDF417TextCompactor : public PDF417Compactor {
public:
    // Throws std::invalid_argument for a byte that is not text.
    void Compact(ByteView input, Codewords &output) const override;
    bool CanEncode(uint8_t byte) const override;
    // CanEncode of every byte, in one pass.
    bool CanEncodeAll(ByteView input) const;

    struct SubModeValue {
        TextSubMode mode;
        int32_t value;
    };
    // The sub-mode of a text byte that is not in the current one, searched
    // lower, upper, mixed, punctuation, and the byte's value there.
    static SubModeValue FindSubMode(uint8_t byte);
    // Appends the latch values from one sub-mode to a different one.
    static void AppendLatch(TextSubMode from, TextSubMode to, std::vector<int32_t> &values);
};
