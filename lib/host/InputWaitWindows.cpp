#include "InputWait.h"

#include <windows.h>
// After windows.h, which it needs.
#include <io.h>

#include <algorithm>
#include <climits>

namespace {

constexpr DWORD kConsoleWaitMilliseconds = 100;
// A pipe cannot be waited on: it is looked into this often while empty.
constexpr DWORD kPipeLookMilliseconds = 5;

// Bytes in the pipe, or its writer gone: a read returns at once.
bool PipeReady(HANDLE pipe) {
    DWORD available = 0;
    return !PeekNamedPipe(pipe, nullptr, 0, nullptr, &available, nullptr) || available > 0;
}

} // namespace

bool WaitForInput(std::FILE *in, const std::atomic<bool> &cancelled) {
    const HANDLE h = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(in)));
    switch (GetFileType(h)) {
    case FILE_TYPE_PIPE:
        while (!cancelled && !PipeReady(h))
            Sleep(kPipeLookMilliseconds);
        break;
    case FILE_TYPE_CHAR:
        // A console is signalled by any event, a key released too; the read
        // then waits for a whole line, as a terminal's does.
        while (!cancelled && WaitForSingleObject(h, kConsoleWaitMilliseconds) == WAIT_TIMEOUT) {
        }
        break;
    default:
        break;
    }
    return !cancelled;
}

long ReadSome(std::FILE *in, char *buffer, size_t size) {
    return _read(_fileno(in), buffer, static_cast<unsigned>(std::min<size_t>(size, INT_MAX)));
}
