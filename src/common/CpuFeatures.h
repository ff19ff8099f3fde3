#pragma once

// Vector widths beyond the build's baseline, asked of the processor once
// when the library is loaded.  Only where GCC or Clang keep wide stack slots
// aligned: not on Windows, where those paths stay off.
#if (defined(__x86_64__) || defined(__i386__)) && defined(__SSE2__) && defined(__GNUC__) && !defined(_WIN32)
#define PDF417_WIDE_VECTORS 1
#else
#define PDF417_WIDE_VECTORS 0
#endif

#if PDF417_WIDE_VECTORS
struct CpuFeatures {
    bool avx2;
    bool avx512bw;    // 512-bit registers with byte and 16-bit lanes
    bool avx512vnni;  // and the fused multiply-adds of 16-bit pairs
    bool avx512bytes; // and byte permutes and bit matrices (VBMI, GFNI)
};

inline CpuFeatures DetectCpuFeatures() {
    __builtin_cpu_init();
    const bool bw = __builtin_cpu_supports("avx512bw") != 0;
    return {__builtin_cpu_supports("avx2") != 0, bw, bw && __builtin_cpu_supports("avx512vnni") != 0,
            bw && __builtin_cpu_supports("avx512vbmi") != 0 && __builtin_cpu_supports("gfni") != 0};
}

// The same for every caller: constant once made.
inline const CpuFeatures kCpu = DetectCpuFeatures();
#endif
