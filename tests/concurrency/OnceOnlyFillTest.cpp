// The once-only fill of the default tables: run once, on first use; a fill
// that throws is run again by the next caller, also by one that was already
// waiting for it.  This is where the MinGW runtime's std::call_once hangs, so
// the test runs on every platform, Windows programs under Wine included, in a
// process of its own with a timeout.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>
#include <vector>

#include "params/OnceOnlyFill.h"
#include "support/StartGate.h"

namespace {

TEST(OnceOnlyFill, RunsOnceAndNeverAgain) {
    OnceOnlyFill once;
    int runs = 0;
    EXPECT_FALSE(once.Filled());
    for (int i = 0; i < 3; ++i)
        once.Run([&] { ++runs; });
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(once.Filled());
}

TEST(OnceOnlyFill, AFillThatThrowsIsRunAgainByTheNextCaller) {
    OnceOnlyFill once;
    int runs = 0;
    for (int failing = 0; failing < 3; ++failing) {
        EXPECT_THROW(once.Run([&] {
            ++runs;
            throw std::bad_alloc();
        }),
                     std::bad_alloc);
        EXPECT_FALSE(once.Filled());
    }
    once.Run([&] { ++runs; });
    once.Run([&] { ++runs; });
    EXPECT_EQ(runs, 4);
    EXPECT_TRUE(once.Filled());
}

// The first fill throws while the other threads wait on it; one of them fills,
// and every thread returns having seen the fill's writes.
TEST(OnceOnlyFill, ThreadsWaitingOnAFillThatThrowsFillOnceMore) {
    constexpr int kThreads = 16;
    OnceOnlyFill once;
    std::atomic<int> attempts{0};
    int table = 0; // written by the fill alone
    testsupport::StartGate gate(kThreads);
    std::vector<int> seen(kThreads, -1);
    std::vector<int> threw(kThreads, 0);
    std::vector<std::thread> threads;
    threads.reserve(kThreads);
    for (int i = 0; i < kThreads; ++i)
        threads.emplace_back([&, i] {
            gate.ArriveAndWait();
            for (;;) {
                try {
                    once.Run([&] {
                        if (attempts.fetch_add(1) == 0) {
                            // Long enough for the others to queue up behind it.
                            std::this_thread::sleep_for(std::chrono::milliseconds(50));
                            throw std::runtime_error("first fill fails");
                        }
                        table = 42;
                    });
                    break;
                } catch (const std::runtime_error &) {
                    ++threw[i];
                }
            }
            seen[i] = table;
        });
    for (std::thread &t : threads)
        t.join();
    EXPECT_EQ(attempts.load(), 2);
    int throws = 0;
    for (int i = 0; i < kThreads; ++i) {
        EXPECT_EQ(seen[i], 42) << "thread " << i;
        throws += threw[i];
    }
    EXPECT_EQ(throws, 1);
}

} // namespace
