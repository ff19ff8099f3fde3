#pragma once

#include <string>

// A batch file-name pattern with exactly one integer conversion (%d, %i, %u
// with an optional 0 flag and width) and %% for a percent sign.  Formatted
// here, never by printf, so that no pattern can reach a format string.
class OutputPattern {
public:
    // Throws UsageError for any other pattern.
    explicit OutputPattern(const std::string &pattern);

    std::string Format(long number) const;
    const std::string &Text() const { return text; }

private:
    std::string text;
    std::string prefix;
    std::string suffix;
    bool zeroPad = false;
    int width = 0;
};
