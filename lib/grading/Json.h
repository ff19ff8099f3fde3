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
// what is wrong and where (line and column) for anything else, a name given
// twice in an object, or text past the limits.
JsonValue ParseJson(const std::string &text);

// text as a JSON string: quotes, backslashes and control characters
// escaped, and each byte outside printable ASCII as \u00XX.
std::string JsonQuote(const std::string &text);

} // namespace grading
