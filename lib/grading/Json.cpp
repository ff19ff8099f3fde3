/*
 * Reads a JSON text into a tree of JsonValue by recursive descent, and quotes strings for the JSON
 * that is written. The Reader keeps one index into the text; each parsing method starts at the
 * first character of its construct and leaves the index just past it. Any failure throws from
 * Fail, which takes the place from that index, so a caller gets either the whole tree or a
 * JsonError. Reading and quoting share Utf8Sequence as their one test of what is UTF-8.
 */
#include "Json.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace grading {

namespace {

class Reader {
public:
    explicit Reader(const std::string &text) : text(text) {}

    // The text must hold exactly one value: "1 2" fails at the 2. A Reader serves for one call, as
    // the index is not reset.
    JsonValue Document() {
        Space();
        JsonValue v = Value(0);
        Space();
        if (at != text.size())
            Fail("text after the value");
        return v;
    }

private:
    // Line and column are counted only once something has failed. Columns count bytes, so a
    // two-byte character moves them by two. To blame an earlier place, callers set the index back
    // before the call.
    [[noreturn]] void Fail(const std::string &what) const {
        size_t line = 1, column = 1;
        for (size_t i = 0; i < at && i < text.size(); ++i) {
            if (text[i] == '\n') {
                ++line;
                column = 1;
            } else {
                ++column;
            }
        }
        throw JsonError("not JSON: " + what + " at line " + std::to_string(line) + ", column " +
                        std::to_string(column));
    }

    bool More() const { return at < text.size(); }
    // The '\0' at the end of the text matches nothing the grammar asks for, so text cut short
    // fails like a wrong character. String asks More() instead, to name that case.
    char Peek() const { return More() ? text[at] : '\0'; }

    void Space() {
        while (More() && (text[at] == ' ' || text[at] == '\t' || text[at] == '\n' || text[at] == '\r'))
            ++at;
    }

    void Expect(char c) {
        if (Peek() != c)
            Fail(std::string("'") + c + "' expected");
        ++at;
    }

    // What follows the word is not looked at: in "truex" the x is refused by whichever caller next
    // expects a comma, a bracket or the end.
    void Word(const char *word) {
        for (const char *w = word; *w; ++w)
            Expect(*w);
    }

    JsonValue Value(int depth) {
        // Tested before going deeper, which bounds the recursion and so the stack. The outermost
        // value has depth 0, so 33 values may nest.
        if (depth > kJsonMaxDepth)
            Fail("values nested too deep");
        JsonValue v;
        switch (Peek()) {
        case '{':
            return Object(depth);
        case '[':
            return Array(depth);
        case '"':
            v.kind = JsonValue::Kind::String;
            v.text = String();
            return v;
        case 't':
            Word("true");
            v.kind = JsonValue::Kind::Bool;
            v.boolean = true;
            return v;
        case 'f':
            Word("false");
            v.kind = JsonValue::Kind::Bool;
            return v;
        case 'n':
            Word("null");
            return v;
        // Anything else is tried as a number, so a stray letter is reported as "a digit expected".
        default:
            v.kind = JsonValue::Kind::Number;
            v.number = Number();
            return v;
        }
    }

    JsonValue Object(int depth) {
        JsonValue v;
        v.kind = JsonValue::Kind::Object;
        Expect('{');
        Space();
        // The empty object is settled before the loop, which demands a name each time round; a
        // comma before the closing brace therefore fails.
        if (Peek() == '}') {
            ++at;
            return v;
        }
        for (;;) {
            Space();
            if (Peek() != '"')
                Fail("a name in quotes expected");
            // Kept so that a repeated name is reported where it stands, not after its value.
            const size_t nameAt = at;
            std::string name = String();
            Space();
            Expect(':');
            Space();
            JsonValue member = Value(depth + 1);
            // emplace leaves the first member in place and returns false when the name is already
            // there.
            if (!v.members.emplace(std::move(name), std::move(member)).second) {
                at = nameAt;
                Fail("a name given twice");
            }
            Space();
            if (Peek() == ',') {
                ++at;
                continue;
            }
            Expect('}');
            return v;
        }
    }

    JsonValue Array(int depth) {
        JsonValue v;
        v.kind = JsonValue::Kind::Array;
        Expect('[');
        Space();
        if (Peek() == ']') {
            ++at;
            return v;
        }
        // As with objects, a comma must be followed by another value, so "[1,]" fails at the
        // bracket.
        for (;;) {
            Space();
            v.items.push_back(Value(depth + 1));
            Space();
            if (Peek() == ',') {
                ++at;
                continue;
            }
            Expect(']');
            return v;
        }
    }

    // Takes exactly four digits of either case; a wrong one is reported at its own place.
    unsigned Hex4() {
        unsigned code = 0;
        for (int i = 0; i < 4; ++i) {
            const char c = Peek();
            const int digit = c >= '0' && c <= '9'   ? c - '0'
                              : c >= 'a' && c <= 'f' ? c - 'a' + 10
                              : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                     : -1;
            if (digit < 0)
                Fail("four hexadecimal digits expected after \\u");
            code = code * 16 + static_cast<unsigned>(digit);
            ++at;
        }
        return code;
    }

    // Expects a code point up to 0x10FFFF, which Escaped ensures. The lead byte carries the top
    // bits and each later byte six more: 0x20AC becomes E2 82 AC.
    static void Utf8(unsigned code, std::string &out) {
        if (code < 0x80) {
            out += static_cast<char>(code);
        } else if (code < 0x800) {
            out += static_cast<char>(0xC0 | code >> 6);
            out += static_cast<char>(0x80 | (code & 0x3F));
        } else if (code < 0x10000) {
            out += static_cast<char>(0xE0 | code >> 12);
            out += static_cast<char>(0x80 | (code >> 6 & 0x3F));
            out += static_cast<char>(0x80 | (code & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | code >> 18);
            out += static_cast<char>(0x80 | (code >> 12 & 0x3F));
            out += static_cast<char>(0x80 | (code >> 6 & 0x3F));
            out += static_cast<char>(0x80 | (code & 0x3F));
        }
    }

    // Called with the index just past the backslash; returns a whole code point, joining a
    // surrogate pair into one.
    unsigned Escaped() {
        const char c = Peek();
        ++at;
        switch (c) {
        case '"':
        case '\\':
        case '/':
            return static_cast<unsigned char>(c);
        case 'b':
            return '\b';
        case 'f':
            return '\f';
        case 'n':
            return '\n';
        case 'r':
            return '\r';
        case 't':
            return '\t';
        case 'u':
            break;
        default:
            // Steps back so that the error points at the unknown character, or at the end of the
            // text.
            --at;
            Fail("an unknown escape");
        }
        const unsigned code = Hex4();
        if (code >= 0xDC00 && code < 0xE000)
            Fail("a lone low surrogate");
        if (code < 0xD800 || code >= 0xDC00)
            return code;
        if (Peek() != '\\' || at + 1 >= text.size() || text[at + 1] != 'u')
            Fail("a high surrogate without its low one");
        at += 2;
        const unsigned low = Hex4();
        if (low < 0xDC00 || low >= 0xE000)
            Fail("a high surrogate without its low one");
        // Each half gives ten bits: D83D and DE00 give 0x10000 + 0xF400 + 0x200 = 0x1F600.
        return 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
    }

    std::string String() {
        Expect('"');
        std::string out;
        for (;;) {
            if (!More())
                Fail("a string not closed");
            const char c = text[at];
            if (c == '"') {
                ++at;
                return out;
            }
            // The cast matters where char is signed: bytes from 0x80 up would be negative and pass
            // for control characters.
            if (static_cast<unsigned char>(c) < 0x20)
                Fail("a control character in a string");
            if (c == '\\') {
                ++at;
                Utf8(Escaped(), out);
                continue;
            }
            // Unescaped text is checked and copied one whole sequence at a time, so its bytes are
            // kept unchanged.
            unsigned code = 0;
            const size_t n = Utf8Sequence(text, at, code);
            if (n == 0)
                Fail("text that is not UTF-8");
            out.append(text, at, n);
            at += n;
        }
    }

    void Digits() {
        if (!(Peek() >= '0' && Peek() <= '9'))
            Fail("a digit expected");
        while (Peek() >= '0' && Peek() <= '9')
            ++at;
    }

    // The grammar is walked by hand because strtod alone would also take forms JSON lacks, such as
    // "inf", "+1" or hexadecimal. A leading 0 ends the integer part, so in "01" the 1 is left over
    // for the caller to refuse.
    double Number() {
        const size_t from = at;
        if (Peek() == '-')
            ++at;
        if (Peek() == '0')
            ++at;
        else
            Digits();
        if (Peek() == '.') {
            ++at;
            Digits();
        }
        if (Peek() == 'e' || Peek() == 'E') {
            ++at;
            if (Peek() == '+' || Peek() == '-')
                ++at;
            Digits();
        }
        const std::string number = text.substr(from, at - from);
        const double v = std::strtod(number.c_str(), nullptr);
        // A number such as 1e999 overflows to infinity; the index goes back so that the error
        // names its start.
        if (!std::isfinite(v)) {
            at = from;
            Fail("a number out of range");
        }
        return v;
    }

    // A reference, not a copy: the text must outlive the Reader, as it does in ParseJson.
    const std::string &text;
    size_t at = 0;
};

} // namespace

JsonValue ParseJson(const std::string &text) {
    // Checked before any parsing; a text of exactly the limit is still read.
    if (text.size() > kJsonMaxBytes)
        throw JsonError("not read: over " + std::to_string(kJsonMaxBytes) + " bytes");
    return Reader(text).Document();
}

// The index must lie inside the text, since the lead byte is read unchecked. Look at the length
// before using code, which may be untouched or partly built when 0 is returned.
size_t Utf8Sequence(const std::string &text, size_t at, unsigned &code) {
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned lead = byte(at);
    if (lead < 0x80) {
        code = lead;
        return 1;
    }
    const size_t n = lead >= 0xF0 && lead < 0xF5 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 && lead < 0xE0 ? 2 : 0;
    // Leads from 0xF5 up come out of the line above as 3 and are turned away here. The length test
    // keeps the loop below inside the text.
    if (n == 0 || (n == 3 && lead >= 0xF0) || at + n > text.size())
        return 0;
    // The mask keeps the lead's own bits, 0x1F, 0x0F or 0x07 for two, three or four bytes. C3 A9
    // gives 3, then 3 << 6 | 0x29 = 0xE9.
    code = lead & (0x7F >> n);
    for (size_t i = 1; i < n; ++i) {
        if ((byte(at + i) & 0xC0) != 0x80)
            return 0;
        code = code << 6 | (byte(at + i) & 0x3F);
    }
    // The least code point each length may carry: E0 80 80 comes to 0, below 0x800, and is refused
    // as overlong.
    const unsigned least[] = {0, 0, 0x80, 0x800, 0x10000};
    if (code < least[n] || code > 0x10FFFF || (code >= 0xD800 && code < 0xE000))
        return 0;
    return n;
}

std::string JsonQuoteUtf8(const std::string &text) {
    std::string s = "\"";
    char buffer[16];
    for (size_t at = 0; at < text.size();) {
        unsigned code = 0;
        const size_t n = Utf8Sequence(text, at, code);
        // JsonQuote escapes the single byte, and the quotes it adds are taken off again, the first
        // by substr and the last by pop_back.
        if (n <= 1) {
            // ASCII, or a byte that is not UTF-8, as the reports write it.
            s += JsonQuote(text.substr(at, 1)).substr(1, std::string::npos);
            s.pop_back();
            ++at;
            continue;
        }
        if (code < 0x10000) {
            std::snprintf(buffer, sizeof buffer, "\\u%04x", code);
        } else {
            // The reverse of the joining in Escaped: 0x1F600 leaves 0xF600, which splits into d83d
            // and de00. The two escapes take 12 characters and a terminator, within the buffer.
            const unsigned v = code - 0x10000;
            std::snprintf(buffer, sizeof buffer, "\\u%04x\\u%04x", 0xD800 + (v >> 10), 0xDC00 + (v & 0x3FF));
        }
        s += buffer;
        at += n;
    }
    return s + "\"";
}

std::string JsonQuote(const std::string &text) {
    std::string s = "\"";
    for (const char ch : text) {
        // Without the cast a signed char from 0x80 up would be negative, pass for a control
        // character and print with too many digits.
        const auto c = static_cast<unsigned char>(ch);
        if (c == '"' || c == '\\') {
            s += '\\';
            s += ch;
        } else if (c < 0x20 || c >= 0x7F) {
            char buffer[8];
            std::snprintf(buffer, sizeof buffer, "\\u%04x", c);
            s += buffer;
        } else {
            s += ch;
        }
    }
    return s + "\"";
}

} // namespace grading
