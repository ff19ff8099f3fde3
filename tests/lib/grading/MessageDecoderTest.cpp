// The message decoder, codeword by codeword: each row's data codewords
// (length descriptor added here) read as the bytes given, or are refused
// with words that name the cause.  Text values are written 30 * first +
// second, so that each half shows.
#include <gtest/gtest.h>

#include <cctype>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "MessageDecoder.h"

namespace {

constexpr int T(int first, int second) { return 30 * first + second; }

// Text values by name, where a row reads better with them: latches to lower
// (from upper or mixed), mixed, punctuation (from mixed) and upper (from
// mixed, and from punctuation), shifts to punctuation and (from lower) upper.
constexpr int ll = 27, ml = 28, pl = 25, al = 28, pal = 29, ps = 29, as = 27, pad = 29;

struct Row {
    std::string what;
    std::vector<int> data; // after the length descriptor
    std::string bytes;     // what it reads as, when refusal is empty
    std::string refusal;   // a part of the refusal's words
    bool readerInit;
};

Row Reads(const char *what, std::vector<int> data, std::string bytes, bool readerInit = false) {
    return {what, std::move(data), std::move(bytes), "", readerInit};
}

Row Refused(const char *what, std::vector<int> data, std::string words) {
    return {what, std::move(data), "", std::move(words), false};
}

const Row kRows[] = {
    // Text: upper case at the start, sub-modes by latch and shift.
    Reads("upper pairs", {T(0, 1), T(2, 3)}, "ABCD"),
    Reads("a lone character padded with 29", {T(0, pad)}, "A"),
    Reads("space in upper", {T(0, 26), T(1, pad)}, "A B"),
    Reads("latch to lower", {T(ll, 0), T(1, 26)}, "ab "),
    Reads("shift to upper lasts one character", {T(ll, 0), T(as, 1), T(2, pad)}, "aBc"),
    Reads("punctuation shift from upper", {T(ps, 10), T(0, pad)}, "!A"),
    Reads("punctuation shift from lower", {T(ll, ps), T(26, 0)}, "{a"),
    Reads("mixed, punctuation latch, back to upper", {T(ml, 1), T(pl, 3), T(pal, 2)}, "1@C"),
    Reads("mixed to lower", {T(ml, 5), T(ll, 0)}, "5a"),
    Reads("mixed space, then upper", {T(ml, 26), T(al, 0)}, " A"),
    Reads("punctuation shift from mixed", {T(ml, ps), T(15, 0)}, "\n0"),
    Reads("mixed: every character",
          {T(ml, 0), T(1, 2), T(3, 4), T(5, 6), T(7, 8), T(9, 10), T(11, 12), T(13, 14), T(15, 16), T(17, 18),
           T(19, 20), T(21, 22), T(23, 24)},
          "0123456789&\r\t,:#-.$/+%*=^"),
    Reads("punctuation: every character",
          {T(ml, pl), T(0, 1), T(2, 3), T(4, 5), T(6, 7), T(8, 9), T(10, 11), T(12, 13), T(14, 15), T(16, 17),
           T(18, 19), T(20, 21), T(22, 23), T(24, 25), T(26, 27), T(28, pad)},
          ";<>@[\\]_`~!\r\t,:\n-.$/\"|*()?{}'"),
    Refused("a shift followed by a latch", {T(ps, pal)}, "a text shift followed by another shift"),
    Refused("a shift followed by a shift", {T(ll, as), T(ps, 0)}, "a text shift followed by another shift"),

    // A pending shift (the pad) ends at any latch or shift to byte.
    Reads("pad before a byte latch, then text", {T(0, pad), 901, 66, 900, T(ll, 6)}, "ABg"),
    Reads("pad before 924, then text", {T(0, pad), 924, 109, 326, 368, 127, 330, 900, T(ll, 6)}, "AABCDEFg"),
    Reads("pad before numeric, then text", {T(0, pad), 902, 123, 900, T(26, 0)}, "A23 A"),
    Reads("pad before a shift to byte", {T(0, pad), 913, 200, T(0, 1)},
          "A\xC8"
          "AB"),
    Reads("a shift to byte keeps the sub-mode", {T(ll, 0), 913, 65, T(1, pad)}, "aAb"),
    Reads("shifts to byte in a row", {913, 1, 913, 2, T(0, pad)},
          "\x01\x02"
          "A"),
    Reads("a text latch resets to upper", {T(ll, 0), 900, T(0, pad)}, "aA"),
    Refused("a shift to byte without its byte", {T(0, 1), 913}, "without its byte"),
    Refused("a shift to byte of a value above 255", {913, 256}, "without its byte"),
    Refused("a shift to byte after bytes", {901, 7, 913, 8}, "outside text compaction"),
    Refused("a shift to byte after digits", {902, 123, 913, 8}, "outside text compaction"),
    Reads("padding codewords at the end", {T(0, 1), 900, 900}, "AB"),

    // Bytes: five codewords for six bytes; after 901 the last one to five
    // codewords are single bytes.
    Reads("901: single bytes only", {901, 200, 7}, "\xC8\x07"),
    Reads("901: five single bytes", {901, 1, 2, 3, 4, 5}, "\x01\x02\x03\x04\x05"),
    Reads("901: a group and a single byte", {901, 134, 461, 860, 248, 599, 33}, "PDF417!"),
    Reads("901: a group and five single bytes", {901, 109, 326, 368, 127, 330, 71, 72, 73, 74, 75}, "ABCDEFGHIJK"),
    Reads("924: two groups", {924, 134, 461, 860, 248, 599, 0, 11, 684, 94, 135},
          std::string("PDF417\x00\x01\xFE\xFF\x80\x7F", 12)),
    Reads("924: then text", {924, 109, 326, 368, 127, 330, 900, T(ll, 0)}, "ABCDEFa"),
    Refused("924 not in whole groups", {924, 1, 2, 3}, "not whole groups of five"),
    Refused("a group above six bytes", {924, 429, 11, 71, 222, 856}, "more than six bytes"),
    Refused("a single byte above 255", {901, 256}, "above 255"),
    Reads("byte segments one after the other", {901, 1, 901, 2}, "\x01\x02"),

    // Digits: up to 15 codewords a group, a 1 before its digits.
    Reads("numeric", {902, 123}, "23"),
    Reads("numeric with leading zeros", {902, 1, 211, 223}, "000123"),
    Reads("numeric: a full group of 44 digits, then another",
          {902, 491, 81, 137, 450, 302, 67, 15, 174, 492, 862, 667, 475, 869, 12, 434, 123},
          "1234567890123456789012345678901234567890123423"),
    Reads("numeric, then text", {902, 123, 900, T(0, 1)}, "23AB"),
    Reads("numeric, then bytes", {902, 123, 901, 200}, "23\xC8"),
    Refused("a numeric group without its 1", {902, 223}, "does not start with the digit 1"),

    // Reader initialisation, macro, extended channels and reserved codewords.
    Reads("reader initialisation first", {921, T(0, 1)}, "AB", true),
    Refused("reader initialisation later", {T(0, 1), 921, T(0, 1)}, "reader initialisation"),
    Refused("a macro control block", {T(0, 1), 928, 1, 2}, "Macro PDF417 sequence"),
    Refused("a macro field outside its block", {T(0, 1), 923, 1}, "Macro PDF417 field"),
    Refused("a macro terminator", {T(0, 1), 922}, "Macro PDF417 field"),
    Refused("ECI by character set", {927, 26, T(0, 1)}, "ECI 000026"),
    Refused("ECI, general purpose", {926, 0, 5, T(0, 1)}, "ECI 000905"),
    Refused("ECI, user defined", {925, 3, T(0, 1)}, "ECI 810903"),
    Refused("ECI without its number", {927}, "without its number"),
    Refused("a reserved codeword", {T(0, 1), 905}, "reserves"),
};

void PrintTo(const Row &row, std::ostream *os) { *os << row.what; }

class ReadsTheRule : public ::testing::TestWithParam<Row> {};

TEST_P(ReadsTheRule, AsTheRowSays) {
    const Row &row = GetParam();
    std::vector<int> codewords{static_cast<int>(row.data.size()) + 1};
    codewords.insert(codewords.end(), row.data.begin(), row.data.end());
    if (row.refusal.empty()) {
        const grading::Message m = grading::DecodeMessage(codewords);
        EXPECT_EQ(std::string(m.bytes.begin(), m.bytes.end()), row.bytes);
        EXPECT_EQ(m.readerInit, row.readerInit);
        return;
    }
    try {
        grading::DecodeMessage(codewords);
        ADD_FAILURE() << "read, though it should be refused";
    } catch (const grading::MessageError &e) {
        EXPECT_NE(std::string(e.what()).find(row.refusal), std::string::npos) << e.what();
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, ReadsTheRule, ::testing::ValuesIn(kRows), [](const ::testing::TestParamInfo<Row> &i) {
    std::string name;
    for (const char c : i.param.what)
        name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    return name;
});

TEST(MessageDecoder, RefusesALengthDescriptorThatDoesNotMatch) {
    EXPECT_THROW(grading::DecodeMessage({5, 1, 1}), grading::MessageError);
    EXPECT_THROW(grading::DecodeMessage({}), grading::MessageError);
    EXPECT_THROW(grading::DecodeMessage({3, 1, 929}), grading::MessageError);
}

} // namespace
