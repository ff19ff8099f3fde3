#pragma once

// What the platform's interrupt handler (InterruptsPosix.cpp,
// InterruptsWindows.cpp) shares with the files in flight (Interrupts.cpp).
// Everything here is safe in a signal handler.

void SetExitAtOnce(bool exitAtOnce);
// Notes the interruption; whether it ends the run now (it does unless it is
// a batch's first).
bool InterruptEndsRun(int sig);
// Removes every file in flight, and keeps their paths from being freed.
void RemoveFilesInFlight();

// Of the platform: removes one file, from the handler.
void RemoveFileAtOnce(const char *path);
