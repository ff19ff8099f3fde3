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
#include "support/Messages.h"
#include "support/SchemeRecords.h"

namespace {

using testhost::Records;

using testhost::CodeWordCount;
using testhost::PaperMetaData;
using testhost::Pixels;
using testhost::WithExtras;
using Params = testhost::Setup;

// EGPSchemeGeneral with the module sizes in pixels, sent as inches.
Params General(double width, double height, int level, int mw, int mh) {
    // The level goes in as decimal text here, so level 4 is sent as "4".
    return testhost::General(width, height, std::to_string(level), Pixels(mw), Pixels(mh));
}

// One row of the table: how to set up an encode and what the reader must then report. The level,
// module width and reader flag repeat by hand what params sets, so a change to one needs the same
// change in the other.
struct Case {
    const char *what;
    Params params;
    int level;
    int moduleWidth; // pixels, for the reader's margin
    // True in the rows whose last WithExtras argument is nonzero; 7 counts as set just as 1 does.
    bool readerInit;
};

// A zero width or height leaves that side open. In PaperMetaData(2.5, 1.0, 5, 12, 4, 600) the size
// is in inches at 600 pixels each, giving the 1500 by 600 of its label, while CodeWordCount takes
// pixels directly. Labels must stay distinct once Name() has replaced their punctuation, because
// googletest refuses duplicate test names.
const Case kCases[] = {
    {"EGPSchemeGeneral, open, level 0", General(0, 0, 0, 4, 8), 0, 4, false},
    {"EGPSchemeGeneral, open, level 1, reader init", WithExtras(General(0, 0, 1, 4, 8), 0, 0, 1), 1, 4, true},
    {"EGPSchemeGeneral, width only, level 2", General(3.0, 0, 2, 4, 8), 2, 4, false},
    {"EGPSchemeGeneral, height only, level 3", General(0, 2.0, 3, 4, 8), 3, 4, false},
    {"EGPSchemeGeneral, 1200 by 600, level 4", General(4.0, 2.0, 4, 4, 8), 4, 4, false},
    {"EGPSchemeGeneral, open, level 5, shaved 1 and 2", WithExtras(General(0, 0, 5, 5, 15), 1, 2, 0), 5, 5, false},
    {"EGPSchemeGeneral, open, level 6, 1 by 3 pixel modules", General(0, 0, 6, 1, 3), 6, 1, false},
    {"EGPSchemeGeneral, open, level 7", General(0, 0, 7, 2, 6), 7, 2, false},
    {"EGPSchemeGeneral, width only, level 8", General(4.0, 0, 8, 3, 9), 8, 3, false},
    {"EGPSchemePaperMetaData, open, level 2", PaperMetaData(0, 0, 3, 9, 2, 300), 2, 3, false},
    {"EGPSchemePaperMetaData, 1500 by 600, level 4", PaperMetaData(2.5, 1.0, 5, 12, 4, 600), 4, 5, false},
    {"EGPSchemePaperMetaData, width only, level 6, reader init",
     WithExtras(PaperMetaData(3.0, 0, 3, 10, 6, 300), 0, 0, 1), 6, 3, true},
    {"EGPSchemePaperMetaData, height only, level 8", PaperMetaData(0, 2.0, 2, 6, 8, 300), 8, 2, false},
    {"EGPSchemePaperMetaData, open, 3 by 60 drawn 3 by 9, level 1", PaperMetaData(0, 0, 3, 60, 1, 300), 1, 3, false},
    {"EGPSchemePaperMetaData, open, level 0, reader init, y-shave 3",
     WithExtras(PaperMetaData(0, 0, 4, 12, 0, 300), 0, 3, 7), 0, 4, true},
    {"EGPSchemeCodeWordCount, open, level 3", CodeWordCount(0, 0, 2, 6, 3), 3, 2, false},
    {"EGPSchemeCodeWordCount, 1001 by 333, level 1", CodeWordCount(1001, 333, 3, 7, 1), 1, 3, false},
    {"EGPSchemeCodeWordCount, width only, level 5, reader init, shaved 1 and 1",
     WithExtras(CodeWordCount(700, 0, 6, 18, 5), 1, 1, 1), 5, 6, true},
    {"EGPSchemeCodeWordCount, height only, level 7", CodeWordCount(0, 500, 2, 5, 7), 7, 2, false},
    {"EGPSchemeCodeWordCount, 640 by 480, level 0", CodeWordCount(640, 480, 2, 4, 0), 0, 2, false},
    {"EGPSchemeCodeWordCount, open, level 8, reader init", WithExtras(CodeWordCount(0, 0, 3, 9, 8), 0, 0, 1), 8, 3,
     true},
    {"EGPSchemeCodeWordCount, open, level 2, bars widened by 1", WithExtras(CodeWordCount(0, 0, 8, 16, 2), -1, -2, 0),
     2, 8, false},
};

std::string Binary(size_t n) { return testmessages::Random(n, 0x9E3779B9u); }

struct Content {
    const char *what;
    std::string (*make)(size_t);
};

const Content kContents[] = {
    {"text", testmessages::AllText}, {"binary", Binary}, {"mixed", testmessages::TextAndByteRuns}};

// googletest finds this through the namespace of Case when it prints a parameter; without it a
// failure would show the object as raw bytes.
void PrintTo(const Case &c, std::ostream *os) { *os << c.what; }
void PrintTo(const Content &c, std::ostream *os) { *os << c.what; }

// Builds fresh records for each probe and drops the image, as the search for the largest message
// needs the status alone.
int32_t StatusOf(const Case &c, const std::string &message) {
    Records r;
    c.params(r);
    return testhost::Encode(r, message).status;
}

class RoundTrip : public ::testing::TestWithParam<std::tuple<Case, Content>> {};

TEST_P(RoundTrip, EverySymbolReadsBackAsItsMessage) {
    const Case &c = std::get<0>(GetParam());
    const Content &content = std::get<1>(GetParam());
    // Shorter messages are prefixes of this one, so it has to be longer than any case can hold.
    const std::string all = content.make(2000);

    // The largest message that fits: coarse steps, then one byte at a time.
    size_t largest = 0;
    // If 100 bytes were the limit, the coarse loop would accept 32, 64 and 96 and refuse 128, then
    // the fine loop would accept 97 to 100 and refuse 101: 9 encodes instead of 101.
    const size_t step = 32;
    while (largest + step <= all.size() && StatusOf(c, all.substr(0, largest + step)) == PMP_SUCCESS)
        largest += step;
    // Ends up as the status that refused largest + 1 bytes, which tells why the search stopped.
    int32_t stop = PMP_SUCCESS;
    while (largest < all.size() && (stop = StatusOf(c, all.substr(0, largest + 1))) == PMP_SUCCESS)
        ++largest;
    // With nothing fitting, the list of lengths below would be empty and the test would pass
    // without reading a symbol.
    ASSERT_GT(largest, 0u) << "not even one byte fits";
    // If the whole text fitted, largest would be no real limit and stop would still be
    // PMP_SUCCESS.
    ASSERT_LT(largest, all.size());
    // Too big for the symbol, or for the image that was given.
    EXPECT_TRUE(stop == PMP_ENCODER_MESSAGE_TOO_BIG || stop == PMP_ENCODER_SYMBOL_TOO_BIG) << stop;

    // Byte compaction packs 6 bytes into 5 codewords, so 12 and 24 fill whole groups while 11, 13
    // and 25 leave a remainder.
    std::vector<size_t> lengths = {1, 2, 3, 5, 11, 12, 13, 24, 25, 60, 150, 400, largest};
    // A limit of 130 drops 150 and 400 but keeps 130 itself, since the comparison is strict.
    lengths.erase(std::remove_if(lengths.begin(), lengths.end(), [&](size_t n) { return n > largest; }), lengths.end());
    for (const size_t n : lengths) {
        SCOPED_TRACE(testing::Message() << n << " bytes of " << content.what << " (largest " << largest << ")");
        const std::string message = all.substr(0, n);
        Records r;
        c.params(r);
        const testhost::Encoded e = testhost::Encode(r, message);
        // Not implied by the search, which steps over lengths such as 60 on its way to 64.
        ASSERT_EQ(e.status, PMP_SUCCESS);
        const testdecode::Reading reading = testdecode::Read(e, c.moduleWidth);
        ASSERT_TRUE(reading.found) << "no symbol read in " << e.width << " x " << e.height;
        // Building the string from iterators keeps zero bytes, so they are compared too.
        EXPECT_EQ(std::string(reading.bytes.begin(), reading.bytes.end()), message);
        EXPECT_EQ(reading.readerInit, c.readerInit);
        EXPECT_EQ(reading.ecLevel, std::to_string(c.level));
    }
}

// Test names may hold just letters, digits and underscores, so "EGPSchemeGeneral, open, level 0"
// with "text" becomes EGPSchemeGeneral__open__level_0_text. The cast matters because isalnum is
// undefined for negative char values.
std::string Name(const ::testing::TestParamInfo<RoundTrip::ParamType> &info) {
    std::string name;
    for (const char ch : std::string(std::get<0>(info.param).what) + " " + std::get<1>(info.param).what)
        name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
    return name;
}

// Combine crosses the tables: 22 cases with 3 contents give 66 tests.
INSTANTIATE_TEST_SUITE_P(Table, RoundTrip,
                         ::testing::Combine(::testing::ValuesIn(kCases), ::testing::ValuesIn(kContents)), Name);

// Each byte value on its own.
TEST(RoundTripBytes, EveryByteValueAlone) {
    // One set of records serves all the encodes, as the message is all that changes.
    Records r;
    CodeWordCount(0, 0, 3, 9, 2)(r);
    for (int b = 0; b < 256; ++b) {
        // The count-and-character constructor gives a one-byte message even for b = 0, where a C
        // string would be empty.
        const std::string message(1, static_cast<char>(b));
        const testhost::Encoded e = testhost::Encode(r, message);
        ASSERT_EQ(e.status, PMP_SUCCESS) << b;
        const testdecode::Reading reading = testdecode::Read(e, 3);
        ASSERT_TRUE(reading.found) << b;
        EXPECT_EQ(std::string(reading.bytes.begin(), reading.bytes.end()), message) << b;
    }
}

} // namespace
