#pragma once

// --cpu-level=<name> on a test program's command line: the processor level
// its kernels are to run at, by the library's names for the levels and
// numbered as the library numbers them.  Without it the library runs at the
// machine's best.

#include <cstring>
#include <string>

#include "common/CpuLevel.h"

namespace testlevel {

constexpr int kNone = -1;
constexpr int kUnknown = -2;

// Exit status of a run at a level the machine cannot reach, which ctest
// reports as skipped.
constexpr int kSkipped = 77;

// The level of that name, or kUnknown.
inline int FromName(const char *name) {
    for (size_t level = 0; level < kCpuLevels; ++level)
        if (std::strcmp(name, kCpuLevelNames[level]) == 0)
            return static_cast<int>(level);
    return kUnknown;
}

// The level of the last --cpu-level, or kNone.
inline int Parse(int argc, char **argv) {
    constexpr const char kFlag[] = "--cpu-level=";
    int level = kNone;
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], kFlag, sizeof kFlag - 1) == 0)
            level = FromName(argv[i] + sizeof kFlag - 1);
    return level;
}

inline std::string Name(int level) {
    return level >= 0 && static_cast<size_t>(level) < kCpuLevels ? kCpuLevelNames[level] : std::to_string(level);
}

} // namespace testlevel
