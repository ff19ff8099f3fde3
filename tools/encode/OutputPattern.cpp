/*
 * Takes a batch file-name pattern apart once, in the constructor, and joins the pieces again for
 * each number. The scan finds the first single %, reads the zero flag, the width and the letter
 * after it, and leaves the text on both sides to Literal. Literal refuses a second conversion
 * there, so Format has nothing left to check.
 */
#include "OutputPattern.h"

#include "ToolErrors.h"

namespace {

// Literal text with %% turned into %; a lone % is refused.
std::string Literal(const std::string &text, const std::string &pattern) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%') {
            if (i + 1 >= text.size() || text[i + 1] != '%')
                throw UsageError("--output-pattern '" + pattern + "': only one %d may appear; write %% for a %");
            ++i;
        }
        out += text[i];
    }
    return out;
}

} // namespace

OutputPattern::OutputPattern(const std::string &pattern) : text(pattern) {
    size_t start = std::string::npos;
    for (size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] != '%')
            continue;
        // A pair is stepped over whole: in 100%%-%d the scan stops at the third %, not the second.
        if (i + 1 < pattern.size() && pattern[i + 1] == '%') {
            ++i;
            continue;
        }
        start = i;
        break;
    }
    if (start == std::string::npos)
        throw UsageError("--output-pattern '" + pattern + "' needs a %d for the line number, e.g. label-%04d.png");
    size_t i = start + 1;
    if (i < pattern.size() && pattern[i] == '0') {
        zeroPad = true;
        ++i;
    }
    while (i < pattern.size() && pattern[i] >= '0' && pattern[i] <= '9') {
        width = width * 10 + (pattern[i] - '0');
        // Checked after every digit, so a long run of digits is refused long before width could
        // overflow.
        if (width > 20)
            throw UsageError("--output-pattern '" + pattern + "': the number's width is at most 20");
        ++i;
    }
    if (i >= pattern.size() || (pattern[i] != 'd' && pattern[i] != 'i' && pattern[i] != 'u'))
        throw UsageError("--output-pattern '" + pattern + "': the conversion must be %d, %4d or %04d");
    prefix = Literal(pattern.substr(0, start), pattern);
    suffix = Literal(pattern.substr(i + 1), pattern);
}

std::string OutputPattern::Format(long number) const {
    std::string digits = std::to_string(number);
    // The width is a minimum: %04d gives 0007 for 7 and leaves 12345 whole.
    if (static_cast<int>(digits.size()) < width)
        digits.insert(0, static_cast<size_t>(width) - digits.size(), zeroPad ? '0' : ' ');
    return prefix + digits + suffix;
}
