// Byte-exact guard for the rasteriser and everything before it: a fixed table
// of encodes, each pinned to the size and a hash of its image bytes.  Any
// change that alters a single output bit changes a hash; a row that fails
// after an optimisation means the optimisation is wrong, not the row.

#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <functional>
#include <iomanip>
#include <sstream>
#include <string>

#include "support/Messages.h"
#include "support/SchemeRecords.h"

namespace {

// Encodes each row of a fixed table and compares the image's width, height and 64-bit FNV-1a hash
// with recorded values. A row's setup supplies the parameter records, the encode helper runs them
// with the row's message, and the returned pixel bytes are hashed in order. The size is checked
// apart from the hash, so a changed layout can be told from changed bits in an image of the same
// size. The row descriptions also become the test names, which ties their wording to the
// registration at the end.
uint64_t Fnv1a64(const std::vector<unsigned char> &bytes) {
    // An empty input returns this starting value unchanged.
    uint64_t h = 0xcbf29ce484222325ull;
    for (const unsigned char b : bytes) {
        // The exclusive or has to come before the multiply. The other order is the FNV-1 variant
        // and would change the recorded hashes.
        h ^= b;
        // The product is meant to wrap modulo 2^64, which unsigned arithmetic guarantees; a signed
        // type would make the overflow undefined.
        h *= 0x100000001b3ull;
    }
    return h;
}

using testhost::CodeWordCount;
using testhost::General;
using testhost::PaperMetaData;
using testhost::Setup;
using testhost::WithExtras;
using testmessages::Mixed;
using testmessages::Random;
using testmessages::Text;
using testmessages::Upper;

struct GoldenCase {
    const char *what;
    // Supplies the parameter records for the encode, so a row can use any of the schemes without
    // the test body knowing which.
    Setup setup;
    std::string message;
    // In pixels. Where a setup gives a size in inches, this is that size times the resolution:
    // 2.01 inches at 300 pixels per inch is 603.
    int32_t width;
    int32_t height;
    // Covers the pixel bytes only, not the dimensions. Widths of 601 to 608 pixels all take 76
    // bytes a row, so the width needs its own check.
    uint64_t hash;
};

// Gives the hash in the notation of the table, so the value in a failure message can be compared
// with its row by eye. Sixteen digits keep leading zeros, as in 0x0d0598c2207eaec5.
std::string Hex(uint64_t v) {
    std::ostringstream s;
    // The width setting applies to the next output only, so it comes after the prefix and pads the
    // digits alone.
    s << "0x" << std::hex << std::setw(16) << std::setfill('0') << v;
    return s.str();
}

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// GoldenCase. Without it a failure would print the raw bytes of the struct.
void PrintTo(const GoldenCase &c, std::ostream *os) { *os << c.what; }

class ImageGolden : public ::testing::TestWithParam<GoldenCase> {};

TEST_P(ImageGolden, ImageBytesAreUnchanged) {
    const GoldenCase &c = GetParam();
    const testhost::Encoded e = testhost::EncodeWith(c.setup, c.message);
    // Stops here on failure, because the size and pixels of a failed encode would only add
    // misleading mismatches.
    ASSERT_EQ(e.status, PMP_SUCCESS);
    EXPECT_EQ(e.width, c.width);
    EXPECT_EQ(e.height, c.height);
    // Pixels are packed eight to a byte and each row is rounded up to whole bytes: 603 pixels take
    // (603 + 7) / 8 = 76 bytes, and 300 such rows take 22800. Both factors are widened before the
    // multiply so that it is not done in 32 bits.
    ASSERT_EQ(e.pixels.size(), static_cast<size_t>((e.width + 7) / 8) * static_cast<size_t>(e.height));
    // The hash takes in the unused bits at the end of each row too, so they have to be the same on
    // every run.
    EXPECT_EQ(Hex(Fnv1a64(e.pixels)), Hex(c.hash)) << c.what;
}

// 300 pixels per inch throughout; 4-pixel modules and 8-pixel rows unless a
// row says otherwise.
const GoldenCase kCases[] = {
    // Message kinds at the default settings, sizes open.
    {"empty message, level 0", General(0, 0, "0"), "", 360, 40, 0x48650ecc29aa4e95ull},
    {"one byte", General(0, 0, "2"), "A", 360, 104, 0xe6acfdcd880c2ccdull},
    {"short text", General(0, 0, "2"), "Hello, PDF417", 360, 168, 0x1188b4147008f0edull},
    {"100 bytes of text", General(0, 0, "2"), Text(100), 428, 288, 0x2ea8d08c966156a5ull},
    {"100 random bytes", General(0, 0, "2"), Random(100, 1), 428, 392, 0x18a952cf8f899e05ull},
    {"mixed text and bytes", General(0, 0, "3"), Mixed(250), 564, 424, 0xbf483c50748ad975ull},
    {"binary with a tail of 1 to 5 bytes", General(0, 0, "2"), Random(47, 3), 428, 216, 0x0e63c0b0e79bd505ull},
    {"upper-case run", General(0, 0, "1"), Upper(500), 564, 528, 0xa2106d2eb99ee80dull},
    {"400 bytes of text, level 2", General(0, 0, "2"), Text(400), 564, 528, 0xc74d5da3a63129f5ull},
    {"400 bytes of text, level 5", General(0, 0, "5"), Text(400), 632, 512, 0x2e2f6dec2bcb812dull},
    {"near-full text, level 2", General(0, 0, "2"), Upper(1800), 1040, 680, 0x0d0598c2207eaec5ull},
    {"near-full binary, level 2", General(0, 0, "2"), Random(1000, 9), 972, 696, 0x9dbb9d501f595f95ull},

    // Every level on the same message.
    {"level 0", General(0, 0, "0"), Text(120), 428, 304, 0x6a9e34002855b785ull},
    {"level 1", General(0, 0, "1"), Text(120), 428, 312, 0x69771b919ae87705ull},
    {"level 2", General(0, 0, "2"), Text(120), 428, 328, 0x174d104574f0c535ull},
    {"level 3", General(0, 0, "3"), Text(120), 428, 360, 0x84665e4ae3a35b85ull},
    {"level 4", General(0, 0, "4"), Text(120), 428, 424, 0xdab229b2ea854fd5ull},
    {"level 5", General(0, 0, "5"), Text(120), 496, 376, 0xeeef5c8d176112e5ull},
    {"level 6", General(0, 0, "6"), Text(120), 564, 416, 0x2a767618af1bcd85ull},
    {"level 7", General(0, 0, "7"), Text(120), 632, 544, 0x425d166ecf770e1dull},
    {"level 8", General(0, 0, "8"), Text(120), 768, 688, 0x55715d8e6d4dc555ull},
    {"level 8, most data that fits", General(0, 0, "8"), Random(480, 5), 1040, 688, 0x343eca7e54173965ull},

    // Given sizes: both, width only, height only; odd widths leave tail bits.
    {"fixed 2400 x 1200 image", General(8.0, 4.0, "2"), Text(400), 2400, 1200, 0x4cad3d27bbaf7f45ull},
    {"fixed image, odd width", General(2.01, 1.0, "2"), Text(60), 603, 300, 0xd6f9b65ced8c254dull},
    {"width only", General(3.0, 0, "2"), Text(200), 900, 152, 0xd9cd16949beb507dull},
    {"height only", General(0, 1.5, "2"), Text(200), 496, 450, 0xdaa7dcb3774d8c89ull},
    {"width only, odd pixels", General(1.337, 0, "4"), Random(64, 11), 401, 720, 0x19ff56446a593ecdull},
    {"large image, small symbol", General(6.0, 6.0, "0"), "x", 1800, 1800, 0x0fe0a143d8e5a21dull},

    // Module sizes.
    {"one-pixel modules", General(0, 0, "2", 1.0 / 300, 3.0 / 300), Text(150), 124, 106, 0x00bf132c49f2c5f3ull},
    {"3 x 60 rows become 9", General(0, 0, "2", 0.01, 0.2), Text(80), 321, 273, 0x8bed8633b25973f4ull},
    {"wide modules", General(0, 0, "3", 0.03, 0.05), Text(90), 963, 576, 0x0c473286feba8d97ull},

    // Shaving, reader initialisation.
    {"shave 1 x 1", WithExtras(General(0, 0, "2"), 1, 1, 0), Text(100), 428, 288, 0x00cb89d0c08b8309ull},
    {"shave 2 removes one-module bars", WithExtras(General(0, 0, "2"), 2, 3, 0), Text(100), 428, 288,
     0x1896f4697a20412dull},
    {"negative shave widens bars", WithExtras(General(0, 0, "2"), -1, -2, 0), Text(100), 428, 288,
     0x258e8f56028a19cdull},
    {"negative shave past the quiet zone", WithExtras(General(0, 0, "2"), -11, -13, 0), Text(100), 428, 288,
     0x1fd337a0706f670dull},
    {"reader initialisation", WithExtras(General(0, 0, "2"), 0, 0, 1), Text(100), 428, 296, 0xfb759033ef860605ull},
    {"all extras on a fixed image", WithExtras(General(4.0, 2.0, "5"), 1, -1, 7), Mixed(300), 1200, 600,
     0xc0192a2d58446595ull},

    // The other two schemes.
    {"paper metadata scheme", PaperMetaData(0, 0, 3, 9, 2), Text(100), 321, 318, 0x7bff5ee133a46e38ull},
    {"paper metadata, fixed size", PaperMetaData(2.5, 1.0, 5, 12, 4, 600.0), Mixed(120), 1500, 600,
     0x413be6800d979f19ull},
    {"code word count scheme", CodeWordCount(0, 0, 2, 6, 3), Random(200, 4), 316, 230, 0x8cd34c9afc339505ull},
    {"code word count, fixed pixels", CodeWordCount(1001, 333, 3, 7, 1), Text(300), 1001, 333, 0xd58ee488bebcc77full},
};

// GoogleTest allows only letters, digits and underscores in these names and requires them to be
// unique. "level 8, most data that fits" becomes "level_8__most_data_that_fits", so two
// descriptions that differ only in punctuation would collide.
INSTANTIATE_TEST_SUITE_P(Table, ImageGolden, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<GoldenCase> &info) {
                             std::string name;
                             // The cast in the loop body matters because std::isalnum is undefined
                             // for negative values, which a plain char can hold.
                             for (const char ch : std::string(info.param.what))
                                 name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
                             return name;
                         });

} // namespace
