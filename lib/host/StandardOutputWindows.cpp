#include "StandardOutput.h"

#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <initializer_list>

void GuardStandardStreams() {
    for (const int fd : {0, 1, 2}) {
        if (_get_osfhandle(fd) != -1)
            continue;
        // The way round, as on POSIX: what is written to a stream that was
        // closed fails instead of landing in the first file the tool opens.
        const int opened = _open("NUL", fd == 0 ? _O_WRONLY : _O_RDONLY);
        if (opened >= 0 && opened != fd) {
            _dup2(opened, fd);
            _close(opened);
        }
    }
    // The bytes as they are: images and reports to standard output, messages
    // and batches from standard input, with "\n" for a line end as on POSIX.
    _setmode(_fileno(stdin), _O_BINARY);
    _setmode(_fileno(stdout), _O_BINARY);
}
