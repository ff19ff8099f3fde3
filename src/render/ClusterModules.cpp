#include "render/ClusterModules.h"

namespace {

// Made from the digit tables when the library is loaded.
std::array<std::array<uint32_t, kPatternCount>, kClusterCount> MakeModules() {
    std::array<std::array<uint32_t, kPatternCount>, kClusterCount> t{};
    for (int c = 0; c < kClusterCount; ++c)
        for (int v = 0; v < kPatternCount; ++v)
            t[c][v] = PatternModules(kClusterPatterns[c][v]).bits;
    return t;
}

} // namespace

const std::array<std::array<uint32_t, kPatternCount>, kClusterCount> kClusterModules = MakeModules();
