#pragma once

#include <cstddef>

// The instruction sets the kernels are written for, lowest first.  Every
// level draws and corrects the same bytes; Reference runs the plain rules.
enum class CpuLevel : int { Reference = 0, Sse2 = 1, Avx2 = 2, Avx512 = 3 };

constexpr size_t kCpuLevels = 4;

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

// "reference", "sse2", "avx2", "avx512".
const char *CpuLevelName(CpuLevel level);
