#pragma once

#include "compaction/PDF417Compactor.h"

// Byte compaction: six bytes to five base-900 digits behind 924 (length a
// multiple of six) or 901 (a tail of one to five raw bytes).
class PDF417ByteCompactor : public PDF417Compactor {
public:
    void Compact(ByteView input, Codewords &output) const override;
    bool CanEncode(uint8_t) const override { return true; }

    static void EncodeGroup(const uint8_t *group, int32_t *digits);
};
