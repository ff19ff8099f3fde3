#include "StandardOutput.h"

#include <windows.h>
// After windows.h, which they need.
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
    // The bytes as they are, as on POSIX: images and reports to standard
    // output, messages and batches from standard input, and "\n" for a line
    // end in all three, the messages too.
    for (FILE *stream : {stdin, stdout, stderr})
        _setmode(_fileno(stream), _O_BINARY);
    // A progress line redraws itself with the terminal's escapes, which a
    // console reads only when asked to (Windows 10 on; older ones refuse).
    const HANDLE console = GetStdHandle(STD_ERROR_HANDLE);
    DWORD mode = 0;
    if (GetConsoleMode(console, &mode))
        SetConsoleMode(console, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING);
}
