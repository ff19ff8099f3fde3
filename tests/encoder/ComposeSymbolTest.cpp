// Message to codeword matrix to X-sequence.  The matrix is read back from the
// X-sequence by pattern look-up, then checked piece by piece: descriptor,
// reader initialisation, data, pads and error correction.

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "compaction/PDF417CompactorManager.h"
#include "compaction/PDF417ReedSolomon.h"
#include "compaction/support/CodewordDecoder.h"
#include "encoder/PDF417Encoder.h"
#include "encoder/PDF417EncoderException.h"
#include "render/support/XSequenceReader.h"

namespace {

// Aggregates such as {1000, 1000, 1, 8} in the failure table fill these fields by position, so
// their order matters. A table entry of {} keeps the defaults: both image sizes open, modules of 4
// by 8, level 0 and no reader initialisation.
struct Settings {
    int32_t imageWidth = 0; // below 1: open
    int32_t imageHeight = 0;
    int32_t mw = 4;
    int32_t mh = 8;
    int32_t level = 0;
    int32_t readerInit = 0;
};

// What ComposeSymbol made, or the code it failed with, and the codeword
// matrix read back from its X-sequence.
struct Composed : ComposedSymbol {
    int32_t code = 0; // encoder error, 0 on success
    // Stays empty on failure, because Compose returns before it reads the X-sequence.
    Codewords matrix;
};

// Turns an encoder exception into out.code so that tables can compare codes. An exception of
// another type passes through and fails the test.
Composed Compose(const std::vector<uint8_t> &message, const Settings &s) {
    Composed out;
    try {
        // Assigns the base part alone, so code keeps its 0 and matrix its empty state.
        static_cast<ComposedSymbol &>(out) = PDF417Encoder().ComposeSymbol(message, s.imageWidth, s.imageHeight, s.mw,
                                                                           s.mh, s.level, s.readerInit);
    } catch (const PDF417EncoderException &e) {
        out.code = e.code;
        return out;
    }
    const testxseq::Symbol read = testxseq::ReadXSequence(out.xsequence);
    // EXPECT rather than ASSERT, since ASSERT returns without a value and does not compile in a
    // function that returns one.
    EXPECT_EQ(read.columns, out.layout.columns);
    EXPECT_EQ(read.rows.size(), static_cast<size_t>(out.layout.rows));
    const std::vector<int32_t> matrix = read.Matrix();
    out.matrix.assign(matrix.begin(), matrix.end());
    return out;
}

std::vector<uint8_t> Text(const std::string &s) { return std::vector<uint8_t>(s.begin(), s.end()); }

// Element 0 of the result is the slot for the length descriptor; the data codewords start at index
// 1. CheckMatrix and the tests below skip that slot.
Codewords Compacted(const std::vector<uint8_t> &message) {
    Codewords cw;
    PDF417CompactorManager().CompactMessage(message, cw);
    return cw;
}

// Half-open range [from, to). Callers must make sure that from <= to <= v.size(), as nothing is
// checked here.
Codewords Slice(const Codewords &v, size_t from, size_t to) {
    return Codewords(v.begin() + static_cast<ptrdiff_t>(from), v.begin() + static_cast<ptrdiff_t>(to));
}

// The remainder is taken at each step, so r stays below 929 and cannot overflow. PowMod3(6) is 729
// and PowMod3(7) is 2187 - 2 * 929 = 329.
int64_t PowMod3(int i) {
    int64_t r = 1;
    while (i-- > 0)
        r = r * 3 % 929;
    return r;
}

// The whole matrix, first codeword at the highest power, vanishes at the
// roots 3, 3^2, ..., 3^k of the generator.
bool IsCodeword(const Codewords &matrix, int32_t level) {
    // Horner's scheme, one pass over the matrix for each root. For {1, 917, 27} at the root 3: 1,
    // then 1 * 3 + 917 = 920, then 920 * 3 + 27 = 2787 = 3 * 929, which leaves 0.
    for (int i = 1; i <= EccCodewordCount(level); ++i) {
        const int64_t x = PowMod3(i);
        int64_t v = 0;
        for (const int32_t cw : matrix)
            v = (v * x + cw) % 929;
        if (v != 0)
            return false;
    }
    return true;
}

// The whole matrix layout, for any message and settings that succeeded.
void CheckMatrix(const std::vector<uint8_t> &message, const Settings &s, const Composed &got,
                 const std::string &label) {
    const auto places = static_cast<size_t>(got.layout.columns) * static_cast<size_t>(got.layout.rows);
    // Fatal, because the lines below index and slice the matrix by these counts.
    ASSERT_EQ(got.matrix.size(), places) << label;
    const auto ecc = static_cast<size_t>(EccCodewordCount(s.level));
    const size_t descriptor = places - ecc;
    // The descriptor counts itself, the 921, the data and the pads, but not the error correction
    // codewords.
    EXPECT_EQ(got.matrix[0], static_cast<int32_t>(descriptor)) << label << ": length descriptor";

    // Any nonzero setting asks for the 921, which moves the data one place to the right.
    const size_t ri = s.readerInit != 0 ? 1 : 0;
    if (ri != 0) {
        EXPECT_EQ(got.matrix[1], 921) << label;
    }
    const Codewords data = Compacted(message);
    // data.size() already counts the descriptor's slot, so this is the index just past the data.
    // With 10 elements and a 921 it is 11; a descriptor of 12 then leaves one pad, at index 11.
    const size_t dataEnd = ri + data.size();
    // Must hold before the pads are checked: descriptor - dataEnd is unsigned and would wrap to a
    // huge length.
    ASSERT_LE(dataEnd, descriptor) << label;
    EXPECT_EQ(Slice(got.matrix, 1 + ri, dataEnd), Slice(data, 1, data.size())) << label << ": data codewords";
    EXPECT_EQ(Slice(got.matrix, dataEnd, descriptor), Codewords(descriptor - dataEnd, 900)) << label << ": pads";
    EXPECT_TRUE(IsCodeword(got.matrix, s.level)) << label << ": error correction";

    testdecode::Decoded decoded;
    try {
        // The comparison above uses the same compactor as the encoder and cannot show a compaction
        // error. Decoding the codewords back to bytes can. The descriptor, the 921 and the pads
        // are left out.
        decoded = testdecode::DecodeData(got.matrix.data() + 1 + ri, dataEnd - 1 - ri);
    } catch (const testdecode::DecodeError &e) {
        FAIL() << label << ": " << e.what();
    }
    EXPECT_EQ(decoded.bytes, message) << label << ": round trip";

    // Open dimensions are the symbol's; given ones hold it.
    const int64_t symbolWidth = (17 * int64_t{got.layout.columns} + 73) * got.layout.moduleWidth;
    // The 73 modules of the width are start pattern 17, two row indicators 34, stop pattern 18 and
    // two quiet zones of 2. The height likewise has 2 module widths of quiet zone above and below.
    // One column and 3 rows at 4 by 8 give 90 * 4 = 360 by 24 + 16 = 40.
    const int64_t symbolHeight = int64_t{got.layout.rows} * got.layout.moduleHeight +
                                 4 * int64_t{got.layout.moduleWidth};
    if (s.imageWidth < 1) {
        EXPECT_EQ(got.layout.imageWidth, symbolWidth) << label;
    } else {
        EXPECT_EQ(got.layout.imageWidth, s.imageWidth) << label;
        EXPECT_LE(symbolWidth, got.layout.imageWidth) << label;
    }
    if (s.imageHeight < 1) {
        EXPECT_EQ(got.layout.imageHeight, symbolHeight) << label;
    } else {
        EXPECT_EQ(got.layout.imageHeight, s.imageHeight) << label;
        EXPECT_LE(symbolHeight, got.layout.imageHeight) << label;
    }
}

// The smallest symbol: one descriptor and two correction codewords fill exactly 1 column by 3
// rows, with no pad.
TEST(ComposeSymbol, EmptyMessageAtLevelZero) {
    Settings s;
    const Composed got = Compose({}, s);
    ASSERT_EQ(got.code, 0);
    EXPECT_EQ(got.layout.columns, 1);
    EXPECT_EQ(got.layout.rows, 3);
    EXPECT_EQ(got.layout.imageWidth, 360);
    EXPECT_EQ(got.layout.imageHeight, 40);
    EXPECT_EQ(got.layout.moduleWidth, 4);
    EXPECT_EQ(got.layout.moduleHeight, 8);

    Codewords ecc;
    PDF417ReedSolomon().ComputeErrorCorrection({1}, 0, ecc);
    ASSERT_EQ(ecc.size(), 2u);
    // ComputeErrorCorrection gives the lowest power first, while the matrix runs from the highest
    // power down, so the two are swapped here.
    EXPECT_EQ(got.matrix, (Codewords{1, ecc[1], ecc[0]}));
    CheckMatrix({}, s, got, "empty");
}

TEST(ComposeSymbol, ReaderInitialisationWithOnePad) {
    const std::vector<uint8_t> message = Text("ABCDEFGHIJKLMNOP"); // slot, 900 and 8 text codewords
    ASSERT_EQ(Compacted(message).size(), 10u);
    Settings s;
    s.imageWidth = 600;
    s.level = 2;
    s.readerInit = 1;
    const Composed got = Compose(message, s);
    ASSERT_EQ(got.code, 0);
    // 600 pixels are 150 modules, and (150 - 73) / 17 gives 4 whole columns. The 10 elements, the
    // 921 and 8 correction codewords make 19, which need 5 rows. Of the 20 places 12 lie ahead of
    // the correction, hence the descriptor 12 and one pad.
    EXPECT_EQ(got.layout.columns, 4);
    EXPECT_EQ(got.layout.rows, 5);
    EXPECT_EQ(got.layout.imageWidth, 600);
    EXPECT_EQ(got.layout.imageHeight, 56);

    const Codewords data = Compacted(message);
    Codewords expected{12, 921};
    expected.insert(expected.end(), data.begin() + 1, data.end());
    expected.push_back(900);
    EXPECT_EQ(Slice(got.matrix, 0, 12), expected);
    CheckMatrix(message, s, got, "reader initialisation");

    // Without the 921 there are 18 codewords, which still need 5 rows of 4. The descriptor stays
    // 12 and the freed place becomes a second pad.
    s.readerInit = 0; // same message: no 921, two pads
    const Composed plain = Compose(message, s);
    ASSERT_EQ(plain.code, 0);
    EXPECT_EQ(plain.matrix[0], 12);
    EXPECT_EQ(plain.matrix[1], 900);
    EXPECT_EQ(Slice(plain.matrix, 10, 12), (Codewords{900, 900}));
    CheckMatrix(message, s, plain, "no reader initialisation");
}

// Level 8 takes 512 of the 928 places, which leaves 416 for descriptor, 921, data and pads. The
// rows step over that limit by one codeword, once with letters and once with the 921.
TEST(ComposeSymbol, LevelEightCapacity) {
    // Upper-case letters: two to a codeword behind the 900, so 2k letters
    // make an array of k + 2 elements.
    const struct {
        const char *what;
        size_t letters;
        int32_t readerInit;
        int32_t code;
    } rows[] = {
        {"416 elements", 828, 0, 0},
        {"417 elements", 830, 0, 1},
        {"415 elements and 921", 826, 1, 0},
        {"416 elements and 921", 828, 1, 1},
    };
    for (const auto &r : rows) {
        const std::vector<uint8_t> message(r.letters, 'Q');
        Settings s;
        s.level = 8;
        s.readerInit = r.readerInit;
        const Composed got = Compose(message, s);
        EXPECT_EQ(got.code, r.code) << r.what;
        // Only a success that was expected has a matrix to check; a wrong code has been reported
        // above.
        if (got.code != 0 || r.code != 0)
            continue;
        // Both successes fill the symbol to its last place, so the descriptor is 416 and there are
        // no pads.
        EXPECT_EQ(got.layout.columns * got.layout.rows, 928) << r.what;
        EXPECT_EQ(got.matrix[0], 416) << r.what;
        CheckMatrix(message, s, got, r.what);
    }
}

TEST(ComposeSymbol, FailuresComeFromTheSizing) {
    const std::vector<uint8_t> huge(20000, 0x80); // far more codewords than a symbol holds
    // The small cases fail by geometry. Three rows of 8 and 16 pixels of quiet zone need a height
    // of 40, more than 30; one column needs a width of 360, more than 100. Both give code 2.
    const struct {
        const char *what;
        std::vector<uint8_t> message;
        Settings settings;
        int32_t code;
    } rows[] = {
        {"huge message, open sizes", huge, {}, 1},
        {"huge message, fixed image", huge, {2000, 2000}, 1},
        {"huge message, fixed width", huge, {2000, 0}, 1},
        {"huge message, fixed height", huge, {0, 2000}, 1},
        {"fixed image holds more than 928 places", Text("x"), {1000, 1000, 1, 8}, 5},
        {"fixed height too low for 3 rows", Text("x"), {0, 30}, 2},
        {"fixed width too narrow for 1 column", Text("x"), {100, 0}, 2},
    };
    for (const auto &r : rows)
        EXPECT_EQ(Compose(r.message, r.settings).code, r.code) << r.what;
}

TEST(ComposeSymbol, RandomMessagesAndSettingsGiveTheSpecifiedMatrix) {
    // A fixed seed, so a failing case number can be run again with the same library.
    std::mt19937 rng(33);
    auto pick = [&rng](int32_t lo, int32_t hi) { return std::uniform_int_distribution<int32_t>(lo, hi)(rng); };
    int successes = 0;
    for (int i = 0; i < 400; ++i) {
        std::vector<uint8_t> message(static_cast<size_t>(pick(0, 500)));
        // About half the messages are printable text with a stray byte roughly once in 31, which
        // makes the compactor change modes; the others are uniform bytes.
        const bool mostlyText = pick(0, 1) == 0;
        for (uint8_t &b : message)
            b = static_cast<uint8_t>(mostlyText && pick(0, 30) != 0 ? pick(32, 126) : pick(0, 255));
        Settings s;
        s.mw = pick(1, 4);
        s.mh = pick(s.mw, 4 * s.mw);
        s.level = pick(0, 6);
        // Values up to 1000 check that any nonzero setting acts as 1.
        s.readerInit = pick(0, 3) == 0 ? pick(1, 1000) : 0;
        switch (pick(0, 3)) {
        case 0:
            break;
        case 1:
            s.imageWidth = pick(300, 3000);
            break;
        case 2:
            s.imageHeight = pick(300, 3000);
            break;
        default:
            s.imageWidth = pick(300, 3000);
            s.imageHeight = pick(300, 3000);
            break;
        }
        const std::string label = "case " + std::to_string(i);
        const Composed got = Compose(message, s);
        if (got.code != 0) {
            // With modules this small no computed size comes near the 32-bit limit, so the width
            // and height codes would be wrong here.
            ASSERT_TRUE(got.code == 1 || got.code == 2 || got.code == 5) << label << ": code " << got.code;
            continue;
        }
        ++successes;
        CheckMatrix(message, s, got, label);
        // An ASSERT inside CheckMatrix leaves that function alone; without this test the loop
        // would run on after a fatal failure.
        if (HasFatalFailure())
            return;
    }
    EXPECT_GT(successes, 0) << "the settings never fit: the test checks nothing";
}

} // namespace
