#pragma once

#include <cstddef>
#include <functional>

namespace grading {

// The threads the host's cores run at once for this process (on Linux the
// cores it may run on), at least 1.
size_t HostThreads();

// Calls job(i) for every i below count, on up to threads threads at once (the
// caller's among them), and returns when all are done.  The first exception a
// job throws is thrown again here, once every thread has stopped.
void ParallelFor(size_t count, size_t threads, const std::function<void(size_t)> &job);

} // namespace grading
