/*
 * Shares out a loop's indices through one atomic counter, so a thread that finishes a quick job
 * takes the next index and no work is split in advance.
 */
#include "ThreadPool.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

#if defined(__linux__) && !defined(__EMSCRIPTEN__)
#include <sched.h>
#endif

namespace grading {

size_t HostThreads() {
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
    return 1;
#elif defined(__linux__)
    // The cores this process may run on (taskset, a container's share), not
    // every core of the machine.
    cpu_set_t cores;
    if (sched_getaffinity(0, sizeof cores, &cores) == 0)
        return static_cast<size_t>(std::max(1, CPU_COUNT(&cores)));
    // Reached when the affinity call fails; hardware_concurrency may return 0 when the count is
    // unknown, hence the floor of 1.
    return std::max(1u, std::thread::hardware_concurrency());
#else
    return std::max(1u, std::thread::hardware_concurrency());
#endif
}

void ParallelFor(size_t count, size_t threads, const std::function<void(size_t)> &job) {
    std::atomic<size_t> next{0};
    std::mutex failed;
    std::exception_ptr failure;
    const auto work = [&] {
        for (size_t i = next++; i < count; i = next++) {
            try {
                job(i);
            } catch (...) {
                const std::lock_guard<std::mutex> lock(failed);
                if (!failure)
                    failure = std::current_exception();
                // Moves the counter to the end so that no thread takes another index; those
                // already taken still run.
                next = count;
            }
        }
    };
    std::vector<std::thread> helpers;
    // The caller works too: 8 threads for 3 jobs give 2 helpers, and a count of 0 gives none
    // instead of wrapping around.
    const size_t extra = std::min(threads, count) > 1 ? std::min(threads, count) - 1 : 0;
    for (size_t t = 0; t < extra; ++t)
        helpers.emplace_back(work);
    work();
    for (std::thread &helper : helpers)
        helper.join();
    // Needs no lock, as the joins have ended every other writer.
    if (failure)
        std::rethrow_exception(failure);
}

} // namespace grading
