#pragma once

// A reader's view of data codewords, written from the symbology and not from
// the encoder: text compaction (900) with its four sub-modes, latches and
// shifts, and byte compaction (901, 924) with base-900 groups.  It rejects
// anything a reader would not accept, and records how it got there, so that
// tests can check the encoder's choices as well as the bytes.

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace testdecode {

enum class Kind { Text, Byte };
enum class Sub { Upper = 0, Lower = 1, Mixed = 2, Punctuation = 3 };

struct Segment {
    Kind kind;
    int32_t latch;        // 900, 901 or 924
    size_t firstCodeword; // position of the latch in the decoded range
    size_t firstByte;     // offset of the segment in the decoded bytes
    size_t byteCount;
};

// One text character: the sub-mode it was read in and the sub-mode in force
// before the latches (if any) that led there.
struct TextStep {
    uint8_t byte;
    Sub from;
    Sub in;
};

struct Decoded {
    std::vector<uint8_t> bytes;
    std::vector<Segment> segments;
    std::vector<TextStep> steps;
    size_t shifts = 0; // one-character shifts seen (an encoder of latches only writes none)
};

class DecodeError : public std::runtime_error {
public:
    DecodeError(const std::string &what, size_t at) : std::runtime_error(what + " at codeword " + std::to_string(at)) {}
};

namespace detail {

constexpr int kNone = -1;
// Values of the text sub-modes: a character (0..255), or one of these.
constexpr int kLatchLower = 1000, kLatchUpper = 1001, kLatchMixed = 1002, kLatchPunct = 1003;
constexpr int kShiftUpper = 1004, kShiftPunct = 1005;

inline int TextValue(Sub sub, int v) {
    static const char kMixedChars[] = "0123456789&\r\t,:#-.$/+%*=^";
    static const char kPunctChars[] = ";<>@[\\]_`~!\r\t,:\n-.$/\"|*()?{}'";
    switch (sub) {
    case Sub::Upper:
        if (v < 26)
            return 'A' + v;
        return v == 26 ? ' ' : v == 27 ? kLatchLower : v == 28 ? kLatchMixed : kShiftPunct;
    case Sub::Lower:
        if (v < 26)
            return 'a' + v;
        return v == 26 ? ' ' : v == 27 ? kShiftUpper : v == 28 ? kLatchMixed : kShiftPunct;
    case Sub::Mixed:
        if (v < 25)
            return static_cast<unsigned char>(kMixedChars[v]);
        return v == 25 ? kLatchPunct : v == 26 ? ' ' : v == 27 ? kLatchLower : v == 28 ? kLatchUpper : kShiftPunct;
    case Sub::Punctuation:
        return v < 29 ? static_cast<unsigned char>(kPunctChars[v]) : kLatchUpper;
    }
    return kNone;
}

inline void DecodeText(const int32_t *cw, size_t begin, size_t end, Decoded &out) {
    std::vector<int> values;
    for (size_t i = begin; i < end; ++i) {
        values.push_back(cw[i] / 30);
        values.push_back(cw[i] % 30);
    }
    Sub sub = Sub::Upper;
    Sub runStart = sub;   // sub-mode before the latches of the current run
    bool shifted = false; // the next value is read in shiftSub only
    Sub shiftSub = sub;
    bool dangling = false; // a latch or shift not yet followed by a character
    for (size_t i = 0; i < values.size(); ++i) {
        const Sub readIn = shifted ? shiftSub : sub;
        const int v = TextValue(readIn, values[i]);
        shifted = false;
        if (v < 256) {
            out.bytes.push_back(static_cast<uint8_t>(v));
            out.steps.push_back(TextStep{static_cast<uint8_t>(v), runStart, readIn});
            runStart = sub;
            dangling = false;
            continue;
        }
        if (i + 1 == values.size() && values[i] == 29 && !dangling)
            return; // the pad of an odd value count
        dangling = true;
        switch (v) {
        case kLatchLower:
            sub = Sub::Lower;
            break;
        case kLatchUpper:
            sub = Sub::Upper;
            break;
        case kLatchMixed:
            sub = Sub::Mixed;
            break;
        case kLatchPunct:
            sub = Sub::Punctuation;
            break;
        case kShiftUpper:
        case kShiftPunct:
            shifted = true;
            shiftSub = v == kShiftUpper ? Sub::Upper : Sub::Punctuation;
            ++out.shifts;
            break;
        default:
            throw DecodeError("bad text value", begin + i / 2);
        }
    }
    if (dangling)
        throw DecodeError("latch without a character", end);
}

inline void DecodeBytes(const int32_t *cw, size_t begin, size_t end, int32_t latch, Decoded &out) {
    const size_t m = end - begin;
    size_t tail = 0;
    if (latch == 924) {
        if (m % 5 != 0)
            throw DecodeError("924 segment not whole groups", begin);
    } else {
        if (m == 0)
            throw DecodeError("empty 901 segment", begin);
        tail = m % 5 == 0 ? 5 : m % 5; // after 901 the last codewords are bytes as they are
    }
    size_t i = begin;
    for (; i + tail < end; i += 5) {
        uint64_t value = 0;
        for (size_t j = 0; j < 5; ++j) {
            if (cw[i + j] >= 900)
                throw DecodeError("base-900 digit out of range", i + j);
            value = value * 900 + static_cast<uint64_t>(cw[i + j]);
        }
        if (value >> 48 != 0)
            throw DecodeError("group over 48 bits", i);
        for (int shift = 40; shift >= 0; shift -= 8)
            out.bytes.push_back(static_cast<uint8_t>(value >> shift));
    }
    for (; i < end; ++i) {
        if (cw[i] > 255)
            throw DecodeError("tail codeword is not a byte", i);
        out.bytes.push_back(static_cast<uint8_t>(cw[i]));
    }
}

} // namespace detail

// Decodes the data codewords [first, first + count): a run of segments, each
// led by its latch.  Throws DecodeError.
inline Decoded DecodeData(const int32_t *first, size_t count) {
    Decoded out;
    size_t i = 0;
    while (i < count) {
        const int32_t latch = first[i];
        if (latch < 0 || latch > 928)
            throw DecodeError("codeword out of range", i);
        if (latch != 900 && latch != 901 && latch != 924)
            throw DecodeError("expected a mode latch, found " + std::to_string(latch), i);
        size_t end = i + 1;
        while (end < count && first[end] < 900) {
            if (first[end] < 0)
                throw DecodeError("codeword out of range", end);
            ++end;
        }
        const Kind kind = latch == 900 ? Kind::Text : Kind::Byte;
        const size_t firstByte = out.bytes.size();
        if (kind == Kind::Text)
            detail::DecodeText(first, i + 1, end, out);
        else
            detail::DecodeBytes(first, i + 1, end, latch, out);
        out.segments.push_back(Segment{kind, latch, i, firstByte, out.bytes.size() - firstByte});
        i = end;
    }
    return out;
}

// Any contiguous array of codewords.
template <typename Array> Decoded DecodeData(const Array &codewords, size_t from = 0) {
    return DecodeData(codewords.data() + from, codewords.size() - from);
}

// The sub-modes that hold a text byte, in the order a latch looks them up:
// lower, upper, mixed, punctuation.
inline bool InSub(Sub sub, uint8_t byte) {
    for (int v = 0; v < 30; ++v)
        if (detail::TextValue(sub, v) == byte)
            return true;
    return false;
}

} // namespace testdecode
