/*
 * Turns bytes into base-900 codewords, appending to whatever the output already holds. Whole
 * groups of six go through EncodeGroup, and the remaining bytes follow one per codeword.
 */
#include "compaction/PDF417ByteCompactor.h"

void PDF417ByteCompactor::EncodeGroup(const uint8_t *group, int32_t *digits) {
    uint64_t value = 0;
    for (int i = 0; i < 6; ++i)
        value = (value << 8) | group[i];
    // 48 bits split at 900^2 into two parts below 2^32, whose digits come by
    // 32-bit divisions side by side instead of one chain of five 64-bit ones.
    constexpr uint32_t kSquare = 900 * 900;
    // Bytes 1 to 6 give 1108152157446: high is 1368089 and low 67446, so the digits are 1, 620,
    // 89, 74, 846.
    const auto high = static_cast<uint32_t>(value / kSquare);
    const auto low = static_cast<uint32_t>(value % kSquare);
    const uint32_t middle = high % kSquare;
    digits[0] = static_cast<int32_t>(high / kSquare);
    digits[1] = static_cast<int32_t>(middle / 900);
    digits[2] = static_cast<int32_t>(middle % 900);
    digits[3] = static_cast<int32_t>(low / 900);
    digits[4] = static_cast<int32_t>(low % 900);
}

void PDF417ByteCompactor::Compact(ByteView input, Codewords &output) const {
    const size_t latchSlot = output.size();
    const size_t groups = input.size / 6;
    const size_t tail = input.size % 6;
    // Sized before digits is taken, since growth may move the array. Eight bytes make eight
    // codewords: latch, five digits, two raw bytes. Empty input leaves just 924.
    output.resize(latchSlot + 1 + groups * 5);
    int32_t *digits = output.data() + latchSlot + 1;
    for (size_t g = 0; g < groups; ++g, digits += 5)
        EncodeGroup(input.data + g * 6, digits);
    output[latchSlot] = tail == 0 ? kByteLatch6 : kByteLatch;
    output.insert(output.end(), input.data + groups * 6, input.data + input.size);
}
