/*
 * Settles the kernel level once at load, and keeps an atomic copy for dispatch that never exceeds
 * it.
 */
#include "common/CpuLevel.h"

#include <atomic>

namespace {

CpuLevel Detect() {
#if PDF417_SIMD && defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
    __builtin_cpu_init();
    // One missing extension, say gfni, drops the processor to the AVX2 test.
    if (__builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512vnni") &&
        __builtin_cpu_supports("avx512vbmi") && __builtin_cpu_supports("gfni"))
        return CpuLevel::Avx512;
    if (__builtin_cpu_supports("avx2"))
        return CpuLevel::Avx2;
    // The build's baseline: every x86 target here is compiled with SSE2.
    return CpuLevel::Sse2;
#else
    return CpuLevel::Reference;
#endif
}

// Has to stay above g_active, which copies it during in-order initialisation.
const CpuLevel kDetected = Detect();

// Lowered only by tests and benchmarks, between encodes.
std::atomic<int> g_active{static_cast<int>(kDetected)};

} // namespace

CpuLevel DetectedCpuLevel() { return kDetected; }

CpuLevel ActiveCpuLevel() { return static_cast<CpuLevel>(g_active.load(std::memory_order_relaxed)); }

CpuLevel LowerCpuLevel(CpuLevel wanted) {
    // Capped by the detected level, not the active one, so a later call can raise it again.
    const CpuLevel level = static_cast<int>(wanted) < static_cast<int>(kDetected) ? wanted : kDetected;
    g_active.store(static_cast<int>(level), std::memory_order_relaxed);
    return level;
}
