#pragma once

#include <atomic>
#include <thread>

namespace testsupport {

// Holds every thread until the last one has arrived, so that the calls after
// it really start together.
class StartGate {
public:
    explicit StartGate(int threads) : waiting(threads) {}
    void ArriveAndWait() {
        waiting.fetch_sub(1, std::memory_order_acq_rel);
        while (waiting.load(std::memory_order_acquire) > 0)
            std::this_thread::yield();
    }

private:
    std::atomic<int> waiting;
};

} // namespace testsupport
