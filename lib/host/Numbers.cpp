/*
 * Reads whole flag values as integers or doubles, and writes doubles back as short decimals. Both
 * parsers refuse malformed text through one helper that throws UsageError, so a caller gets a
 * value or an exception, never a partly read number. FormatDouble checks its own output with
 * strtod, which ParseDouble also uses, so both agree on what a text means.
 */
#include "Numbers.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "ToolErrors.h"

namespace {

[[noreturn]] void Bad(const std::string &what, const std::string &text, const char *expected) {
    throw UsageError(what + ": '" + text + "' is not " + expected);
}

} // namespace

int64_t ParseInteger(const std::string &text, int64_t min, int64_t max, const std::string &what) {
    size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    int base = 10;
    // The length test asks for a character after the prefix: "0x1F" goes on in base 16, while a
    // bare "0x" stays decimal and is refused at the x.
    if (text.size() - i > 2 && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
        base = 16;
        i += 2;
    }
    if (i == text.size())
        Bad(what, text, "an integer");
    // Digits only: strtoll alone would accept leading blanks and a second sign.
    for (size_t k = i; k < text.size(); ++k) {
        const unsigned char c = static_cast<unsigned char>(text[k]);
        const bool digit = base == 10 ? (c >= '0' && c <= '9') : std::isxdigit(c) != 0;
        if (!digit)
            Bad(what, text, "an integer");
    }
    errno = 0;
    const unsigned long long magnitude = std::strtoull(text.c_str() + i, nullptr, base);
    constexpr unsigned long long kMaxMagnitude = 1ull << 63;
    // A negative number may have the magnitude 2^63, a positive one at most 2^63 - 1. INT64_MIN is
    // then set directly, as its magnitude cannot be held in int64_t and negated.
    const bool fits = errno != ERANGE && (negative ? magnitude <= kMaxMagnitude : magnitude < kMaxMagnitude);
    int64_t value = 0;
    if (fits)
        value = !negative                    ? static_cast<int64_t>(magnitude)
                : magnitude == kMaxMagnitude ? INT64_MIN
                                             : -static_cast<int64_t>(magnitude);
    // value is still 0 when the text did not fit, so without the fits test an overflow could pass
    // as 0.
    if (!fits || value < min || value > max)
        throw UsageError(what + ": " + text + " is out of range (" + std::to_string(min) + " to " +
                         std::to_string(max) + ")");
    return value;
}

double ParseDouble(const std::string &text, bool finiteOnly, const std::string &what) {
    if (text.empty() || std::isspace(static_cast<unsigned char>(text[0])))
        Bad(what, text, "a number");
    char *end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    if (end != text.c_str() + text.size())
        Bad(what, text, "a number");
    if (finiteOnly && !std::isfinite(value))
        Bad(what, text, "a finite number");
    return value;
}

std::string FormatDouble(double value) {
    char buffer[64];
    if (std::isnan(value) || std::isinf(value)) {
        std::snprintf(buffer, sizeof buffer, "%g", value);
        return buffer;
    }
    // Plain decimals for everyday sizes, the exponent form for the rest.
    const double magnitude = std::fabs(value);
    const bool plain = magnitude == 0.0 || (magnitude >= 1e-6 && magnitude < 1e15);
    // For 0.04 this tries "0", "0.0" and "0.04" and stops at the first that reads back equal.
    for (int precision = plain ? 0 : 1; precision <= 17; ++precision) {
        std::snprintf(buffer, sizeof buffer, plain ? "%.*f" : "%.*g", precision, value);
        if (std::strtod(buffer, nullptr) == value)
            return buffer;
    }
    // Reached by small plain values that need more than 17 decimals, such as
    // 1.2345678901234567e-6; 17 significant digits always identify a double.
    std::snprintf(buffer, sizeof buffer, "%.17g", value);
    return buffer;
}

int HexDigitValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}
