#pragma once

#include <cstddef>

// The instruction sets the kernels are written for, lowest first.  Every
// level draws and corrects the same bytes; Reference runs the rules.
enum class CpuLevel : int { Reference = 0, Sse2 = 1, Avx2 = 2, Avx512 = 3 };

// Each level's name, in the order above: what tests and benchmarks take
// (--cpu-level) and print.
constexpr const char *kCpuLevelNames[] = {"reference", "sse2", "avx2", "avx512"};

constexpr size_t kCpuLevels = sizeof kCpuLevelNames / sizeof kCpuLevelNames[0];
static_assert(kCpuLevels == static_cast<size_t>(CpuLevel::Avx512) + 1, "a name for every level");

constexpr const char *CpuLevelName(CpuLevel level) {
    const auto index = static_cast<size_t>(level);
    return index < kCpuLevels ? kCpuLevelNames[index] : "unknown";
}

// The highest level both the build and the processor run, asked once when
// the library is loaded.  Avx512 takes the byte, 16-bit, VNNI, VBMI and GFNI
// extensions together.
CpuLevel DetectedCpuLevel();

// The level the kernels dispatch on: the detected one unless lowered.
CpuLevel ActiveCpuLevel();

// For tests and benchmarks: runs the kernels of wanted, or of the detected
// level where wanted is higher; returns the level now in effect.  Only the
// internal library and test builds of the plug-in reach it.
CpuLevel LowerCpuLevel(CpuLevel wanted);
