/*
 * Reads data codewords back into message bytes with a small state machine. Run checks the length,
 * takes the codewords from 900 up as mode changes, and hands the values below 900 to Text, Bytes
 * or Numeric. These share the position at and stop at a codeword they do not own, so control
 * returns to Run. Each pass of its loop consumes at least one codeword or throws, which is what
 * ends it. On a throw the bytes read so far are lost.
 */
#include "MessageDecoder.h"

#include <array>

namespace grading {

namespace {

constexpr int kTextLatch = 900, kByteLatch = 901, kNumericLatch = 902, kByteShift = 913, kReaderInit = 921,
              kByteLatch6 = 924;

enum class Sub { Alpha, Lower, Mixed, Punct };

// The index is the text value. There are 25 characters here and 29 in kPunct, the limits TextValue
// tests before it indexes.
constexpr char kMixed[] = "0123456789&\r\t,:#-.$/+%*=^";
constexpr char kPunct[] = ";<>@[\\]_`~!\r\t,:\n-.$/\"|*()?{}'";

// Good for one Run: it holds a reference to the codewords, which must outlive it, and the submode
// and message are not reset.
class Reader {
public:
    explicit Reader(const std::vector<int> &cw) : cw(cw) {}

    Message Run() {
        // The descriptor counts itself, so three codewords must begin with 3. An empty vector is
        // refused before cw[0] is read.
        if (cw.empty() || cw[0] != static_cast<int>(cw.size()))
            throw MessageError("the length descriptor does not match the data codewords");
        at = 1;
        if (at < cw.size() && cw[at] == kReaderInit) {
            message.readerInit = true;
            ++at;
        }
        int mode = kTextLatch; // a symbol starts in text compaction
        while (at < cw.size()) {
            if (cw[at] >= 900) {
                mode = cw[at++];
                if (mode == kTextLatch)
                    sub = Sub::Alpha;
                // Reached when the shift opens the data or follows a byte or numeric segment;
                // within text, Text handles it. Reading goes on in text with the submode
                // unchanged.
                if (mode == kByteShift) {
                    if (at >= cw.size() || cw[at] > 255)
                        throw MessageError("a byte shift without its byte");
                    message.bytes.push_back(static_cast<uint8_t>(cw[at++]));
                    mode = kTextLatch;
                    continue;
                }
            }
            switch (mode) {
            case kTextLatch:
                Text();
                break;
            case kByteLatch:
            case kByteLatch6:
                Bytes(mode);
                break;
            case kNumericLatch:
                Numeric();
                break;
            case kReaderInit:
                throw MessageError("reader initialisation after the first data codeword");
            default:
                throw MessageError("codeword " + std::to_string(mode) +
                                   " (extended channel or macro symbol) is not read by this grader");
            }
        }
        // A shift with no value after it is how an odd count of text values is filled up, so it is
        // dropped and is not an error.
        if (pendingShift)
            pendingShift = false;
        return message;
    }

private:
    void Text() {
        while (at < cw.size() && (cw[at] < 900 || cw[at] == kByteShift)) {
            if (cw[at] == kByteShift) {
                if (at + 1 >= cw.size() || cw[at + 1] > 255)
                    throw MessageError("a byte shift without its byte");
                message.bytes.push_back(static_cast<uint8_t>(cw[at + 1]));
                at += 2;
                continue;
            }
            // A codeword holds two values as 30 * first + second: 453 gives 15 and 3, which is PD
            // in Alpha.
            TextValue(cw[at] / 30);
            TextValue(cw[at] % 30);
            ++at;
        }
    }

    // A shift covers one value while a latch lasts, so the pending shift is cleared before the
    // value is read, and the value may then set a new one. In Lower, the values 27, 0, 1 give
    // "Ab". Codeword 899 is 29, 29: from Alpha it shifts to Punct and then latches Alpha, adding
    // no bytes.
    void TextValue(int v) {
        const Sub in = pendingShift ? shiftSub : sub;
        pendingShift = false;
        switch (in) {
        case Sub::Alpha:
        case Sub::Lower:
            if (v < 26)
                return Put((in == Sub::Alpha ? 'A' : 'a') + v);
            if (v == 26)
                return Put(' ');
            if (v == 27)
                return in == Sub::Alpha ? Latch(Sub::Lower) : Shift(Sub::Alpha);
            if (v == 28)
                return Latch(Sub::Mixed);
            return Shift(Sub::Punct);
        case Sub::Mixed:
            if (v < 25)
                return Put(kMixed[v]);
            if (v == 25)
                return Latch(Sub::Punct);
            if (v == 26)
                return Put(' ');
            if (v == 27)
                return Latch(Sub::Lower);
            if (v == 28)
                return Latch(Sub::Alpha);
            return Shift(Sub::Punct);
        case Sub::Punct:
            if (v < 29)
                return Put(kPunct[v]);
            return Latch(Sub::Alpha);
        }
    }

    void Put(int c) { message.bytes.push_back(static_cast<uint8_t>(c)); }
    void Latch(Sub to) { sub = to; }
    void Shift(Sub to) {
        pendingShift = true;
        shiftSub = to;
    }

    // Five codewords carry six bytes. After kByteLatch the last one to five codewords are single
    // bytes, even when the count divides by five: 7 codewords give 6 + 2 bytes, and 10 give 6 + 5.
    // After kByteLatch6 there is no such tail, so 10 give 12.
    void Bytes(int latch) {
        size_t end = at;
        while (end < cw.size() && cw[end] < 900)
            ++end;
        const size_t m = end - at;
        size_t tail = 0;
        if (latch == kByteLatch)
            tail = m % 5 == 0 ? (m == 0 ? 0 : 5) : m % 5;
        else if (m % 5 != 0)
            throw MessageError("a byte segment (924) that is not whole groups of five");
        for (; at + tail < end; at += 5) {
            uint64_t value = 0;
            for (size_t j = 0; j < 5; ++j)
                value = value * 900 + static_cast<uint64_t>(cw[at + j]);
            // 900^5 is about 5.9e14 and 2^48 about 2.8e14, so five codewords can hold more than
            // six bytes do.
            if (value >> 48 != 0)
                throw MessageError("a byte group above six bytes");
            for (int shift = 40; shift >= 0; shift -= 8)
                Put(static_cast<int>(value >> shift & 0xFF));
        }
        for (; at < end; ++at) {
            if (cw[at] > 255)
                throw MessageError("a byte codeword above 255");
            Put(cw[at]);
        }
    }

    // Groups of up to 15 codewords, each a base-900 number whose decimal
    // digits after a leading 1 are the message.
    void Numeric() {
        while (at < cw.size() && cw[at] < 900) {
            // Fifteen codewords go far past 64 bits, so the number is kept as decimal digits, each
            // multiplied by 900 with a carry.
            std::vector<uint8_t> digits{0}; // decimal, least significant first
            for (int n = 0; n < 15 && at < cw.size() && cw[at] < 900; ++n, ++at) {
                int carry = cw[at];
                for (uint8_t &d : digits) {
                    const int v = d * 900 + carry;
                    d = static_cast<uint8_t>(v % 10);
                    carry = v / 10;
                }
                for (; carry > 0; carry /= 10)
                    digits.push_back(static_cast<uint8_t>(carry % 10));
            }
            while (digits.size() > 1 && digits.back() == 0)
                digits.pop_back();
            // The leading 1 preserves zeros at the front of the message: codewords 1, 107 make
            // 1007, which is written as 007. A group of zeros has no such digit and is refused.
            if (digits.back() != 1)
                throw MessageError("a numeric group without its leading 1");
            for (size_t i = digits.size() - 1; i-- > 0;)
                Put('0' + digits[i]);
        }
    }

    const std::vector<int> &cw;
    size_t at = 0;
    Sub sub = Sub::Alpha;
    Sub shiftSub = Sub::Alpha;
    bool pendingShift = false;
    Message message;
};

} // namespace

Message DecodeMessage(const std::vector<int> &dataCodewords) { return Reader(dataCodewords).Run(); }

} // namespace grading
