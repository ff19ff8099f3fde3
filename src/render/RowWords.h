#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "render/ModuleRows.h"
#include "render/RowRuns.h"

// Unshaved rows wholly inside the image, widened from their module bits a
// pixel word at a time: the word writers, C++ without intrinsics, of the SSE2
// and AVX2 levels.

// The power-of-two module widths 1, 2, 4 and 8, from any left edge: each word of raster
// pixels is widened from its modules by constant tables, moved right by the
// left edge's place in its word, joined with the one before and stored once.
// padded: the row may be written up to 8 bytes past its end.  The words are
// RegisterWords.
void WritePowerOfTwoModuleRow(const uint64_t *modules, ModuleIndex count, const RowPlacement &at, unsigned char *row,
                              bool padded);

// WritePowerOfTwoModuleRow with words of either width (uint32_t, uint64_t), for the
// tests that hold both to the rule.
template <typename Word>
void WritePowerOfTwoModuleRowOf(const uint64_t *modules, ModuleIndex count, const RowPlacement &at, unsigned char *row,
                                bool padded);

// Other module widths up to a word: groups of modules widened by a table
// made for the image.
class GroupedRowWriter {
public:
    // Modules a table entry holds at this width; 0 where a module is wider
    // than a word, which this writer does not draw.
    static int GroupFor(int64_t moduleWidth);

    GroupedRowWriter(const RowPlacement &at, size_t maxModules);
    GroupedRowWriter(const GroupedRowWriter &) = delete;
    GroupedRowWriter &operator=(const GroupedRowWriter &) = delete;

    void Write(const uint64_t *modules, ModuleIndex count, unsigned char *row, bool padded);

private:
    const uint64_t *Widen(const uint64_t *modules, ModuleIndex count);
    void Place(const uint64_t *bars, size_t words, unsigned char *row, bool padded) const;
    size_t Group(const uint64_t *modules, ModuleIndex pos) const;

    RowPlacement at;
    int group;
    std::array<uint64_t, 256> widened;
    std::vector<uint64_t> pixels; // one row, widened
};

// Stores row into count rows from first on, 16 (or 8) bytes at a time, the
// last store overlapping the one before.
void StoreRowsByColumns(const unsigned char *row, size_t rowBytes, unsigned char *first, size_t count);
