#include "Interrupts.h"

#include <windows.h>

#include <csignal>
#include <stdexcept>

#include "InterruptSlots.h"
#include "WindowsText.h"

namespace {

// The console's events as the signals they stand for, so that the exit
// status is 128 + the number as on POSIX: Ctrl-C 130, Ctrl-Break 149, the
// console closing, a log-off or a shutdown 143.
int SignalOf(DWORD event) {
    switch (event) {
    case CTRL_C_EVENT:
        return SIGINT;
    case CTRL_BREAK_EVENT:
        return SIGBREAK;
    default:
        return SIGTERM;
    }
}

// Called on a thread of its own.  A console that closes ends the process as
// soon as this returns, so it never waits for a batch to wind down.
BOOL WINAPI OnConsoleEvent(DWORD event) {
    const int sig = SignalOf(event);
    const bool closing = sig == SIGTERM;
    if (!InterruptEndsRun(sig) && !closing)
        return TRUE;
    RemoveFilesInFlight();
    TerminateProcess(GetCurrentProcess(), static_cast<UINT>(128 + sig));
    return TRUE;
}

} // namespace

void RemoveFileAtOnce(const char *path) {
    try {
        DeleteFileW(WideText(path).c_str());
    } catch (const std::exception &) {
        // A name that was made from UTF-8 converts; nothing else is in flight.
    }
}

void InstallInterruptHandlers(bool exitAtOnce) {
    SetExitAtOnce(exitAtOnce);
    SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
}

std::string InterruptName(int sig) {
    return sig == SIGINT ? "Ctrl-C" : sig == SIGBREAK ? "Ctrl-Break" : "the console closing";
}
