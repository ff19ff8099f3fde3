/*
 * Picks a table of row kernels by CPU level and draws each row through it. The constructor settles
 * the path once per image; Write then only compares the row's module count with the limit found
 * there.
 */
#include "render/RowWriter.h"

#include "common/CpuLevel.h"

#if PDF417_SIMD
#include "render/RowsAvx512.h"
#endif

namespace {

constexpr RowKernels kReference{nullptr, 0, nullptr};
#if PDF417_SIMD
constexpr RowKernels kWords{WriteAlignedRow, kStoredRowBytes, StoreRowsByColumns};
constexpr RowKernels kAvx512{WriteAlignedRowAvx512, kRegisterRowBytes, StoreRowsAvx512};
// Indexed by the numeric CPU level, so the entries must keep that order.
constexpr RowKernels kRowKernels[kCpuLevels] = {kReference, kWords, kWords, kAvx512};
#else
constexpr RowKernels kRowKernels[kCpuLevels] = {kReference, kReference, kReference, kReference};
#endif

} // namespace

const RowKernels &ActiveRowKernels() { return kRowKernels[static_cast<size_t>(ActiveCpuLevel())]; }

RowWriter::RowWriter(const RowKernels &kernels, const RowPlacement &placement, size_t maxModules) : at(placement) {
    const int64_t mw = at.moduleWidth;
    // Returning here leaves fitting at -1, so even a row of 0 modules goes to DrawRowAsRuns.
    if (kernels.aligned == nullptr || at.xShave != 0 || GroupedRowWriter::GroupFor(mw) == 0 || at.left < 0 ||
        at.left > at.width)
        return;
    // Longer rows run past the image's right edge.
    fitting = static_cast<ModuleIndex>((at.width - at.left) / mw);
    if (mw == 1 || mw == 2 || mw == 4 || mw == 8)
        aligned = kernels.aligned;
    else
        grouped.emplace(at, maxModules);
}

void RowWriter::Write(const uint64_t *modules, ModuleIndex count, unsigned char *row, bool padded) {
    // With width 100, left 10 and 4-pixel modules, fitting is 90 / 4 = 22: 23 modules become runs.
    // Past this test either aligned or grouped is set.
    if (count > fitting)
        DrawRowAsRuns(modules, count, at, row);
    else if (aligned != nullptr)
        aligned(modules, count, at, row, padded);
    else
        grouped->Write(modules, count, row, padded);
}
