#pragma once

#include <cstddef>
#include <cstdint>

#include "render/RowRuns.h"

// The AVX-512 row kernels (F, BW, VBMI, GFNI).  x86 builds with vector
// kernels only.

// WritePowerOfTwoModuleRow 64 pixel bytes at a time.  padded: the row may be written
// to the end of its last 64-byte chunk.
void WritePowerOfTwoModuleRowAvx512(const uint64_t *modules, ModuleIndex count, const RowPlacement &at,
                                    unsigned char *row, bool padded);

// Stores a drawn row of at most kRegisterRowBytes bytes into count rows from
// first on, kept in registers; the drawn row has room for whole chunks.
void StoreRowsAvx512(const unsigned char *row, size_t rowBytes, unsigned char *first, size_t count);
