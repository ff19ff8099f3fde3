// The host tests' main: with --cpu-level, every test loads the plug-in's
// test build with the level switch and runs it at that level, which each
// load checks.

#include <gtest/gtest.h>

#include <cstdio>

#include "support/CpuLevelArgument.h"
#include "support/PluginHost.h"

namespace {

int Run(int argc, char **argv) {
    // Takes GoogleTest's own flags out of argv, so that Parse scans what is left.
    testing::InitGoogleTest(&argc, argv);
    const int wanted = testlevel::Parse(argc, argv);
    if (wanted == testlevel::kUnknown) {
        std::fprintf(stderr, "unknown --cpu-level\n");
        return 2;
    }
    if (wanted != testlevel::kNone) {
        testhost::Choice().path = PDF417_LEVEL_PLUGIN_PATH;
        int32_t reached = -1;
        {
            // Built from a path, the probe skips the level check of the default constructor. The
            // block ends before the tests run, so this handle is closed before they open their
            // own.
            const testhost::Plugin probe(PDF417_LEVEL_PLUGIN_PATH);
            const auto lower = probe.Export<PDF417LowerCpuLevelFn>(levelswitch::kLower);
            if (lower == nullptr) {
                std::fprintf(stderr, "%s has no level switch\n", PDF417_LEVEL_PLUGIN_PATH);
                return 2;
            }
            reached = lower(wanted);
        }
        // A machine that reaches 1 when asked for 2 ends the run as skipped, not as failed.
        if (reached < wanted) {
            std::printf("%s: this machine runs at most %s\n", testlevel::Name(wanted).c_str(),
                        testlevel::Name(reached).c_str());
            return testlevel::kSkipped;
        }
        // Set before the tests start, since a default-constructed Plugin reads it and throws if
        // the library settles on another level.
        testhost::Choice().level = wanted;
        std::printf("plug-in kernels at %s\n", testlevel::Name(wanted).c_str());
    }
    return RUN_ALL_TESTS();
}

} // namespace

int main(int argc, char **argv) {
    // A library that does not load or has no entry table throws; the reason is printed and the
    // status is 2.
    try {
        return Run(argc, argv);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 2;
    }
}
