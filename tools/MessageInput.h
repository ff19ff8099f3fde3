#pragma once

#include <atomic>
#include <cstddef>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

// The largest message any symbol holds: at most 928 codewords, of which the
// length descriptor, the latch that opens every text segment and the two
// error-correction codewords of level 0 leave 924 for data; text packs two
// characters into a codeword (1848), bytes six into five (1108), and numeric
// compaction is not used.
constexpr size_t kMaxSymbolBytes = 1848;
// Input is read up to a little more, so that a message a few bytes too long
// still reaches the plug-in and gets its own answer.
constexpr size_t kMaxInputBytes = 2048;

// "input is larger than 2048 bytes; one symbol holds at most 1848"
std::string InputTooLargeText();

// All bytes of a file, or of standard input for "-", up to kMaxInputBytes;
// past that it stops reading at once.  Throws ToolError.
std::string ReadMessage(const std::string &path);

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
    std::atomic<bool> cancelled{false};
};
