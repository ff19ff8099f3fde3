#pragma once

#include <atomic>
#include <cstddef>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "ToolErrors.h"

// Input is read up to a little more than the largest symbol holds (1848 bytes
// of text at level 0), so that a message a few bytes too long still reaches
// the plug-in and gets its own answer.
constexpr size_t kMaxInputBytes = 2048;

// "input is larger than 2048 bytes"; callers add what a symbol holds.
std::string InputTooLargeText();

// Input past kMaxInputBytes, which was not read on.
class InputTooLarge : public ToolError {
public:
    using ToolError::ToolError;
};

// What an editor puts before UTF-8 text, never part of a label.
constexpr const char *kByteOrderMark = "\xEF\xBB\xBF";

struct InputMessage {
    std::string bytes;
    bool byteOrderMarkDropped = false;
};

// All bytes of a file, or of standard input for "-", up to kMaxInputBytes,
// a leading UTF-8 byte-order mark dropped; past that it stops reading at
// once.  Throws InputTooLarge or ToolError.
InputMessage ReadMessage(const std::string &path);

// Drops one trailing "\n" or "\r\n".
std::string StripOneNewline(std::string text);

struct BatchLine {
    long number = 0; // from 1
    std::string text;
    bool tooLong = false; // longer than kMaxInputBytes: text is empty, the rest was skipped
};

// The lines of a batch file, one at a time, without their line ends ("\n" or
// "\r\n"); a last line without one counts too.  Empty lines are left out,
// numbers kept.  Memory stays bounded, however long the input.
class LineReader {
public:
    // "-" for standard input.  Throws ToolError.
    explicit LineReader(const std::string &path);
    ~LineReader();
    LineReader(const LineReader &) = delete;
    LineReader &operator=(const LineReader &) = delete;

    // The next non-empty line, none at the end.  Throws ToolError.
    std::optional<BatchLine> Next();
    // Whether the first line began with a UTF-8 byte-order mark, dropped.
    bool ByteOrderMarkDropped() const { return byteOrderMarkDropped; }
    // A regular file, whose remaining lines can be counted.
    bool Regular() const { return regular; }
    // From another thread: a Next() waiting on a pipe returns none soon.  A
    // file reads on, so that its remaining lines can still be counted.
    void Cancel() { cancelled = true; }

private:
    bool Fill();

    std::string name;
    std::FILE *in;
    bool regular = false;
    std::vector<char> buffer;
    size_t begin = 0;
    size_t end = 0;
    long number = 0;
    bool byteOrderMarkDropped = false;
    std::atomic<bool> cancelled{false};
};
