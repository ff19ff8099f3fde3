// Whole messages of every kind through the compaction manager, read back by
// an independent decoder: the bytes, the segmentation and the text sub-mode
// choices must all be what the block rule and the latch rule say.

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "compaction/PDF417ByteCompactor.h"
#include "compaction/PDF417CompactorManager.h"
#include "compaction/PDF417TextCompactor.h"
#include "compaction/support/CodewordDecoder.h"

namespace {

using testdecode::Decoded;
using testdecode::Kind;
using testdecode::Sub;

bool IsText(uint8_t b) { return b == 9 || b == 10 || b == 13 || (b >= 32 && b <= 126); }

std::vector<uint8_t> TextBytes() {
    std::vector<uint8_t> bytes;
    for (int b = 0; b < 256; ++b)
        if (IsText(static_cast<uint8_t>(b)))
            bytes.push_back(static_cast<uint8_t>(b));
    return bytes;
}

// Message shapes that reach different parts of the rule.
enum class Shape {
    Text,        // any text byte: many sub-mode changes
    Binary,      // any byte
    Runs,        // runs of text and of binary bytes of any length
    RareBinary,  // text with a stray binary byte now and then (partial blocks)
    ModeHopping, // a few bytes from each sub-mode, including the shared ones
};

struct Generator {
    std::mt19937 rng;
    const std::vector<uint8_t> text = TextBytes();

    uint8_t AnyText() { return text[Pick(text.size())]; }
    uint8_t AnyByte() { return static_cast<uint8_t>(Pick(256)); }
    uint8_t AnyBinary() {
        for (;;) {
            const uint8_t b = AnyByte();
            if (!IsText(b))
                return b;
        }
    }
    size_t Pick(size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(rng); }

    std::vector<uint8_t> Make(Shape shape, size_t length) {
        static const std::string hopping = "aZ0 ;\r\t,:-.$/*\n'^&#~";
        std::vector<uint8_t> m;
        m.reserve(length);
        while (m.size() < length) {
            switch (shape) {
            case Shape::Text:
                m.push_back(AnyText());
                break;
            case Shape::Binary:
                m.push_back(AnyByte());
                break;
            case Shape::RareBinary:
                m.push_back(Pick(40) == 0 ? AnyBinary() : AnyText());
                break;
            case Shape::ModeHopping:
                m.push_back(static_cast<uint8_t>(hopping[Pick(hopping.size())]));
                break;
            case Shape::Runs: {
                const bool textRun = Pick(2) == 0;
                const size_t run = 1 + Pick(40);
                for (size_t i = 0; i < run && m.size() < length; ++i)
                    m.push_back(textRun ? AnyText() : AnyBinary());
                break;
            }
            }
        }
        return m;
    }
};

struct ExpectedSegment {
    Kind kind;
    size_t firstByte;
    size_t byteCount;
};

// Aligned 12-byte blocks; a block is text only if all its bytes are; runs of
// blocks of one kind make one segment.
std::vector<ExpectedSegment> BlockSegments(const std::vector<uint8_t> &m) {
    std::vector<ExpectedSegment> out;
    for (size_t start = 0; start < m.size(); start += 12) {
        const size_t end = std::min(start + 12, m.size());
        bool text = true;
        for (size_t i = start; i < end; ++i)
            text = text && IsText(m[i]);
        const Kind kind = text ? Kind::Text : Kind::Byte;
        if (!out.empty() && out.back().kind == kind)
            out.back().byteCount += end - start;
        else
            out.push_back({kind, start, end - start});
    }
    return out;
}

// The first sub-mode, in lookup order, that holds the byte.
Sub LookupSub(uint8_t b) {
    for (const Sub s : {Sub::Lower, Sub::Upper, Sub::Mixed, Sub::Punctuation})
        if (testdecode::InSub(s, b))
            return s;
    ADD_FAILURE() << "no sub-mode holds " << int(b);
    return Sub::Upper;
}

// Fatal failures stop at the first broken message, so the log stays short.
void CheckMessage(const std::vector<uint8_t> &message, const Codewords &cw, const std::string &label) {
    ASSERT_FALSE(cw.empty()) << label;
    // The slot counts the array, which may outgrow a symbol; the sizing
    // rejects that later.
    EXPECT_EQ(cw[0], static_cast<int32_t>(cw.size())) << label << ": length slot";
    for (size_t i = 1; i < cw.size(); ++i)
        ASSERT_TRUE(cw[i] >= 0 && cw[i] <= 928) << label << ": codeword " << i << " = " << cw[i];

    Decoded decoded;
    try {
        decoded = testdecode::DecodeData(cw, 1);
    } catch (const testdecode::DecodeError &e) {
        FAIL() << label << ": " << e.what();
    }
    ASSERT_EQ(decoded.bytes, message) << label << ": round trip";
    EXPECT_EQ(decoded.shifts, 0u) << label << ": a shift was written";

    const std::vector<ExpectedSegment> expected = BlockSegments(message);
    ASSERT_EQ(decoded.segments.size(), expected.size()) << label << ": segment count";
    for (size_t s = 0; s < expected.size(); ++s) {
        const testdecode::Segment &got = decoded.segments[s];
        EXPECT_EQ(got.kind, expected[s].kind) << label << ": segment " << s;
        EXPECT_EQ(got.firstByte, expected[s].firstByte) << label << ": segment " << s;
        EXPECT_EQ(got.firstByte % 12, 0u) << label << ": segment " << s << " starts off a block";
        EXPECT_EQ(got.byteCount, expected[s].byteCount) << label << ": segment " << s;
        if (s > 0) {
            EXPECT_NE(got.kind, decoded.segments[s - 1].kind) << label << ": segments " << s - 1 << ", " << s;
        }
        if (got.kind == Kind::Byte) {
            EXPECT_EQ(got.latch, got.byteCount % 6 == 0 ? 924 : 901) << label << ": segment " << s;
        }
    }

    // A latch only where the byte is missing from the current sub-mode, and
    // then to the first sub-mode in lookup order that holds it.
    for (const testdecode::TextStep &step : decoded.steps) {
        if (step.from == step.in)
            continue;
        EXPECT_FALSE(testdecode::InSub(step.from, step.byte)) << label << ": needless latch for " << int(step.byte);
        EXPECT_EQ(step.in, LookupSub(step.byte)) << label << ": latched to the wrong sub-mode for " << int(step.byte);
    }
}

TEST(CompactMessageProperties, RandomMessagesRoundTripWithBlockSegmentation) {
    const PDF417CompactorManager manager; // one manager for all: it must keep nothing between calls
    const Shape shapes[] = {Shape::Text, Shape::Binary, Shape::Runs, Shape::RareBinary, Shape::ModeHopping};
    const size_t edgeLengths[] = {0, 1, 5, 6, 7, 11, 12, 13, 23, 24, 25, 35, 36, 37, 2000};
    for (const Shape shape : shapes) {
        Generator gen{std::mt19937(1000u + static_cast<unsigned>(shape))};
        std::vector<size_t> lengths(std::begin(edgeLengths), std::end(edgeLengths));
        for (int i = 0; i < 60; ++i)
            lengths.push_back(gen.Pick(2001));
        for (const size_t length : lengths) {
            const std::vector<uint8_t> message = gen.Make(shape, length);
            Codewords cw;
            manager.CompactMessage(message, cw);
            CheckMessage(message, cw, "shape " + std::to_string(int(shape)) + ", length " + std::to_string(length));
            if (HasFatalFailure())
                return;
        }
    }
}

TEST(CompactMessageProperties, EveryByteValueRoundTripsInEveryBlockPosition) {
    const PDF417CompactorManager manager;
    for (int b = 0; b < 256; ++b) {
        for (const size_t at : {size_t{0}, size_t{5}, size_t{11}, size_t{12}, size_t{23}}) {
            std::vector<uint8_t> message(24, 'k');
            message[at] = static_cast<uint8_t>(b);
            Codewords cw;
            manager.CompactMessage(message, cw);
            CheckMessage(message, cw, "byte " + std::to_string(b) + " at " + std::to_string(at));
            if (HasFatalFailure())
                return;
        }
    }
}

TEST(TextCompactorProperties, EverySegmentStartsInUpperWithTheTextLatch) {
    // The same compactor on several inputs: a sub-mode left over from the
    // previous call would change the first codeword.
    const PDF417TextCompactor text;
    Generator gen{std::mt19937(77)};
    for (int i = 0; i < 200; ++i) {
        const std::vector<uint8_t> input = gen.Make(Shape::ModeHopping, gen.Pick(30));
        Codewords out;
        text.Compact(input, out);
        ASSERT_FALSE(out.empty());
        EXPECT_EQ(out[0], 900);
        Decoded decoded;
        ASSERT_NO_THROW(decoded = testdecode::DecodeData(out));
        EXPECT_EQ(decoded.bytes, input);
        EXPECT_EQ(decoded.segments.size(), 1u);
        EXPECT_EQ(decoded.shifts, 0u);
    }
}

TEST(TextCompactorProperties, LongMessagesRoundTripWithTwoValuesACodeword) {
    // Long enough that the values are paired in several blocks, with an odd
    // value left over at a block's end in some of them.
    const PDF417TextCompactor text;
    Generator gen{std::mt19937(515)};
    for (const Shape shape : {Shape::Text, Shape::ModeHopping}) {
        for (const size_t length : {size_t{511}, size_t{513}, size_t{1000}, size_t{1857}, size_t{4000}}) {
            for (int round = 0; round < 4; ++round) {
                const std::vector<uint8_t> input = gen.Make(shape, length);
                Codewords out;
                text.Compact(input, out);
                Decoded decoded;
                ASSERT_NO_THROW(decoded = testdecode::DecodeData(out)) << length;
                EXPECT_EQ(decoded.bytes, input) << length;
                EXPECT_EQ(decoded.shifts, 0u);
            }
        }
    }
}

TEST(ByteCompactorProperties, GroupsAreTheBase900DigitsOfTheBytes) {
    const PDF417ByteCompactor bytes;
    Generator gen{std::mt19937(5)};
    for (int i = 0; i < 200; ++i) {
        const std::vector<uint8_t> input = gen.Make(Shape::Binary, 1 + gen.Pick(40));
        Codewords out;
        bytes.Compact(input, out);
        ASSERT_EQ(out.size(), 1 + input.size() / 6 * 5 + input.size() % 6);
        Decoded decoded;
        ASSERT_NO_THROW(decoded = testdecode::DecodeData(out));
        EXPECT_EQ(decoded.bytes, input);
    }
}

} // namespace
