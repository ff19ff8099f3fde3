#pragma once

#include <chrono>
#include <cstdio>
#include <string>

// A progress line on a terminal, for runs that take a while; silent elsewhere.
// A streamed batch does not know its length, so the line counts up.
class Progress {
public:
    explicit Progress(std::FILE *out);
    // "N messages, M failed".
    void Update(size_t done, size_t failed);
    // Any line of the caller's.
    void Show(const std::string &line);
    // Clears the line, so that a message can take its place.
    void Clear();

private:
    std::FILE *out;
    bool terminal;
    bool shown = false;
    std::chrono::steady_clock::time_point start;
    std::chrono::steady_clock::time_point last;
};
