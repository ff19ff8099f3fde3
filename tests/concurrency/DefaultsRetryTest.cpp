// A fill of the default tables that runs out of memory is run again by the
// next parameter set, which adds what is missing.  This executable has this
// one test so that it is the first to fill the process-wide tables.

#include <gtest/gtest.h>

#include <cstdlib>
#include <new>

#include "support/ParamRecords.h"

namespace {

// Allocations left until one fails; 0 never fails.  Only the test's own
// thread arms it.
long g_allocationsUntilFailure = 0;

} // namespace

void *operator new(std::size_t size) {
    if (g_allocationsUntilFailure > 0 && --g_allocationsUntilFailure == 0)
        throw std::bad_alloc();
    if (void *p = std::malloc(size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

void operator delete(void *p) noexcept { std::free(p); }
void operator delete(void *p, std::size_t) noexcept { std::free(p); }

namespace {

using namespace paramtest;

TEST(DefaultsRetry, AFillThatFailsIsRunAgainByTheNextParameterSet) {
    // An empty list: the set's own copy allocates nothing, so every failure
    // below falls inside the fill.
    const ParamList empty;
    int failedFills = 0;
    for (long failAt = 1;; ++failAt) {
        ASSERT_LT(failAt, 10000) << "the fill never completes";
        g_allocationsUntilFailure = failAt;
        try {
            const DefaultEncoderGenParams params(empty);
            g_allocationsUntilFailure = 0;
            EXPECT_EQ(params.Scheme(), EGPSchemeGeneral);
            EXPECT_EQ(TableMismatches(params), "");
            break;
        } catch (const std::bad_alloc &) {
            g_allocationsUntilFailure = 0;
            ++failedFills;
        }
    }
    // Each failed fill was followed by another attempt; had the first failure
    // marked the tables as filled, the next set would have found them short.
    EXPECT_GT(failedFills, 0);
}

} // namespace
