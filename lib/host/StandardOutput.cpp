/*
 * Ends a tool's output by flushing, testing and closing stdout in turn, since a write can fail as
 * late as the close, and folds any failure into the exit status.
 */
#include "StandardOutput.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

int FinishStandardOutput(const char *tool, int status) {
    errno = 0;
    int error = std::fflush(stdout) == 0 ? 0 : errno;
    const bool failed = std::ferror(stdout) != 0 || error != 0;
    if (std::fclose(stdout) != 0 && error == 0)
        error = errno;
    if (!failed && error == 0)
        return status;
    // error can be 0 here: the stream's error flag outlives the errno of the write that set it.
    std::fprintf(stderr, "%s: cannot write to standard output: %s\n", tool,
                 error != 0 ? std::strerror(error) : "a write failed");
    return status == 0 ? 1 : status;
}
