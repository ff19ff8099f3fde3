/*
 * Installs one handler that either ends the process or lets a batch carry on.
 */
#include "Interrupts.h"

#include <signal.h>
#include <unistd.h>

#include "InterruptSlots.h"

namespace {

void OnInterrupt(int sig) {
    if (!InterruptEndsRun(sig))
        return;
    RemoveFilesInFlight();
    // Skips exit handlers and stdio flushing, which are not signal-safe; SIGINT gives 130.
    _exit(128 + sig);
}

} // namespace

void RemoveFileAtOnce(const char *path) { unlink(path); }

void InstallInterruptHandlers(bool exitAtOnce) {
    // Set first, as the handler depends on it.
    SetExitAtOnce(exitAtOnce);
    struct sigaction action {};
    action.sa_handler = OnInterrupt;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int sig : {SIGINT, SIGTERM, SIGHUP})
        sigaction(sig, &action, nullptr);
}

std::string InterruptName(int sig) { return sig == SIGINT ? "SIGINT" : sig == SIGTERM ? "SIGTERM" : "SIGHUP"; }
