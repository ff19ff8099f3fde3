// Whole messages to data codewords, and the two compactors on their own.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "compaction/PDF417ByteCompactor.h"
#include "compaction/PDF417CompactorManager.h"
#include "compaction/PDF417TextCompactor.h"

namespace {

// Checks literal inputs against literal codewords, first for whole messages through the manager,
// then for the text and byte compactors alone. The message cases pin the length slot and the
// choice of segment for each 12-byte block; the compactor cases pin the latch codeword and the
// packing after it. Further tests cover what the text compactor builds on: which bytes it accepts,
// the sub-mode lookup and the latch sequences. The tables are constant and each case starts from
// its own output vector.
std::vector<uint8_t> B(const std::string &s) { return std::vector<uint8_t>(s.begin(), s.end()); }

std::vector<uint8_t> Cat(std::vector<uint8_t> a, const std::vector<uint8_t> &b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

struct MessageCase {
    const char *what;
    std::vector<uint8_t> message;
    Codewords expected;
};

// 128 lies outside the text bytes, so a single one turns its whole block into a byte block.
const std::vector<uint8_t> k128(1, 128);
const std::vector<uint8_t> kTwelve128(12, 128);

// The first codeword counts the array, itself included, so an empty message gives {1}. Text values
// pair up as 30 * first + second: "PDF417" is 15 3, 5 28, 4 1, 7 29, where 28 latches to mixed and
// 29 pads the odd end, giving 453, 178, 121, 239. Eleven letters and a 128 fill one block, so the
// letters go out as bytes too; with twelve letters the 128 falls into a second block and the
// letters stay text.
const MessageCase kMessages[] = {
    {"empty", {}, {1}},
    {"one partial text block", B("PDF417"), {6, 900, 453, 178, 121, 239}},
    {"text block then a partial byte block",
     Cat(B("ABCDEFGHIJKL"), k128),
     {10, 900, 1, 63, 125, 187, 249, 311, 901, 128}},
    {"one block that is not text",
     Cat(B("ABCDEFGHIJK"), k128),
     {12, 924, 109, 326, 368, 127, 330, 119, 411, 338, 47, 868}},
    {"byte block then a partial text block",
     Cat(k128, B("BCDEFGHIJKLM")),
     {14, 924, 214, 845, 839, 171, 618, 119, 411, 338, 47, 816, 900, 389}},
    {"byte, text, byte",
     Cat(Cat(kTwelve128, B("ABCDEFGHIJKL")), k128),
     {21, 924, 215, 312, 558, 104, 768, 215, 312, 558, 104, 768, 900, 1, 63, 125, 187, 249, 311, 901, 128}},
};

TEST(CompactMessage, Examples) {
    const PDF417CompactorManager manager;
    for (const MessageCase &c : kMessages) {
        Codewords out;
        manager.CompactMessage(c.message, out);
        EXPECT_EQ(out, c.expected) << c.what;
    }
}

TEST(CompactMessage, SegmentKindsFollowWholeBlocks) {
    const PDF417CompactorManager manager;
    Codewords out;
    manager.CompactMessage(B(std::string(24, 'a')), out);
    // Two text blocks must share one latch. Counting is sound because a pair of text values
    // reaches at most 29 * 30 + 29 = 899, so 900 and above can only be latches.
    EXPECT_EQ(std::count(out.begin(), out.end(), 900), 1);
    EXPECT_EQ(std::count(out.begin(), out.end(), 901) + std::count(out.begin(), out.end(), 924), 0);

    out.clear();
    manager.CompactMessage(Cat(kTwelve128, B("abcdefghijkl")), out);
    ASSERT_GE(out.size(), 12u);
    EXPECT_EQ(out[1], 924);
    EXPECT_EQ(out[12], 900); // ten byte codewords, then the text segment
}

struct CompactorCase {
    const char *what;
    std::vector<uint8_t> input;
    Codewords expected;
};

// Each segment starts in upper. A byte the current sub-mode holds needs no latch, so the space in
// "1 " stays in mixed as 26. After ";" the sub-mode is punctuation, which has no space, so the
// lookup picks lower: 28 25, 0 29, 27 26 gives 865, 29, 836.
const CompactorCase kText[] = {
    {"empty", {}, {900}},
    {"PDF417", B("PDF417"), {900, 453, 178, 121, 239}},
    {"a latches to lower", B("a"), {900, 810}},
    {"A b", B("Ab"), {900, 27, 59}},
    {"a A goes back through mixed", B("aA"), {900, 810, 868, 29}},
    {"space in upper", B(" "), {900, 809}},
    {"space in mixed is 26", B("1 "), {900, 841, 809}},
    {"space after punctuation resolves to lower", B("; "), {900, 865, 29, 836}},
    {"carriage return resolves to mixed", B("\r"), {900, 851}},
};

TEST(TextCompactor, Examples) {
    const PDF417TextCompactor text;
    for (const CompactorCase &c : kText) {
        Codewords out{-7}; // what the output already held stays
        text.Compact(c.input, out);
        Codewords expected{-7};
        expected.insert(expected.end(), c.expected.begin(), c.expected.end());
        EXPECT_EQ(out, expected) << c.what;
    }
}

TEST(TextCompactor, CanEncodeExactlyTheTextBytes) {
    const PDF417TextCompactor text;
    int count = 0;
    for (int b = 0; b < 256; ++b) {
        const bool expected = b == 9 || b == 10 || b == 13 || (b >= 32 && b <= 126);
        EXPECT_EQ(text.CanEncode(static_cast<uint8_t>(b)), expected) << b;
        count += expected;
    }
    // Tab, line feed and carriage return, plus the 95 values from 32 to 126.
    EXPECT_EQ(count, 98);
}

// The block test reads whole registers and overlapping tails: every length
// around them, with one byte of every value at every position, must give what
// the byte test gives.  The run is a slice of a larger buffer whose bytes
// around it are not text, so that a read past either end shows.
TEST(TextCompactor, CanEncodeAllAgreesWithCanEncodeAtEveryLengthAndPosition) {
    const PDF417TextCompactor text;
    for (size_t n = 0; n <= 40; ++n) {
        // Sixteen zero bytes lie on each side of the run. A read that strays by up to 16 bytes
        // stays inside the vector but meets a byte that is not text, so it shows as a wrong answer
        // and not as a crash.
        std::vector<uint8_t> buffer(n + 32, 0x00);
        uint8_t *run = buffer.data() + 16;
        std::fill(run, run + n, static_cast<uint8_t>('a'));
        EXPECT_TRUE(text.CanEncodeAll(ByteView(run, n))) << n;
        for (size_t at = 0; at < n; ++at)
            for (int b = 0; b < 256; ++b) {
                run[at] = static_cast<uint8_t>(b);
                // The other bytes are all 'a', so the answer for the run must equal the answer for
                // this one byte.
                ASSERT_EQ(text.CanEncodeAll(ByteView(run, n)), text.CanEncode(run[at]))
                    << "length " << n << ", byte " << b << " at " << at;
                // Restored so that the next position is again tested alone.
                run[at] = 'a';
            }
    }
}
TEST(TextCompactor, RejectsBytesThatAreNotText) {
    const PDF417TextCompactor text;
    Codewords out;
    // The first byte is valid, so the check has to reach past it to throw.
    EXPECT_THROW(text.Compact(std::vector<uint8_t>{'A', 0x80}, out), std::invalid_argument);
}

TEST(TextCompactor, FindSubModeOrder) {
    struct Row {
        char byte;
        TextSubMode mode;
        int32_t value;
    };
    // Bytes held by several sub-modes show the order: space gives lower although upper and mixed
    // hold it, and carriage return, comma and '*' give mixed ahead of punctuation. Those three
    // have the same value in both, so only the mode check can catch a wrong order.
    const Row rows[] = {
        {' ', TextSubMode::Lower, 26}, {'A', TextSubMode::Upper, 0},         {'z', TextSubMode::Lower, 25},
        {'0', TextSubMode::Mixed, 0},  {'\r', TextSubMode::Mixed, 11},       {',', TextSubMode::Mixed, 13},
        {'*', TextSubMode::Mixed, 22}, {';', TextSubMode::Punctuation, 0},   {'\n', TextSubMode::Punctuation, 15},
        {'^', TextSubMode::Mixed, 24}, {'\'', TextSubMode::Punctuation, 28}, {'~', TextSubMode::Punctuation, 9},
    };
    for (const Row &r : rows) {
        const PDF417TextCompactor::SubModeValue found = PDF417TextCompactor::FindSubMode(static_cast<uint8_t>(r.byte));
        EXPECT_EQ(found.mode, r.mode) << int(r.byte);
        EXPECT_EQ(found.value, r.value) << int(r.byte);
    }
}

TEST(TextCompactor, LatchTable) {
    using M = TextSubMode;
    struct Row {
        M from, to;
        std::vector<int32_t> values;
    };
    // Pairs without a direct latch go through a third sub-mode: upper to punctuation passes mixed
    // (28, then 25), and punctuation to lower passes upper (29, then 27).
    const Row rows[] = {
        {M::Upper, M::Lower, {27}},       {M::Upper, M::Mixed, {28}},           {M::Upper, M::Punctuation, {28, 25}},
        {M::Lower, M::Upper, {28, 28}},   {M::Lower, M::Mixed, {28}},           {M::Lower, M::Punctuation, {28, 25}},
        {M::Mixed, M::Upper, {28}},       {M::Mixed, M::Lower, {27}},           {M::Mixed, M::Punctuation, {25}},
        {M::Punctuation, M::Upper, {29}}, {M::Punctuation, M::Lower, {29, 27}}, {M::Punctuation, M::Mixed, {29, 28}},
    };
    for (const Row &r : rows) {
        // The leading 5 shows that AppendLatch adds to the values and does not replace them.
        std::vector<int32_t> values{5};
        PDF417TextCompactor::AppendLatch(r.from, r.to, values);
        std::vector<int32_t> expected{5};
        expected.insert(expected.end(), r.values.begin(), r.values.end());
        EXPECT_EQ(values, expected) << int(r.from) << "->" << int(r.to);
    }
}

// The latch is 924 when the length is a multiple of six, zero included, and 901 otherwise. Six
// bytes form one big-endian number written as five base-900 digits: 0..5 is 4328719365, whose
// digits are 0, 5, 844, 88, 165, with the leading zero kept. Bytes after the last full group go
// out one codeword each, unchanged.
const CompactorCase kByte[] = {
    {"empty", {}, {924}},
    {"one zero byte", {0}, {901, 0}},
    {"0..5", {0, 1, 2, 3, 4, 5}, {924, 0, 5, 844, 88, 165}},
    {"A..F", B("ABCDEF"), {924, 109, 326, 368, 127, 330}},
    {"largest group", std::vector<uint8_t>(6, 255), {924, 429, 11, 71, 222, 855}},
    {"one group and a tail", {1, 2, 3, 4, 5, 6, 7}, {901, 1, 620, 89, 74, 846, 7}},
};

TEST(ByteCompactor, Examples) {
    const PDF417ByteCompactor bytes;
    for (const CompactorCase &c : kByte) {
        Codewords out;
        bytes.Compact(c.input, out);
        EXPECT_EQ(out, c.expected) << c.what;
    }
    Codewords twelve, thirteen;
    // Twelve bytes make a latch and two groups of five, 11 codewords; the thirteenth adds one raw
    // codeword and switches the latch to 901.
    bytes.Compact(std::vector<uint8_t>(12, 7), twelve);
    bytes.Compact(std::vector<uint8_t>(13, 7), thirteen);
    EXPECT_EQ(twelve.size(), 11u);
    EXPECT_EQ(twelve[0], 924);
    EXPECT_EQ(thirteen.size(), 12u);
    EXPECT_EQ(thirteen[0], 901);
    EXPECT_EQ(thirteen.back(), 7);
    for (int b = 0; b < 256; ++b)
        EXPECT_TRUE(bytes.CanEncode(static_cast<uint8_t>(b)));
}

} // namespace
