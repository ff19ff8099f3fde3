#pragma once

// --cpu-level=<name> on a test program's command line: the processor level
// its kernels are to run at (reference, sse2, avx2, avx512), numbered as the
// library numbers them.  Without it the library runs at the machine's best.

#include <cstdio>
#include <cstring>
#include <string>

namespace testlevel {

constexpr const char *kNames[] = {"reference", "sse2", "avx2", "avx512"};
constexpr int kNone = -1;
constexpr int kUnknown = -2;

// Exit status of a run at a level the machine cannot reach, which ctest
// reports as skipped.
constexpr int kSkipped = 77;

inline int Parse(int argc, char **argv) {
    constexpr const char kFlag[] = "--cpu-level=";
    int level = kNone;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], kFlag, sizeof kFlag - 1) != 0)
            continue;
        level = kUnknown;
        for (int l = 0; l < 4; ++l)
            if (std::strcmp(argv[i] + sizeof kFlag - 1, kNames[l]) == 0)
                level = l;
    }
    return level;
}

inline std::string Name(int level) { return level >= 0 && level < 4 ? kNames[level] : std::to_string(level); }

} // namespace testlevel
