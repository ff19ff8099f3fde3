#include "render/RowWriter.h"

#include "common/CpuLevel.h"

#if PDF417_SIMD
#include "render/RowsAvx512.h"
#endif

namespace {

// Every row as runs, the rule.
constexpr RowKernels kRunsOnly{nullptr, 0, nullptr};
#if PDF417_SIMD
// C++ in register words, no intrinsics: the SSE2 and AVX2 levels have no
// row kernels of their own (the vector widening takes the byte permutes and
// bit matrices of VBMI and GFNI) and run these.
constexpr RowKernels kWordWriters{WritePowerOfTwoModuleRow, kStoredRowBytes, StoreRowsByColumns};
constexpr RowKernels kAvx512{WritePowerOfTwoModuleRowAvx512, kRegisterRowBytes, StoreRowsAvx512};
// reference, sse2, avx2, avx512
constexpr RowKernels kRowKernels[kCpuLevels] = {kRunsOnly, kWordWriters, kWordWriters, kAvx512};
#else
constexpr RowKernels kRowKernels[kCpuLevels] = {kRunsOnly, kRunsOnly, kRunsOnly, kRunsOnly};
#endif

} // namespace

const RowKernels &ActiveRowKernels() { return kRowKernels[static_cast<size_t>(ActiveCpuLevel())]; }

RowWriter::RowWriter(const RowKernels &kernels, const RowPlacement &placement, size_t maxModules) : at(placement) {
    const int64_t mw = at.moduleWidth;
    if (kernels.powerOfTwo == nullptr || at.xShave != 0 || GroupedRowWriter::GroupFor(mw) == 0 || at.left < 0 ||
        at.left > at.width)
        return;
    // Longer rows run past the image's right edge.
    fitting = static_cast<ModuleIndex>((at.width - at.left) / mw);
    if (mw == 1 || mw == 2 || mw == 4 || mw == 8)
        powerOfTwo = kernels.powerOfTwo;
    else
        grouped.emplace(at, maxModules);
}

void RowWriter::Write(const uint64_t *modules, ModuleIndex count, unsigned char *row, bool padded) {
    if (count > fitting)
        DrawRowAsRuns(modules, count, at, row);
    else if (powerOfTwo != nullptr)
        powerOfTwo(modules, count, at, row, padded);
    else
        grouped->Write(modules, count, row, padded);
}
