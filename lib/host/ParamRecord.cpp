/*
 * Turns NAME:TYPE=VALUE text into parameter records and back, and lays finished records out as the
 * structs the plug-in reads. One table maps type words to tags for the parser, the printer and the
 * messages, so they agree on the words. The tag decides where a value lives: in its own member of
 * the value area, in the separate byte string, or, for a tag outside the table, in the raw area as
 * a 64-bit integer.
 */
#include "ParamRecord.h"

#include <cctype>
#include <cstring>
#include <limits>

#include "Numbers.h"
#include "ToolErrors.h"

namespace {

struct TagName {
    const char *name;
    int32_t tag;
};

constexpr TagName kTagNames[] = {
    {"short", PMP_TYPE_SHORT},   {"int", PMP_TYPE_INT},     {"uint", PMP_TYPE_UINT},
    {"double", PMP_TYPE_DOUBLE}, {"bytes", PMP_TYPE_BYTES},
};

// Null tells the caller that the tag has no word, and it prints the number instead.
const char *NameOfTag(int32_t tag) {
    for (const TagName &t : kTagNames)
        if (t.tag == tag)
            return t.name;
    return nullptr;
}

// Sets name and tag only; the caller must fill the value member, or the byte string, that the tag
// selects.
ParamRecord Make(std::string name, int32_t tag) {
    ParamRecord param;
    param.name = std::move(name);
    param.tag = tag;
    return param;
}

// Literal text except \\ and \xHH, so that any byte can be given.
std::string UnescapeBytes(const std::string &text, const std::string &what) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\') {
            out += text[i];
            continue;
        }
        if (i + 1 < text.size() && text[i + 1] == '\\') {
            out += '\\';
            ++i;
            continue;
        }
        // Both digits must lie inside the text, so a \x4 at the very end falls through to the
        // throw. For \x41 the digits give 4 * 16 + 1 = 65.
        if (i + 3 < text.size() && text[i + 1] == 'x' && HexDigitValue(text[i + 2]) >= 0 &&
            HexDigitValue(text[i + 3]) >= 0) {
            out += static_cast<char>(HexDigitValue(text[i + 2]) * 16 + HexDigitValue(text[i + 3]));
            // The loop's own step passes the backslash; these three pass the x and the two digits.
            i += 3;
            continue;
        }
        throw UsageError(what + ": a backslash must start \\\\ or \\xHH");
    }
    return out;
}

// The inverse of UnescapeBytes: a line feed comes out as \x0A and a backslash is doubled, so the
// result is printable ASCII that reads back to the same bytes.
std::string EscapeBytes(const std::string &bytes) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (const char ch : bytes) {
        // Where char is signed, a byte from 0x80 up would be negative and the shift below would
        // index outside kHex.
        const unsigned char c = static_cast<unsigned char>(ch);
        if (c == '\\') {
            out += "\\\\";
        } else if (c >= 0x20 && c < 0x7F) {
            out += ch;
        } else {
            out += "\\x";
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

} // namespace

ParamRecord ParamRecord::Short(std::string name, uint16_t v) {
    ParamRecord s = Make(std::move(name), PMP_TYPE_SHORT);
    s.value.shortValue = v;
    return s;
}

ParamRecord ParamRecord::Int(std::string name, int32_t v) {
    ParamRecord s = Make(std::move(name), PMP_TYPE_INT);
    s.value.intValue = v;
    return s;
}

ParamRecord ParamRecord::UInt(std::string name, uint32_t v) {
    ParamRecord s = Make(std::move(name), PMP_TYPE_UINT);
    s.value.uintValue = v;
    return s;
}

ParamRecord ParamRecord::Double(std::string name, double v) {
    ParamRecord s = Make(std::move(name), PMP_TYPE_DOUBLE);
    s.value.doubleValue = v;
    return s;
}

ParamRecord ParamRecord::Bytes(std::string name, std::string v) {
    ParamRecord s = Make(std::move(name), PMP_TYPE_BYTES);
    s.bytes = std::move(v);
    return s;
}

ParamRecord ParseParamRecord(const std::string &text) {
    const std::string what = "--param " + text;
    const size_t eq = text.find('=');
    // The first '=' ends the type, so a value may hold more of them; the last colon before it
    // starts the type, so a name may hold colons. a:b:int=5=6 splits into the name a:b, the type
    // int and the value 5=6.
    const size_t colon = eq == std::string::npos ? std::string::npos : text.rfind(':', eq);
    if (colon == std::string::npos)
        throw UsageError(what + ": expected NAME:TYPE=VALUE, for example moduleWidth:double=0.01");
    std::string name = text.substr(0, colon);
    const std::string type = text.substr(colon + 1, eq - colon - 1);
    const std::string value = text.substr(eq + 1);
    if (name.size() >= PMP_PARAM_NAME_SIZE)
        throw UsageError(what + ": a name has at most " + std::to_string(PMP_PARAM_NAME_SIZE - 1) + " bytes");

    int32_t tag = 0;
    bool named = false;
    for (const TagName &t : kTagNames)
        if (type == t.name) {
            tag = t.tag;
            named = true;
        }
    if (!named) {
        if (type.empty() || !(std::isdigit(static_cast<unsigned char>(type[0])) || type[0] == '-'))
            throw UsageError(what + ": TYPE must be short, int, uint, double, bytes or a numeric tag");
        tag = static_cast<int32_t>(ParseInteger(type, INT32_MIN, INT32_MAX, what + " (tag)"));
    }

    // A number that equals a known tag takes the same case as its word; only unknown numbers reach
    // the default.
    switch (tag) {
    case PMP_TYPE_SHORT:
        // Negative values are taken as their 16-bit pattern.
        return ParamRecord::Short(std::move(name),
                                  static_cast<uint16_t>(ParseInteger(value, INT16_MIN, UINT16_MAX, what)));
    case PMP_TYPE_INT:
        return ParamRecord::Int(std::move(name), static_cast<int32_t>(ParseInteger(value, INT32_MIN, INT32_MAX, what)));
    // Negative input wraps, so -1 is stored as 4294967295. RecordPlan::BarShave casts such a value
    // back to get the sign.
    case PMP_TYPE_UINT:
        return ParamRecord::UInt(std::move(name),
                                 static_cast<uint32_t>(ParseInteger(value, INT32_MIN, UINT32_MAX, what)));
    case PMP_TYPE_DOUBLE:
        return ParamRecord::Double(std::move(name), ParseDouble(value, false, what));
    case PMP_TYPE_BYTES:
        return ParamRecord::Bytes(std::move(name), UnescapeBytes(value, what));
    default: {
        // A tag the plug-in does not know: the value area holds the integer.
        ParamRecord s = Make(std::move(name), tag);
        const int64_t raw = ParseInteger(value, INT64_MIN, INT64_MAX, what);
        std::memcpy(s.value.raw, &raw, sizeof s.value.raw);
        return s;
    }
    }
}

std::string FormatParamRecord(const ParamRecord &param) {
    const char *tagName = NameOfTag(param.tag);
    std::string out = param.name + ":" + (tagName != nullptr ? tagName : std::to_string(param.tag)) + "=";
    switch (param.tag) {
    case PMP_TYPE_SHORT:
        return out + std::to_string(param.value.shortValue);
    case PMP_TYPE_INT:
        return out + std::to_string(param.value.intValue);
    case PMP_TYPE_UINT:
        return out + std::to_string(param.value.uintValue);
    case PMP_TYPE_DOUBLE:
        return out + FormatDouble(param.value.doubleValue);
    case PMP_TYPE_BYTES:
        return out + EscapeBytes(param.bytes);
    // Reads the raw area with the same byte layout that ParseParamRecord wrote, so the integer
    // comes back unchanged.
    default: {
        int64_t raw = 0;
        std::memcpy(&raw, param.value.raw, sizeof raw);
        return out + std::to_string(raw);
    }
    }
}

std::string DescribeTag(int32_t tag) {
    const char *name = NameOfTag(tag);
    return name != nullptr ? std::string(name) + " (tag " + std::to_string(tag) + ")" : "tag " + std::to_string(tag);
}

std::vector<PMPGenParam> ToRecords(const std::vector<ParamRecord> &params) {
    std::vector<PMPGenParam> records(params.size());
    for (size_t i = 0; i < params.size(); ++i) {
        const ParamRecord &param = params[i];
        PMPGenParam &r = records[i];
        // Clearing the whole struct leaves zero bytes after the copied name and a length of 0 for
        // every tag but bytes.
        std::memset(&r, 0, sizeof r);
        // The parser has a limit of its own, but records built through the factories arrive here
        // unchecked. The >= keeps room for one zero byte after the name.
        if (param.name.size() >= sizeof r.name)
            throw ToolError("parameter name too long: " + param.name);
        std::memcpy(r.name, param.name.data(), param.name.size());
        r.type = param.tag;
        if (param.tag == PMP_TYPE_BYTES) {
            // An empty byte string is handed over as a null pointer with length 0.
            r.value.bytesValue = param.bytes.empty() ? nullptr
                                                     : reinterpret_cast<const unsigned char *>(param.bytes.data());
            r.length = static_cast<uint32_t>(param.bytes.size());
        } else {
            r.value = param.value;
        }
    }
    return records;
}

// The pointer leads into params, so it must not be used once the vector has changed or gone.
const ParamRecord *FindParam(const std::vector<ParamRecord> &params, const std::string &name) {
    for (const ParamRecord &s : params)
        if (s.name == name)
            return &s;
    return nullptr;
}
