#pragma once

#include <cstddef>
#include <cstdint>

#include "render/RowRuns.h"

// How rows are drawn and stored at each processor level, one table chosen
// by the active level (kRowKernels in RowWriter.cpp; docs/kernels.md).

// Rows up to this many bytes are drawn into a buffer and stored row by row:
// at these widths, copies made by the C library cost more in calls and in
// stores that straddle cache lines than they save.
constexpr size_t kStoredRowBytes = 128;
// With 512-bit registers, a drawn row of up to four of them and a part.
constexpr size_t kRegisterRowBytes = 4 * 64 + 63;

struct RowKernels {
    // Unshaved rows inside the image at the power-of-two module widths 1, 2,
    // 4 and 8; with it, the other widths up to a word are drawn by a table of
    // module groups.  Null: every row is drawn as runs.
    void (*powerOfTwo)(const uint64_t *modules, ModuleIndex count, const RowPlacement &at, unsigned char *row,
                       bool padded);
    // Rows up to this wide are drawn into a buffer and stored from there by
    // storeRows; 0: drawn in place and copied down.
    size_t storedRowBytes;
    void (*storeRows)(const unsigned char *row, size_t rowBytes, unsigned char *first, size_t count);
};

const RowKernels &ActiveRowKernels();
