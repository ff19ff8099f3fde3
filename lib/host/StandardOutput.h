#pragma once

// What every tool does with its standard streams, so that nothing it writes
// is lost unseen.

// A standard stream that was closed when the tool started is opened on
// /dev/null the other way round: what is written to it then fails, instead of
// landing in the first file the tool opens.  On Windows the three are also put
// in binary mode: nothing turns "\n" into "\r\n".  Call first thing in main.
void GuardStandardStreams();

// Flushes and closes standard output.  When what was written to it did not
// all arrive, says so on standard error and turns a status of 0 into 1;
// any other status is returned as it was.
int FinishStandardOutput(const char *tool, int status);
