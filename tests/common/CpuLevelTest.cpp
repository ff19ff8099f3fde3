// The processor level the kernels dispatch on: lowered by tests, never above
// what the machine and the build run.

#include <gtest/gtest.h>

#include <vector>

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

// A build without vector kernels runs the reference level alone.
TEST(CpuLevel, TheBuildBoundsTheDetectedLevel) {
    if (PDF417_SIMD)
        EXPECT_GE(static_cast<int>(DetectedCpuLevel()), static_cast<int>(CpuLevel::Sse2));
    else
        EXPECT_EQ(DetectedCpuLevel(), CpuLevel::Reference);
}

// A test program's --cpu-level takes the library's names, the last one
// given counting.
TEST(CpuLevel, TestProgramsTakeTheLevelsByTheirNames) {
    const struct {
        std::vector<const char *> args;
        int level;
    } rows[] = {
        {{}, testlevel::kNone},
        {{"--gtest_brief=1"}, testlevel::kNone},
        {{"--cpu-level=reference"}, 0},
        {{"--cpu-level=avx512"}, 3},
        {{"--cpu-level=sse2", "--cpu-level=avx2"}, 2},
        {{"--cpu-level=AVX2"}, testlevel::kUnknown},
        {{"--cpu-level="}, testlevel::kUnknown},
        {{"--cpu-level=avx2", "--cpu-level=neon"}, testlevel::kUnknown},
    };
    for (const auto &row : rows) {
        std::vector<char *> argv{const_cast<char *>("test")};
        for (const char *arg : row.args)
            argv.push_back(const_cast<char *>(arg));
        EXPECT_EQ(testlevel::Parse(static_cast<int>(argv.size()), argv.data()), row.level)
            << (row.args.empty() ? "no arguments" : row.args.back());
    }
    for (size_t level = 0; level < kCpuLevels; ++level) {
        const auto name = CpuLevelName(static_cast<CpuLevel>(level));
        EXPECT_EQ(testlevel::FromName(name), static_cast<int>(level)) << name;
        EXPECT_EQ(testlevel::Name(static_cast<int>(level)), name);
    }
}

} // namespace
