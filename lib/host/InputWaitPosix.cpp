/*
 * Waits for input in short polls and reads straight from the descriptor.
 */
#include "InputWait.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

namespace {

constexpr int kPollMilliseconds = 100;

} // namespace

bool WaitForInput(std::FILE *in, const std::atomic<bool> &cancelled) {
    pollfd ready{fileno(in), POLLIN, 0};
    for (;;) {
        // A timeout or EINTR goes round again; another poll error ends the wait, leaving the read
        // to report it.
        const int got = cancelled ? 0 : poll(&ready, 1, kPollMilliseconds);
        if (cancelled || (got != 0 && !(got < 0 && errno == EINTR)))
            break;
    }
    return !cancelled;
}

long ReadSome(std::FILE *in, char *buffer, size_t size) { return read(fileno(in), buffer, size); }
