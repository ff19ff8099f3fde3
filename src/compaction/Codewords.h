#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "common/FrameArena.h"

// A growable array of codewords.  Its memory comes from an arena the caller
// may give, so that an encode can keep it off the heap.
using Codewords = std::vector<int32_t, ArenaAllocator<int32_t>>;

// A read-only run of message bytes; compactors see slices of the message
// without copying them.
struct ByteView {
    const uint8_t *data = nullptr;
    size_t size = 0;

    ByteView() = default;
    ByteView(const uint8_t *data, size_t size) : data(data), size(size) {}
    // Implicit, so that a byte vector passes wherever a view is taken.
    ByteView(const std::vector<uint8_t> &bytes) : data(bytes.data()), size(bytes.size()) {}

    const uint8_t *begin() const { return data; }
    const uint8_t *end() const { return data + size; }
};

constexpr int32_t kTextLatch = 900;
constexpr int32_t kByteLatch = 901;
constexpr int32_t kByteLatch6 = 924;
constexpr int32_t kReaderInit = 921;
constexpr int32_t kPadCodeword = 900;
