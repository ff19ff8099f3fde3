#include "StandardOutput.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <initializer_list>

void GuardStandardStreams() {
    for (const int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
        if (fcntl(fd, F_GETFD) != -1 || errno != EBADF)
            continue;
        // open takes the lowest free descriptor: this one.
        const int opened = open("/dev/null", fd == STDIN_FILENO ? O_WRONLY : O_RDONLY);
        if (opened != fd && opened >= 0)
            close(opened);
    }
}

int FinishStandardOutput(const char *tool, int status) {
    errno = 0;
    int error = std::fflush(stdout) == 0 ? 0 : errno;
    const bool failed = std::ferror(stdout) != 0 || error != 0;
    if (std::fclose(stdout) != 0 && error == 0)
        error = errno;
    if (!failed && error == 0)
        return status;
    std::fprintf(stderr, "%s: cannot write to standard output: %s\n", tool,
                 error != 0 ? std::strerror(error) : "a write failed");
    return status == 0 ? 1 : status;
}
