// The unit tests' main: with --cpu-level, every test runs with the kernels
// of that level, and each checks on its start that the level is in effect.

#include <gtest/gtest.h>

#include <cstdio>

#include "common/CpuLevel.h"
#include "support/CpuLevelArgument.h"

namespace {

class LevelCheck : public testing::EmptyTestEventListener {
public:
    explicit LevelCheck(CpuLevel level) : level(level) {}
    void OnTestStart(const testing::TestInfo &) override {
        if (ActiveCpuLevel() != level)
            ADD_FAILURE() << "running at " << CpuLevelName(ActiveCpuLevel()) << ", asked for " << CpuLevelName(level);
    }

private:
    CpuLevel level;
};

} // namespace

int main(int argc, char **argv) {
    testing::InitGoogleTest(&argc, argv);
    const int wanted = testlevel::Parse(argc, argv);
    if (wanted == testlevel::kUnknown) {
        std::fprintf(stderr, "unknown --cpu-level\n");
        return 2;
    }
    if (wanted != testlevel::kNone) {
        const auto level = static_cast<CpuLevel>(wanted);
        if (LowerCpuLevel(level) != level) {
            std::printf("%s: this machine runs at most %s\n", CpuLevelName(level), CpuLevelName(DetectedCpuLevel()));
            return testlevel::kSkipped;
        }
        std::printf("kernels at %s\n", CpuLevelName(ActiveCpuLevel()));
        testing::UnitTest::GetInstance()->listeners().Append(new LevelCheck(level));
    }
    return RUN_ALL_TESTS();
}
