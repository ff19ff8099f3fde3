#include "compaction/PDF417CompactorManager.h"

#include "compaction/PDF417ByteCompactor.h"
#include "compaction/PDF417TextCompactor.h"

namespace {
constexpr size_t kBlock = 12;
}

void PDF417CompactorManager::CompactMessage(ByteView message, Codewords &codewords) const {
    const PDF417TextCompactor text;
    const PDF417ByteCompactor bytes;
    const size_t n = message.size;
    // Text needs at most three values (1.5 codewords) a byte and two
    // codewords a segment, and the text compactor asks for that much room
    // before it trims; bytes need fewer.
    codewords.reserve(codewords.size() + 2 * n + 16);
    codewords.push_back(0);

    CompactionMode mode = CompactionMode::Text;
    size_t pendingStart = 0; // the pending segment is [pendingStart, block start)
    auto flush = [&](size_t end) {
        if (end == pendingStart)
            return;
        const ByteView segment(message.data + pendingStart, end - pendingStart);
        if (mode == CompactionMode::Text)
            text.Compact(segment, codewords);
        else
            bytes.Compact(segment, codewords);
        pendingStart = end;
    };

    for (size_t start = 0; start < n; start += kBlock) {
        const size_t end = start + kBlock < n ? start + kBlock : n;
        const bool isText = text.CanEncodeAll(ByteView(message.data + start, end - start));
        const CompactionMode kind = isText ? CompactionMode::Text : CompactionMode::Byte;
        if (kind != mode) {
            flush(start);
            mode = kind;
        }
    }
    flush(n);
    codewords[0] = static_cast<int32_t>(codewords.size());
}
