#pragma once

#include "compaction/Codewords.h"

enum class CompactionMode : int32_t { Text = 0, Byte = 1 };

// Cuts the message into aligned 12-byte blocks; runs of all-text blocks are
// text segments and the rest byte segments.  Leaves a length slot at element 0.
class PDF417CompactorManager {
public:
    virtual ~PDF417CompactorManager() = default;
    virtual void CompactMessage(ByteView message, Codewords &codewords) const;
};
