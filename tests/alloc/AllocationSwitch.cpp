// Compiled into orvane_pdf417_alloctest only, whose build defines
// PDF417_ALLOCATION_SWITCH.  Its operator new replaces the C++ runtime's for
// every allocation the library makes: the runtime is linked into the library
// (statically on Windows, and for this build on Linux too), so the allocations
// of the runtime's own string and container code are counted as well.

#if defined(PDF417_ALLOCATION_SWITCH)

#include "alloc/AllocationSwitch.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

std::atomic<int32_t> g_untilFailure{0};
std::atomic<int32_t> g_fired{0};
std::atomic<int32_t> g_live{0};

void *Allocate(std::size_t size) {
    int32_t left = g_untilFailure.load();
    while (left > 0 && !g_untilFailure.compare_exchange_weak(left, left - 1)) {
    }
    if (left == 1) {
        g_fired.store(1);
        throw std::bad_alloc();
    }
    void *p = std::malloc(size == 0 ? 1 : size);
    if (p == nullptr)
        throw std::bad_alloc();
    g_live.fetch_add(1);
    return p;
}

void Release(void *p) noexcept {
    if (p == nullptr)
        return;
    g_live.fetch_sub(1);
    std::free(p);
}

void *AllocateOrNull(std::size_t size) noexcept {
    try {
        return Allocate(size);
    } catch (...) {
        return nullptr;
    }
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

extern "C" PMP_EXPORT void PMP_CALL PDF417AllocationArm(int32_t failAt) {
    g_fired.store(0);
    g_untilFailure.store(failAt);
}

extern "C" PMP_EXPORT void PMP_CALL PDF417AllocationRead(PDF417AllocationState *state) {
    state->fired = g_fired.load();
    state->live = g_live.load();
}

#endif
