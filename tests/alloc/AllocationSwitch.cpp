// Compiled into orvane_pdf417_alloctest only, whose build defines
// PDF417_ALLOCATION_SWITCH.  Its operator new replaces the C++ runtime's for
// every allocation the library makes: the runtime is linked into the library
// (statically on Windows, and for this build on Linux too), so the allocations
// of the runtime's own string and container code are counted as well.

#if defined(PDF417_ALLOCATION_SWITCH)

#include "alloc/AllocationSwitch.h"

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <new>
#if defined(_WIN32)
#include <malloc.h>
#endif

namespace {

// Replaces the global operator new and delete so that one chosen allocation can fail and the live
// blocks are counted. The allocating forms end in Allocate or AllocateAligned, which run the
// countdown first, then take memory from the C runtime and raise the live count. The deleting
// forms lower that count and free with the matching call. The two exports arm the countdown and
// read the results; the counters are atomics because threads share them.
std::atomic<int32_t> g_untilFailure{0};
std::atomic<int32_t> g_fired{0};
std::atomic<int32_t> g_live{0};

// Counts one allocation down; throws at the armed one.
void CountDown() {
    // A failed exchange reloads left, so after the loop it holds the value this thread took down.
    // With 3 armed, calls see 3, 2 and 1, and the one that sees 1 throws, even when threads race.
    // The counter then rests at 0 and later allocations pass.
    int32_t left = g_untilFailure.load();
    while (left > 0 && !g_untilFailure.compare_exchange_weak(left, left - 1)) {
    }
    if (left == 1) {
        g_fired.store(1);
        throw std::bad_alloc();
    }
}

void *Counted(void *p) {
    // A real shortage throws without setting g_fired, which tells it from the armed failure.
    if (p == nullptr)
        throw std::bad_alloc();
    g_live.fetch_add(1);
    return p;
}

void *Allocate(std::size_t size) {
    CountDown();
    // malloc(0) may return null, which Counted would take for a failure.
    return Counted(std::malloc(size == 0 ? 1 : size));
}

void Release(void *p) noexcept {
    if (p == nullptr)
        return;
    g_live.fetch_sub(1);
    std::free(p);
}

// Over-aligned objects (those that keep a cache line of their own).
void *AllocateAligned(std::size_t size, std::align_val_t alignment) {
    CountDown();
    const std::size_t a = static_cast<std::size_t>(alignment);
    // Rounds up to a multiple of the alignment: 100 bytes at 64 gives 163 / 64 * 64 = 128.
    const std::size_t rounded = (size == 0 ? a : (size + a - 1) / a * a);
#if defined(_WIN32)
    return Counted(_aligned_malloc(rounded, a));
#else
    void *p = nullptr;
    return Counted(posix_memalign(&p, a, rounded) == 0 ? p : nullptr);
#endif
}

void ReleaseAligned(void *p) noexcept {
    if (p == nullptr)
        return;
    g_live.fetch_sub(1);
#if defined(_WIN32)
    // A block from _aligned_malloc must not go to free, hence the separate release path.
    _aligned_free(p);
#else
    std::free(p);
#endif
}

// The nothrow forms use the throwing path, so they count down too and report the armed failure as
// null.
template <typename F> void *OrNull(F &&allocate) noexcept {
    try {
        return allocate();
    } catch (...) {
        return nullptr;
    }
}

void *AllocateOrNull(std::size_t size) noexcept {
    return OrNull([size] { return Allocate(size); });
}

} // namespace

void *operator new(std::size_t size) { return Allocate(size); }
void *operator new[](std::size_t size) { return Allocate(size); }
void *operator new(std::size_t size, const std::nothrow_t &) noexcept { return AllocateOrNull(size); }
void *operator new[](std::size_t size, const std::nothrow_t &) noexcept { return AllocateOrNull(size); }
void operator delete(void *p) noexcept { Release(p); }
void operator delete[](void *p) noexcept { Release(p); }
void operator delete(void *p, std::size_t) noexcept { Release(p); }
void operator delete[](void *p, std::size_t) noexcept { Release(p); }
void operator delete(void *p, const std::nothrow_t &) noexcept { Release(p); }
void operator delete[](void *p, const std::nothrow_t &) noexcept { Release(p); }

void *operator new(std::size_t size, std::align_val_t a) { return AllocateAligned(size, a); }
void *operator new[](std::size_t size, std::align_val_t a) { return AllocateAligned(size, a); }
void *operator new(std::size_t size, std::align_val_t a, const std::nothrow_t &) noexcept {
    return OrNull([&] { return AllocateAligned(size, a); });
}
void *operator new[](std::size_t size, std::align_val_t a, const std::nothrow_t &) noexcept {
    return OrNull([&] { return AllocateAligned(size, a); });
}
void operator delete(void *p, std::align_val_t) noexcept { ReleaseAligned(p); }
void operator delete[](void *p, std::align_val_t) noexcept { ReleaseAligned(p); }
void operator delete(void *p, std::size_t, std::align_val_t) noexcept { ReleaseAligned(p); }
void operator delete[](void *p, std::size_t, std::align_val_t) noexcept { ReleaseAligned(p); }
void operator delete(void *p, std::align_val_t, const std::nothrow_t &) noexcept { ReleaseAligned(p); }
void operator delete[](void *p, std::align_val_t, const std::nothrow_t &) noexcept { ReleaseAligned(p); }

extern "C" PMP_EXPORT void PMP_CALL PDF417AllocationArm(int32_t failAt) {
    // Cleared before arming, so that an allocation on another thread can't fire in between and
    // lose its mark. g_live is left alone: it spans armings.
    g_fired.store(0);
    g_untilFailure.store(failAt);
}

extern "C" PMP_EXPORT void PMP_CALL PDF417AllocationRead(PDF417AllocationState *state) {
    state->fired = g_fired.load();
    state->live = g_live.load();
}

#endif
