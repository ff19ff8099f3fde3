#include "MessageDecoder.h"

#include <array>
#include <cstddef>
#include <cstdio>
#include <string>

namespace grading {

namespace {

constexpr int kTextLatch = 900, kByteLatch = 901, kNumericLatch = 902, kByteShift = 913, kReaderInit = 921,
              kMacroTerminator = 922, kMacroField = 923, kByteLatch6 = 924, kEciUser = 925, kEciGeneral = 926,
              kEciCharacterSet = 927, kMacroBlock = 928;
constexpr int kFirstFunction = 900; // codewords from here on are latches, shifts and controls

// ---- Text compaction: each codeword is two base-30 values, read in the
// sub-mode in force; a shift lasts one value, a latch until the next.

enum class Sub { Alpha, Lower, Mixed, Punct };

enum class Act : uint8_t { Char, LatchAlpha, LatchLower, LatchMixed, LatchPunct, ShiftAlpha, ShiftPunct };

struct TextValue {
    Act act = Act::Char;
    uint8_t byte = 0;
};

using SubTable = std::array<TextValue, 30>;

constexpr TextValue Char(char c) { return {Act::Char, static_cast<uint8_t>(c)}; }
constexpr TextValue Do(Act act) { return {act, 0}; }

// A sub-mode's characters from value 0 on, then its other values in order.
template <size_t N, size_t M> constexpr SubTable Make(const char (&chars)[N], const TextValue (&rest)[M]) {
    static_assert(N - 1 + M == 30, "a sub-mode has 30 values");
    SubTable t{};
    for (size_t i = 0; i + 1 < N; ++i)
        t[i] = Char(chars[i]);
    for (size_t i = 0; i < M; ++i)
        t[N - 1 + i] = rest[i];
    return t;
}

constexpr TextValue kAlphaRest[] = {Do(Act::LatchLower), Do(Act::LatchMixed), Do(Act::ShiftPunct)};
constexpr TextValue kLowerRest[] = {Do(Act::ShiftAlpha), Do(Act::LatchMixed), Do(Act::ShiftPunct)};
constexpr TextValue kMixedRest[] = {Do(Act::LatchPunct), Char(' '), Do(Act::LatchLower), Do(Act::LatchAlpha),
                                    Do(Act::ShiftPunct)};
constexpr TextValue kPunctRest[] = {Do(Act::LatchAlpha)};

constexpr std::array<SubTable, 4> kTextValues = {
    Make("ABCDEFGHIJKLMNOPQRSTUVWXYZ ", kAlphaRest),
    Make("abcdefghijklmnopqrstuvwxyz ", kLowerRest),
    Make("0123456789&\r\t,:#-.$/+%*=^", kMixedRest),
    Make(";<>@[\\]_`~!\r\t,:\n-.$/\"|*()?{}'", kPunctRest),
};

// ---- Numeric compaction: a group of up to 15 codewords is one base-900
// number whose decimal digits are a 1 and then up to 44 message digits.

constexpr size_t kNumericGroup = 15;
constexpr size_t kGroupDigits = 45; // 900^15 < 10^45

// ---- Byte compaction: five codewords, base 900, carry six bytes.

constexpr size_t kByteGroupCodewords = 5;
constexpr int kByteGroupBytes = 6;

enum class Mode { Text, Byte, Byte6, Numeric };

class Reader {
public:
    explicit Reader(const std::vector<int> &cw) : cw(cw) {}

    Message Run() {
        CheckCodewords();
        at = 1;
        ReadInitialisation();
        while (at < cw.size()) {
            if (cw[at] < kFirstFunction)
                ReadSegment();
            else
                ReadFunction(cw[at++]);
        }
        return std::move(message);
    }

private:
    void CheckCodewords() const {
        if (cw.empty() || cw[0] != static_cast<int>(cw.size()))
            throw MessageError("the length descriptor does not match the data codewords");
        for (const int c : cw)
            if (c < 0 || c > kMacroBlock)
                throw MessageError("a value that is no codeword (" + std::to_string(c) + ")");
    }

    void ReadInitialisation() {
        if (at < cw.size() && cw[at] == kReaderInit) {
            message.readerInit = true;
            ++at;
        }
    }

    // A latch changes the mode; a shift to byte reads one byte and leaves
    // text as it was.  Either ends a text shift waiting for its value: an
    // encoder pads a codeword's second half with value 29, which is a shift
    // in three of the four sub-modes.
    void ReadFunction(int c) {
        shifted = false;
        switch (c) {
        case kTextLatch:
            mode = Mode::Text;
            sub = Sub::Alpha;
            return;
        case kByteLatch:
            mode = Mode::Byte;
            return;
        case kByteLatch6:
            mode = Mode::Byte6;
            return;
        case kNumericLatch:
            mode = Mode::Numeric;
            return;
        case kByteShift:
            return ReadShiftedByte();
        case kReaderInit:
            throw MessageError("reader initialisation (codeword 921) after the first data codeword");
        case kMacroBlock:
            throw MessageError("the symbol is one of a Macro PDF417 sequence (codeword 928), which this grader "
                               "does not read");
        case kMacroField:
        case kMacroTerminator:
            throw MessageError("a Macro PDF417 field (codeword " + std::to_string(c) +
                               ") outside a macro control block");
        case kEciUser:
        case kEciGeneral:
        case kEciCharacterSet:
            throw MessageError(EciProblem(c));
        default:
            throw MessageError("codeword " + std::to_string(c) + ", which the standard reserves");
        }
    }

    void ReadShiftedByte() {
        if (mode != Mode::Text)
            throw MessageError("a shift to byte (codeword 913) outside text compaction");
        if (at >= cw.size() || cw[at] > 255)
            throw MessageError("a shift to byte (codeword 913) without its byte");
        Put(cw[at++]);
    }

    std::string EciProblem(int c) const {
        const auto value = [&](size_t k) {
            return at + k < cw.size() && cw[at + k] < kFirstFunction ? cw[at + k] : -1;
        };
        long number = -1;
        if (c == kEciCharacterSet && value(0) >= 0)
            number = value(0);
        else if (c == kEciGeneral && value(0) >= 0 && value(1) >= 0)
            number = 900L * (value(0) + 1) + value(1);
        else if (c == kEciUser && value(0) >= 0)
            number = 810900L + value(0);
        if (number < 0)
            return "an extended channel interpretation (codeword " + std::to_string(c) + ") without its number";
        char eci[24];
        std::snprintf(eci, sizeof eci, "%06ld", number);
        return std::string("an extended channel interpretation (ECI ") + eci + "), which this grader does not read";
    }

    // The run of ordinary codewords from here, read in the mode in force.
    void ReadSegment() {
        size_t end = at;
        while (end < cw.size() && cw[end] < kFirstFunction)
            ++end;
        switch (mode) {
        case Mode::Text:
            for (; at < end; ++at) {
                ReadTextValue(cw[at] / 30);
                ReadTextValue(cw[at] % 30);
            }
            return;
        case Mode::Byte:
        case Mode::Byte6:
            return ReadBytes(end);
        case Mode::Numeric:
            return ReadNumeric(end);
        }
    }

    void ReadTextValue(int v) {
        const TextValue value = kTextValues[static_cast<size_t>(shifted ? shiftedTo : sub)][static_cast<size_t>(v)];
        const bool underShift = shifted;
        shifted = false;
        if (value.act == Act::Char)
            return Put(value.byte);
        if (underShift)
            throw MessageError("a text shift followed by another shift or latch instead of a character");
        switch (value.act) {
        case Act::LatchAlpha:
            sub = Sub::Alpha;
            break;
        case Act::LatchLower:
            sub = Sub::Lower;
            break;
        case Act::LatchMixed:
            sub = Sub::Mixed;
            break;
        case Act::LatchPunct:
            sub = Sub::Punct;
            break;
        case Act::ShiftAlpha:
            Shift(Sub::Alpha);
            break;
        case Act::ShiftPunct:
            Shift(Sub::Punct);
            break;
        case Act::Char:
            break;
        }
    }

    void Shift(Sub to) {
        shifted = true;
        shiftedTo = to;
    }

    // Whole groups, then (after 901 only) the bytes one a codeword.  901
    // marks a count of bytes that is no multiple of six, so its last one to
    // five codewords are single bytes; 924 marks one that is.
    void ReadBytes(size_t end) {
        const size_t count = end - at;
        size_t singles = 0;
        if (mode == Mode::Byte6) {
            if (count % kByteGroupCodewords != 0)
                throw MessageError("a byte segment after 924 that is not whole groups of five codewords");
        } else {
            singles = count % kByteGroupCodewords == 0 ? kByteGroupCodewords : count % kByteGroupCodewords;
        }
        for (; at + singles < end; at += kByteGroupCodewords)
            ReadByteGroup();
        for (; at < end; ++at) {
            if (cw[at] > 255)
                throw MessageError("a byte codeword above 255");
            Put(cw[at]);
        }
    }

    void ReadByteGroup() {
        uint64_t value = 0;
        for (size_t j = 0; j < kByteGroupCodewords; ++j)
            value = value * 900 + static_cast<uint64_t>(cw[at + j]);
        if (value >> (8 * kByteGroupBytes) != 0)
            throw MessageError("a byte group worth more than six bytes");
        for (int k = kByteGroupBytes - 1; k >= 0; --k)
            Put(static_cast<int>(value >> (8 * k) & 0xFF));
    }

    void ReadNumeric(size_t end) {
        while (at < end) {
            const size_t groupEnd = at + kNumericGroup < end ? at + kNumericGroup : end;
            // Decimal digits of the group's value, least significant first.
            std::array<uint8_t, kGroupDigits> digits{};
            size_t length = 1;
            for (; at < groupEnd; ++at) {
                int carry = cw[at];
                for (size_t i = 0; i < length; ++i) {
                    const int v = digits[i] * 900 + carry;
                    digits[i] = static_cast<uint8_t>(v % 10);
                    carry = v / 10;
                }
                for (; carry > 0; carry /= 10)
                    digits[length++] = static_cast<uint8_t>(carry % 10);
            }
            while (length > 1 && digits[length - 1] == 0)
                --length;
            if (digits[length - 1] != 1)
                throw MessageError("a numeric group whose value does not start with the digit 1");
            for (size_t i = length - 1; i-- > 0;)
                Put('0' + digits[i]);
        }
    }

    void Put(int byte) { message.bytes.push_back(static_cast<uint8_t>(byte)); }

    const std::vector<int> &cw;
    size_t at = 0;
    Mode mode = Mode::Text; // a symbol starts in text compaction, upper case
    Sub sub = Sub::Alpha;
    bool shifted = false; // the next text value is read in shiftedTo
    Sub shiftedTo = Sub::Alpha;
    Message message;
};

} // namespace

Message DecodeMessage(const std::vector<int> &dataCodewords) { return Reader(dataCodewords).Run(); }

} // namespace grading
