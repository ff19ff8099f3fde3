#pragma once

#include <atomic>
#include <mutex>

// Runs a fill once per process, when it is first asked for.  A fill that
// throws counts as not run: the next caller runs it again.  Callers that
// arrive during the fill wait for it; once it has returned, callers pay one
// acquire load.  Not std::call_once: the MinGW runtime leaves its once-flag
// locked when the callable throws, and every later caller would wait for ever.
class OnceOnlyFill {
public:
    OnceOnlyFill() = default;
    OnceOnlyFill(const OnceOnlyFill &) = delete;
    OnceOnlyFill &operator=(const OnceOnlyFill &) = delete;

    template <typename Fill> void Run(Fill &&fill) {
        if (filled.load(std::memory_order_acquire))
            return;
        const std::lock_guard<std::mutex> lock(mutex);
        if (filled.load(std::memory_order_relaxed))
            return;
        fill();
        filled.store(true, std::memory_order_release);
    }

    bool Filled() const { return filled.load(std::memory_order_acquire); }

private:
    std::atomic<bool> filled{false};
    std::mutex mutex;
};
