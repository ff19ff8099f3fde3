#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "render/RowKernels.h"
#include "render/RowWords.h"

// Draws symbol rows into pixel rows.  An unshaved row wholly inside the
// image is widened from its module bits by the level's writers; any other
// row, and every row at the reference level, is drawn as runs of modules,
// the rule.  How rows are drawn is chosen once, for the image.
class RowWriter {
public:
    RowWriter(const RowKernels &kernels, const RowPlacement &at, size_t maxModules);
    RowWriter(const RowWriter &) = delete;
    RowWriter &operator=(const RowWriter &) = delete;

    // padded: the row may be written past its end, as far as the level's
    // writer needs (8 bytes, or to the end of its last 64-byte chunk).
    void Write(const uint64_t *modules, ModuleIndex count, unsigned char *row, bool padded = false);

private:
    RowPlacement at;
    decltype(RowKernels::powerOfTwo) powerOfTwo = nullptr;
    std::optional<GroupedRowWriter> grouped;
    ModuleIndex fitting = -1; // the most modules a row may have to be widened
};
