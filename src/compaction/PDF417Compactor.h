#pragma once

#include "compaction/Codewords.h"

// A compaction mode: appends the latch and the codewords of a run of bytes.
class PDF417Compactor {
public:
    virtual void Compact(ByteView input, Codewords &output) const = 0;
    virtual bool CanEncode(uint8_t byte) const = 0;
    virtual ~PDF417Compactor() = default;
};
