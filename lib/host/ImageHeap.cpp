#include "ImageHeap.h"

#include <cstdint>
#include <cstdlib> // defines __GLIBC__ where it is glibc

#if defined(__GLIBC__) && defined(__linux__)
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace {

#if defined(__GLIBC__) && defined(__linux__)
// glibc's largest threshold: blocks below it come from the heap and are
// reused once freed instead of being unmapped.
constexpr int kOnHeap = 32 << 20;
constexpr int kReserve = 64 << 20;

bool KeepOnHeap() { return mallopt(M_MMAP_THRESHOLD, kOnHeap) != 0 && mallopt(M_TRIM_THRESHOLD, kReserve) != 0; }
#endif

} // namespace

void KeepImageBuffersOnTheHeap() {
#if defined(__GLIBC__) && defined(__linux__)
    KeepOnHeap();
#endif
}

void PrepareHeapForImages() {
#if defined(__GLIBC__) && defined(__linux__)
    constexpr uintptr_t kHugePage = 2 << 20;
    if (!KeepOnHeap() || mallopt(M_TOP_PAD, kReserve) == 0)
        return;
    // Grow the heap by the reserve now, while nothing lies in it, and ask for
    // large pages over it; the pages are only made when first touched.
    void *probe = std::malloc(1 << 20);
    if (probe == nullptr)
        return;
    const auto from = (reinterpret_cast<uintptr_t>(probe) + kHugePage - 1) & ~(kHugePage - 1);
    std::free(probe);
    const auto to = reinterpret_cast<uintptr_t>(sbrk(0)) & ~(kHugePage - 1);
    if (to > from)
        madvise(reinterpret_cast<void *>(from), to - from, MADV_HUGEPAGE); // a hint: refused is as before
#endif
}
