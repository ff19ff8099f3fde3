#pragma once

#include <atomic>
#include <cstddef>
#include <cstdio>

// How LineReader waits on a pipe or a terminal, the platform's way: poll(2)
// on POSIX; on Windows a look into the pipe, or a wait on the console.

// Until in has bytes or its end to give, looking at cancelled in between;
// false once it is set.
bool WaitForInput(std::FILE *in, const std::atomic<bool> &cancelled);

// What the stream's descriptor has now, up to size bytes, past the stream's
// buffer; 0 at the end, -1 with errno on failure.
long ReadSome(std::FILE *in, char *buffer, size_t size);
