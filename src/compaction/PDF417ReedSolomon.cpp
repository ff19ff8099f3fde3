/*
 * Computes error-correction codewords with one remainder kernel, looked up by the active CPU level
 * on each call. The entry points differ in where it writes: forwards into a separate array, or
 * backwards into the tail of the data's own. A level out of range runs no kernel.
 */
#include "compaction/PDF417ReedSolomon.h"

#include "common/CpuLevel.h"
#include "compaction/ReedSolomonRule.h"

#if PDF417_SIMD
#include "compaction/ReedSolomonVector.h"
#endif

namespace {

using RemainderKernel = void (*)(const int32_t *data, size_t n, int32_t level, int32_t *out, ptrdiff_t step);

// One kernel per level (reference, sse2, avx2, avx512); a build without
// vector kernels runs the rule at every level.
#if PDF417_SIMD
constexpr RemainderKernel kRemainders[kCpuLevels] = {TextbookRemainder, rsvector::RemainderSse2,
                                                     rsvector::RemainderAvx2, rsvector::RemainderAvx512};
#else
constexpr RemainderKernel kRemainders[kCpuLevels] = {TextbookRemainder, TextbookRemainder, TextbookRemainder,
                                                     TextbookRemainder};
#endif

void Remainder(const int32_t *data, size_t n, int32_t level, int32_t *out, ptrdiff_t step) {
    kRemainders[static_cast<size_t>(ActiveCpuLevel())](data, n, level, out, step);
}

// No codewords outside levels 0..8.
size_t EccCount(int32_t level) {
    // Range first: shifting by a negative level is undefined.
    return level >= 0 && level < kRsLevels ? static_cast<size_t>(EccCodewordCount(level)) : 0;
}

} // namespace

int32_t EccCodewordCount(int32_t level) { return 2 << level; }

void PDF417ReedSolomon::ComputeErrorCorrection(const Codewords &data, int32_t level, Codewords &output) {
    const size_t k = EccCount(level);
    output.assign(k, 0);
    if (k > 0)
        Remainder(data.data(), data.size(), level, output.data(), 1);
}

void PDF417ReedSolomon::AppendErrorCorrection(Codewords &codewords, int32_t level) const {
    const size_t k = EccCount(level);
    const size_t n = codewords.size();
    // Growing may move the array, so its pointers are taken afterwards.
    codewords.resize(n + k);
    // Stepping back from the last slot puts c0 at the end: level 1 with n = 10 has k = 4, so c0
    // lands at 13, c3 at 10.
    if (k > 0)
        Remainder(codewords.data(), n, level, codewords.data() + n + k - 1, -1);
}
