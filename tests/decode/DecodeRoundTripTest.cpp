// Every symbol the plug-in draws must read back, with an independent reader,
// as exactly the message bytes: over the three parameter schemes, every
// level, given and open image sizes, reader initialisation, light shaving,
// and messages of text, bytes and both, from one byte to the most that fits.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "decode/ZXingReader.h"
#include "support/PluginHost.h"

namespace {

using testhost::Records;
using Params = std::function<void(Records &)>;

struct Extras {
    int32_t xShave = 0;
    int32_t yShave = 0;
    uint32_t readerInit = 0;
};

void AddExtras(Records &r, const Extras &e) {
    if (e.xShave != 0)
        r.UInt("XShave", static_cast<uint32_t>(e.xShave));
    if (e.yShave != 0)
        r.UInt("YShave", static_cast<uint32_t>(e.yShave));
    if (e.readerInit != 0)
        r.UInt("ReaderInitialization", e.readerInit);
}

// Scheme 1: sizes and modules in inches at 300 pixels per inch.
Params General(double width, double height, int level, int mw, int mh, Extras extras = {}) {
    return [=](Records &r) {
        r.Double("Resolution", 300.0).Double("Width", width).Double("Height", height);
        r.Text("errorCorrectionLevel", std::to_string(level));
        r.Double("moduleWidth", mw / 300.0).Double("moduleHeight", mh / 300.0);
        AddExtras(r, extras);
    };
}

// Scheme 0: sizes in inches, modules in pixels.
Params Paper(double width, double height, double resolution, int level, uint32_t mw, uint32_t mh,
             Extras extras = {}) {
    return [=](Records &r) {
        r.Text("Type", "PaperMetaData").Double("Width", width).Double("Height", height);
        r.Double("Resolution", resolution).UInt("XSymWidth", mw).UInt("XSymHeight", mh);
        r.UInt("ECC", static_cast<uint32_t>(level));
        AddExtras(r, extras);
    };
}

// Scheme 2: everything in pixels.
Params CodeWords(int32_t width, int32_t height, int level, uint16_t mw, uint16_t mh, Extras extras = {}) {
    return [=](Records &r) {
        r.Short("nCodeWordCol", 0).Short("nCodeWordRow", 0).Int("Width", width).Int("Height", height);
        r.Short("XSymWidth", mw).Short("XSymHeight", mh).Short("ECC", static_cast<uint16_t>(level));
        AddExtras(r, extras);
    };
}

struct Case {
    const char *what;
    Params params;
    int level;
    int moduleWidth; // pixels, for the reader's margin
    bool readerInit;
};

const Case kCases[] = {
    {"scheme 1, open, level 0", General(0, 0, 0, 4, 8), 0, 4, false},
    {"scheme 1, open, level 1, reader init", General(0, 0, 1, 4, 8, {0, 0, 1}), 1, 4, true},
    {"scheme 1, width only, level 2", General(3.0, 0, 2, 4, 8), 2, 4, false},
    {"scheme 1, height only, level 3", General(0, 2.0, 3, 4, 8), 3, 4, false},
    {"scheme 1, 1200 by 600, level 4", General(4.0, 2.0, 4, 4, 8), 4, 4, false},
    {"scheme 1, open, level 5, shaved 1 and 2", General(0, 0, 5, 5, 15, {1, 2, 0}), 5, 5, false},
    {"scheme 1, open, level 6, 1 by 3 pixel modules", General(0, 0, 6, 1, 3), 6, 1, false},
    {"scheme 1, open, level 7", General(0, 0, 7, 2, 6), 7, 2, false},
    {"scheme 1, width only, level 8", General(4.0, 0, 8, 3, 9), 8, 3, false},
    {"scheme 0, open, level 2", Paper(0, 0, 300, 2, 3, 9), 2, 3, false},
    {"scheme 0, 1500 by 600, level 4", Paper(2.5, 1.0, 600, 4, 5, 12), 4, 5, false},
    {"scheme 0, width only, level 6, reader init", Paper(3.0, 0, 300, 6, 3, 10, {0, 0, 1}), 6, 3, true},
    {"scheme 0, height only, level 8", Paper(0, 2.0, 300, 8, 2, 6), 8, 2, false},
    {"scheme 0, open, 3 by 60 drawn 3 by 9, level 1", Paper(0, 0, 300, 1, 3, 60), 1, 3, false},
    {"scheme 0, open, level 0, reader init, y-shave 3", Paper(0, 0, 300, 0, 4, 12, {0, 3, 7}), 0, 4, true},
    {"scheme 2, open, level 3", CodeWords(0, 0, 3, 2, 6), 3, 2, false},
    {"scheme 2, 1001 by 333, level 1", CodeWords(1001, 333, 1, 3, 7), 1, 3, false},
    {"scheme 2, width only, level 5, reader init, shaved 1 and 1",
     CodeWords(700, 0, 5, 6, 18, {1, 1, 1}), 5, 6, true},
    {"scheme 2, height only, level 7", CodeWords(0, 500, 7, 2, 5), 7, 2, false},
    {"scheme 2, 640 by 480, level 0", CodeWords(640, 480, 0, 2, 4), 0, 2, false},
    {"scheme 2, open, level 8, reader init", CodeWords(0, 0, 8, 3, 9, {0, 0, 1}), 8, 3, true},
    {"scheme 2, open, level 2, bars widened by 1", CodeWords(0, 0, 2, 8, 16, {-1, -2, 0}), 2, 8, false},
};

// Deterministic content; each generator's message of length n is the first
// n bytes of its message of any greater length.
uint32_t Next(uint32_t &x) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    return x;
}

// Upper and lower case, digits, punctuation, spaces, tabs and line ends.
std::string Text(size_t n) {
    static const std::string kPhrase =
        "PDF417 reads back: The Quick brown FOX, 0123456789 & co. (tab\there) [ok]\r\n"
        "a@b.example ~!#$%^*_+-=?{}|<>;'\"` 42 ";
    std::string s;
    while (s.size() < n)
        s += kPhrase;
    return s.substr(0, n);
}

std::string Binary(size_t n) {
    std::string s(n, '\0');
    uint32_t x = 0x9E3779B9u;
    for (char &c : s)
        c = static_cast<char>(Next(x) >> 24);
    return s;
}

// Runs of text and of bytes of every length, so that blocks change kind
// anywhere in the message.
std::string Mixed(size_t n) {
    std::string s;
    uint32_t x = 12345;
    size_t offset = 0;
    while (s.size() < n) {
        const size_t textRun = 1 + Next(x) % 40;
        s += Text(offset + textRun).substr(offset);
        offset += textRun;
        const size_t byteRun = 1 + Next(x) % 20;
        for (size_t i = 0; i < byteRun; ++i)
            s += static_cast<char>(Next(x) >> 24);
    }
    return s.substr(0, n);
}

struct Content {
    const char *what;
    std::string (*make)(size_t);
};

const Content kContents[] = {{"text", Text}, {"binary", Binary}, {"mixed", Mixed}};

void PrintTo(const Case &c, std::ostream *os) { *os << c.what; }
void PrintTo(const Content &c, std::ostream *os) { *os << c.what; }

int32_t StatusOf(const Case &c, const std::string &message) {
    Records r;
    c.params(r);
    return testhost::Encode(r, message).status;
}

class RoundTrip : public ::testing::TestWithParam<std::tuple<Case, Content>> {};

TEST_P(RoundTrip, EverySymbolReadsBackAsItsMessage) {
    const Case &c = std::get<0>(GetParam());
    const Content &content = std::get<1>(GetParam());
    const std::string all = content.make(2000);

    // The largest message that fits: coarse steps, then one byte at a time.
    size_t largest = 0;
    const size_t step = 32;
    while (largest + step <= all.size() && StatusOf(c, all.substr(0, largest + step)) == PMP_SUCCESS)
        largest += step;
    int32_t stop = PMP_SUCCESS;
    while (largest < all.size() && (stop = StatusOf(c, all.substr(0, largest + 1))) == PMP_SUCCESS)
        ++largest;
    ASSERT_GT(largest, 0u) << "not even one byte fits";
    ASSERT_LT(largest, all.size());
    // Too big for the symbol, or for the image that was given.
    EXPECT_TRUE(stop == PMP_ENCODER_MESSAGE_TOO_BIG || stop == PMP_ENCODER_SYMBOL_TOO_BIG) << stop;

    std::vector<size_t> lengths = {1, 2, 3, 5, 11, 12, 13, 24, 25, 60, 150, 400, largest};
    lengths.erase(std::remove_if(lengths.begin(), lengths.end(), [&](size_t n) { return n > largest; }),
                  lengths.end());
    for (const size_t n : lengths) {
        SCOPED_TRACE(testing::Message() << n << " bytes of " << content.what << " (largest " << largest << ")");
        const std::string message = all.substr(0, n);
        Records r;
        c.params(r);
        const testhost::Encoded e = testhost::Encode(r, message);
        ASSERT_EQ(e.status, PMP_SUCCESS);
        const testdecode::Reading reading = testdecode::Read(e, c.moduleWidth);
        ASSERT_TRUE(reading.found) << "no symbol read in " << e.width << " x " << e.height;
        EXPECT_EQ(std::string(reading.bytes.begin(), reading.bytes.end()), message);
        EXPECT_EQ(reading.readerInit, c.readerInit);
        EXPECT_EQ(reading.ecLevel, std::to_string(c.level));
    }
}

std::string Name(const ::testing::TestParamInfo<RoundTrip::ParamType> &info) {
    std::string name;
    for (const char ch : std::string(std::get<0>(info.param).what) + " " + std::get<1>(info.param).what)
        name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(Table, RoundTrip, ::testing::Combine(::testing::ValuesIn(kCases), ::testing::ValuesIn(kContents)),
                         Name);

// Each byte value on its own.
TEST(RoundTripBytes, EveryByteValueAlone) {
    Records r;
    CodeWords(0, 0, 2, 3, 9)(r);
    for (int b = 0; b < 256; ++b) {
        const std::string message(1, static_cast<char>(b));
        const testhost::Encoded e = testhost::Encode(r, message);
        ASSERT_EQ(e.status, PMP_SUCCESS) << b;
        const testdecode::Reading reading = testdecode::Read(e, 3);
        ASSERT_TRUE(reading.found) << b;
        EXPECT_EQ(std::string(reading.bytes.begin(), reading.bytes.end()), message) << b;
    }
}

} // namespace
