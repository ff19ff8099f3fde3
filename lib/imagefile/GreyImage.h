#pragma once

#include <cstdint>
#include <optional>
#include <vector>

// Eight-bit grey, 0 black to 255 white, rows packed without padding; what every
// reader returns whatever the file's own depth or colour.
struct GreyImage {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint8_t> pixels;
    // Pixels per inch, when the file says.
    std::optional<double> ppi;

    const uint8_t *Row(int32_t y) const { return pixels.data() + static_cast<size_t>(width) * static_cast<size_t>(y); }
    uint8_t *Row(int32_t y) { return pixels.data() + static_cast<size_t>(width) * static_cast<size_t>(y); }
};
