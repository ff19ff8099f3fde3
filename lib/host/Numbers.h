#pragma once

#include <cstdint>
#include <string>

// Strict number parsing for the command line: the whole text must be the
// number, or UsageError names the flag and the text.

// Decimal, or hexadecimal after 0x; an optional sign.  Range-checked.
int64_t ParseInteger(const std::string &text, int64_t min, int64_t max, const std::string &what);

// Any form strtod accepts; with finiteOnly, NaN and infinities are refused.
double ParseDouble(const std::string &text, bool finiteOnly, const std::string &what);

// The shortest decimal text that reads back as exactly this double.
std::string FormatDouble(double value);

// A hexadecimal digit's value, 0 to 15, or -1 for any other character.
int HexDigitValue(char c);
