#include "compaction/PDF417ByteCompactor.h"

void PDF417ByteCompactor::EncodeGroup(const uint8_t *group, int32_t *digits) {
    uint64_t value = 0;
    for (int i = 0; i < 6; ++i)
        value = (value << 8) | group[i];
    for (int i = 4; i >= 0; --i) {
        digits[i] = static_cast<int32_t>(value % 900);
        value /= 900;
    }
}

void PDF417ByteCompactor::Compact(ByteView input, Codewords &output) const {
    const size_t latchSlot = output.size();
    const size_t groups = input.size / 6;
    const size_t tail = input.size % 6;
    output.resize(latchSlot + 1 + groups * 5);
    int32_t *digits = output.data() + latchSlot + 1;
    for (size_t g = 0; g < groups; ++g, digits += 5)
        EncodeGroup(input.data + g * 6, digits);
    output[latchSlot] = tail == 0 ? kByteLatch6 : kByteLatch;
    output.insert(output.end(), input.data + groups * 6, input.data + input.size);
}
