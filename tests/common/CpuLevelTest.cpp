// The processor level the kernels dispatch on: lowered by tests, never above
// what the machine and the build run.

#include <gtest/gtest.h>

#include "common/CpuLevel.h"
#include "support/CpuLevelArgument.h"

namespace {

// Puts the level back as the test program set it.
class RestoredLevel {
public:
    RestoredLevel() : saved(ActiveCpuLevel()) {}
    ~RestoredLevel() { LowerCpuLevel(saved); }
    RestoredLevel(const RestoredLevel &) = delete;
    RestoredLevel &operator=(const RestoredLevel &) = delete;

private:
    CpuLevel saved;
};

TEST(CpuLevel, LoweringTakesEffectUpToTheDetectedLevel) {
    const RestoredLevel restore;
    const auto detected = static_cast<int>(DetectedCpuLevel());
    for (int wanted = 0; wanted < static_cast<int>(kCpuLevels); ++wanted) {
        const auto level = static_cast<CpuLevel>(wanted);
        const CpuLevel reached = LowerCpuLevel(level);
        EXPECT_EQ(static_cast<int>(reached), wanted <= detected ? wanted : detected) << CpuLevelName(level);
        EXPECT_EQ(ActiveCpuLevel(), reached) << CpuLevelName(level);
        EXPECT_EQ(DetectedCpuLevel(), static_cast<CpuLevel>(detected));
    }
}

// A build without vector kernels runs the reference alone.
TEST(CpuLevel, TheBuildBoundsTheDetectedLevel) {
    if (PDF417_SIMD)
        EXPECT_GE(static_cast<int>(DetectedCpuLevel()), static_cast<int>(CpuLevel::Sse2));
    else
        EXPECT_EQ(DetectedCpuLevel(), CpuLevel::Reference);
}

// The names a test program's --cpu-level takes are the library's.
TEST(CpuLevel, NamesAreThoseTheTestsTake) {
    for (int level = 0; level < static_cast<int>(kCpuLevels); ++level)
        EXPECT_STREQ(CpuLevelName(static_cast<CpuLevel>(level)), testlevel::kNames[level]);
}

} // namespace
