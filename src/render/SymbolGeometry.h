#pragma once

#include <cstdint>

// The symbol's extent in pixels and its place in the image: sizing chooses
// the image from these, drawing centres the symbol by them.  A row is 17
// modules a column and 69 more; the quiet zone is 2 modules at each side and
// 2 module widths above and below.

constexpr int64_t kQuietZoneModules = 2;

// What one symbol may be: at most 928 codewords, in 1 to 30 data columns and
// 3 to 90 rows, none of them drawn taller than 20 module widths.
constexpr int32_t kMaxCodewords = 928;
constexpr int32_t kMinColumns = 1;
constexpr int32_t kMaxColumns = 30;
constexpr int32_t kMinRows = 3;
constexpr int32_t kMaxRows = 90;
constexpr int32_t kMaxRowModules = 20;

// Width with the quiet zone.
constexpr int64_t SymbolWidth(int64_t columns, int64_t moduleWidth) {
    return (17 * columns + 69 + 2 * kQuietZoneModules) * moduleWidth;
}

// Height with the quiet zone.
constexpr int64_t SymbolHeight(int64_t rows, int64_t moduleWidth, int64_t moduleHeight) {
    return rows * moduleHeight + 2 * kQuietZoneModules * moduleWidth;
}

// The first module of the first row, centred with the quiet zone in an image
// of the given size, the division truncated toward zero: the spare pixel of
// an odd difference goes right and down.
struct SymbolOrigin {
    int64_t left;
    int64_t top;
};

constexpr SymbolOrigin CentredOrigin(int64_t columns, int64_t rows, int64_t moduleWidth, int64_t moduleHeight,
                                     int64_t imageWidth, int64_t imageHeight) {
    return {(imageWidth - SymbolWidth(columns, moduleWidth)) / 2 + kQuietZoneModules * moduleWidth,
            (imageHeight - SymbolHeight(rows, moduleWidth, moduleHeight)) / 2 + kQuietZoneModules * moduleWidth};
}
