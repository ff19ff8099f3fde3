// The first parameter sets of the process run out of memory at each of their
// allocations in turn, before the fill of the default tables and after it;
// the next set finds the tables complete.  (The fill itself allocates nothing
// and cannot fail; a fill that throws is OnceOnlyFillTest's.)  This
// executable has this one test so that it is the first to fill the
// process-wide tables.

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

TEST(DefaultsRetry, FirstParameterSetsThatRunOutOfMemoryLeaveCompleteTables) {
    // The copy of the list allocates before the fill, reading "Type" after it.
    const ParamList list = List({Text("Type", "PaperMetaData"), Double("Resolution", 300.0)});
    int failedSets = 0;
    for (long failAt = 1;; ++failAt) {
        ASSERT_LT(failAt, 10000) << "the parameter set is never made";
        g_allocationsUntilFailure = failAt;
        try {
            const DefaultEncoderGenParams params(list);
            g_allocationsUntilFailure = 0;
            EXPECT_EQ(params.Scheme(), EGPSchemePaperMetaData);
            EXPECT_EQ(TableMismatches(params), "");
            break;
        } catch (const std::bad_alloc &) {
            g_allocationsUntilFailure = 0;
            ++failedSets;
        }
    }
    // At least the list's copy before the fill and the "Type" bytes after it.
    EXPECT_GE(failedSets, 2);
}

} // namespace
