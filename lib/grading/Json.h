#pragma once

#include <cstddef>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

// A small strict JSON (RFC 8259) reader for the files the tools are given,
// and the quoting the tools write JSON with.
namespace grading {

class JsonError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct JsonValue {
    enum class Kind { Null, Bool, Number, String, Array, Object };
    Kind kind = Kind::Null;
    bool boolean = false;
    double number = 0;
    std::string text;
    std::vector<JsonValue> items;
    std::map<std::string, JsonValue> members; // names are unique
};

// The limits a reader keeps to whatever it is given.
constexpr size_t kJsonMaxBytes = size_t{1} << 20;
constexpr int kJsonMaxDepth = 32;

// The one value text holds, whitespace round it; throws JsonError saying
// what is wrong and where (line and column) for anything else, text that is
// not UTF-8, a name given twice in an object, or text past the limits.
JsonValue ParseJson(const std::string &text);

// text as a JSON string: quotes, backslashes and control characters
// escaped, and each byte outside printable ASCII as \u00XX (the reports'
// form, which reads back as Latin-1).
std::string JsonQuote(const std::string &text);

// The same, but UTF-8 read as the characters it encodes (\uXXXX, and pairs
// past U+FFFF), so that it reads back as the same bytes; a byte that is not
// UTF-8 is \u00XX still.
std::string JsonQuoteUtf8(const std::string &text);

// The length of the UTF-8 sequence at text[at] and its code point, or 0
// where the bytes there are not one (overlong, a surrogate, cut short).
size_t Utf8Sequence(const std::string &text, size_t at, unsigned &code);

} // namespace grading
