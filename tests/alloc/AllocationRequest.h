#pragma once

// The request that the allocation-failure driver fails allocation by
// allocation, and a fingerprint of its image so that the test that starts the
// driver can say which image every platform must give.

#include <cstdint>
#include <string>

#include "support/PluginHost.h"
#include "support/SchemeRecords.h"

namespace allocrequest {

// Text and bytes, so that both compactors run; a named extra, so that the
// by-name reads run too.
inline void Fill(testhost::Records &r) {
    testhost::General(0, 0, "3")(r);
    r.UInt("XShave", 1);
}

inline const std::string &Message() {
    static const std::string message = std::string("Out of memory? ") + std::string(40, '\x9C') + "0123456789";
    return message;
}

// FNV-1a over the size and the pixel bytes, as 16 hex digits.
inline std::string Fingerprint(const PMPImageBuffer &image) {
    uint64_t h = 1469598103934665603ull;
    const auto mix = [&h](uint8_t byte) {
        h ^= byte;
        h *= 1099511628211ull;
    };
    for (const int32_t v : {image.width, image.height, static_cast<int32_t>(image.size)})
        for (int shift = 0; shift < 32; shift += 8)
            mix(static_cast<uint8_t>(static_cast<uint32_t>(v) >> shift));
    for (uint32_t i = 0; i < image.size; ++i)
        mix(image.data[i]);
    static const char digits[] = "0123456789abcdef";
    std::string out(16, '0');
    for (int i = 15; i >= 0; --i, h >>= 4)
        out[i] = digits[h & 15];
    return out;
}

} // namespace allocrequest
