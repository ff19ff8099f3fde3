#pragma once

#include <cstddef>
#include <memory>
#include <string>

// SIGINT, SIGTERM and SIGHUP (on Windows Ctrl-C, Ctrl-Break and the console
// closing, as SIGINT, SIGBREAK and SIGTERM): either the named temporary files
// still being written are removed at once and the tool exits with 128 + the
// signal, or, for a batch that reports what it placed, the first signal is
// only noted, and the batch winds down when it sees InterruptSignal().  A
// closing console ends even a batch at once.
void InstallInterruptHandlers(bool exitAtOnce);

// The signal that interrupted the run, 0 while none has.
int InterruptSignal();
// What a user did to send it: "SIGINT", or on Windows "Ctrl-C".
std::string InterruptName(int sig);

// A named temporary file that an interruption removes: registered while it
// is in flight.  Paths that do not fit are not registered, and are left to
// the ordinary clean-up.
class InFlightFile {
public:
    explicit InFlightFile(const std::string &path);
    ~InFlightFile();
    InFlightFile(const InFlightFile &) = delete;
    InFlightFile &operator=(const InFlightFile &) = delete;

private:
    size_t slot;
    std::unique_ptr<char[]> copy;
};
