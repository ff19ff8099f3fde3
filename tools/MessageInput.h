#pragma once

#include <string>
#include <vector>

// All bytes of a file, or of standard input for "-".  Throws ToolError.
std::string ReadAllBytes(const std::string &path);

// Drops one trailing "\n" or "\r\n".
std::string StripOneNewline(std::string text);

struct BatchLine {
    long number; // from 1
    std::string text;
};

// The lines of a batch file without their line ends ("\n" or "\r\n"); a last
// line without one counts too.  Empty lines are left out, numbers kept.
std::vector<BatchLine> SplitLines(const std::string &text);
