#pragma once

#include <cstddef>
#include <cstdint>

// A count of a row's modules, or a position among them: of the native width,
// since a 64-bit value passed to a function of a 32-bit build goes in two
// halves and comes back in one load, which must wait for both.
using ModuleIndex = std::ptrdiff_t;

// Where a symbol row's pixels go in its image row.
struct RowPlacement {
    int64_t moduleWidth;
    int64_t xShave; // pixels off each side of every bar; negative widens it
    int64_t left;   // x of the row's first module, may lie outside the image
    int64_t width;  // of the image
    size_t rowBytes;
};

// Position of the first bit from pos on (below count) that equals bar, or
// count.  Bits are modules, leftmost in the top bit of the first word.
ModuleIndex NextModule(const uint64_t *modules, ModuleIndex count, ModuleIndex pos, bool bar);

// The drawing rule of a row: background, then every run of bar modules
// cleared as one span, shaved on both sides and clipped to the image.  The
// rule that the word and vector writers are tested against, and what draws
// shaved rows and rows that leave the image at every level.
void DrawRowAsRuns(const uint64_t *modules, ModuleIndex count, const RowPlacement &at, unsigned char *row);

// Copies the pixel row at first into the count - 1 rows below it; doubling
// the copied block keeps the copies few and long.
void CopyDown(unsigned char *first, size_t rowBytes, size_t count);
