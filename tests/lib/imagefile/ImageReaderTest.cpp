// The image reader: the same picture gives the same grey in every format and
// depth, and hostile files are refused with a message before libpng sees them.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "ImageError.h"
#include "ImageReader.h"
#include "lib/imagefile/PngFixture.h"

namespace {

using imagetest::PngPicture;

// Builds image files in memory, passes them to ReadImage and checks the grey or the refusal that
// comes back. One small pattern of four levels is written as PNG, PGM and PBM and must match an
// 8-bit grey PNG; 16-bit PNGs must match 8-bit twins, and plain PGM must match binary. The refusal
// tests take a small valid PNG, change bytes at known offsets, make the CRC good again where a
// later check is the target, and look for the expected message. Files meant to be read go through
// Read directly, so an exception there fails the test.
GreyImage Read(const std::string &bytes) {
    return ReadImage(reinterpret_cast<const uint8_t *>(bytes.data()), bytes.size());
}

// Gives the text of the ImageError, or "(read)" when the file was accepted, which matches none of
// the messages expected here. Another kind of exception is not caught and fails the test.
std::string RefusalOf(const std::string &bytes) {
    try {
        Read(bytes);
    } catch (const ImageError &e) {
        return e.what();
    }
    return "(read)";
}

// --- the same picture in every format ---------------------------------------

constexpr size_t kWidth = 13, kHeight = 7;

// Levels k of 0..3, meaning k/3 of white; two-level formats get 0 and 3 only.
std::vector<int> Levels(bool twoLevels) {
    std::vector<int> levels(kWidth * kHeight);
    for (size_t i = 0; i < levels.size(); ++i) {
        // With rows of 13, i * 7 + i / 13 is 92y + 7x, so k is 3x mod 4: each row runs 0, 3, 2, 1,
        // 0 and so on, and holds all four levels. Reduced to two levels, the same row runs 0, 3,
        // 3, 0.
        const int k = static_cast<int>((i * 7 + i / kWidth) % 4);
        levels[i] = twoLevels ? (k >= 2 ? 3 : 0) : k;
    }
    return levels;
}

// Each level as a sample of maxval, and as many channels of it as asked, with
// an opaque alpha last where there is one.
PngPicture Picture(const std::vector<int> &levels, int depth, int colour, bool interlaced = false) {
    PngPicture p;
    p.width = static_cast<uint32_t>(kWidth);
    p.height = static_cast<uint32_t>(kHeight);
    p.depth = depth;
    p.colour = colour;
    p.interlaced = interlaced;
    const int maxval = (1 << depth) - 1;
    const bool alpha = colour & PNG_COLOR_MASK_ALPHA;
    // Channels counts the alpha too, so it is taken off here and pushed once, at maxval, after the
    // colours of each pixel.
    const int colours = imagetest::Channels(colour) - (alpha ? 1 : 0);
    for (const int k : levels) {
        // The division is exact at depths 2, 4, 8 and 16, whose maxval is a multiple of 3: level 2
        // is 10 of 15, or 170 of 255. At depth 1 maxval is 1, so only levels 0 and 3 come out
        // exact, as 0 and 1.
        for (int c = 0; c < colours; ++c)
            p.samples.push_back(static_cast<uint16_t>(k * maxval / 3));
        if (alpha)
            p.samples.push_back(static_cast<uint16_t>(maxval));
    }
    return p;
}

// Grey entries, one a level; a 1-bit index has black and white only.
PngPicture PalettePicture(const std::vector<int> &levels, int depth) {
    // A palette has one channel, so Picture yields one sample a pixel; these are then overwritten
    // with indices. At depth 1 the step of 3 turns level 3 into index 1 and leaves two entries, 0
    // and 255, which is as many as a 1-bit index can reach. At other depths the index is the level
    // itself, with entries 0, 85, 170 and 255.
    PngPicture p = Picture(levels, depth, PNG_COLOR_TYPE_PALETTE);
    const int step = depth == 1 ? 3 : 1;
    for (size_t i = 0; i < levels.size(); ++i)
        p.samples[i] = static_cast<uint16_t>(levels[i] / step);
    for (int k = 0; k <= 3; k += step) {
        const auto v = static_cast<png_byte>(85 * k);
        p.palette.push_back({v, v, v});
    }
    return p;
}

// For four levels maxval has to be a multiple of 3, or the division would round and the grey could
// differ from the reference. A maxval of 6 gives samples 0, 2, 4 and 6.
std::string PgmOf(const std::vector<int> &levels, bool plain, int maxval) {
    std::vector<int> samples(levels.size());
    for (size_t i = 0; i < levels.size(); ++i)
        samples[i] = levels[i] * maxval / 3;
    return imagetest::Pgm(plain, maxval, samples, static_cast<int>(kWidth));
}

// PBM has its polarity the other way round: a 1 is black. Binary rows are packed from the top bit
// and each starts on a new byte, so 13 pixels take two bytes with three zero bits of padding. The
// two-level row 0, 3, 3, 0, ... becomes 0x99 0x98.
std::string PbmOf(const std::vector<int> &levels, bool plain) {
    std::string out = std::string(plain ? "P1" : "P4") + "\n" + std::to_string(kWidth) + " " + std::to_string(kHeight) +
                      "\n";
    for (size_t y = 0; y < kHeight; ++y) {
        uint8_t byte = 0;
        for (size_t x = 0; x < kWidth; ++x) {
            const bool black = levels[y * kWidth + x] == 0;
            if (plain)
                out += black ? "1 " : "0 ";
            byte = static_cast<uint8_t>(byte | (black ? 0x80u >> (x % 8) : 0));
            // Flushed after eight pixels or at the end of the row; clearing the byte keeps bits of
            // one group out of the next.
            if (!plain && (x % 8 == 7 || x + 1 == kWidth)) {
                out += static_cast<char>(byte);
                byte = 0;
            }
        }
    }
    return out;
}

// The flag twoLevels has to agree with the levels the bytes were made from, because it chooses the
// reference they are compared with.
struct Format {
    const char *name;
    bool twoLevels;
    std::string bytes;
};

std::vector<Format> EveryFormat() {
    const std::vector<int> four = Levels(false), two = Levels(true);
    using imagetest::PngBytes;
    return {
        {"png_grey_1", true, PngBytes(Picture(two, 1, PNG_COLOR_TYPE_GRAY))},
        {"png_grey_2", false, PngBytes(Picture(four, 2, PNG_COLOR_TYPE_GRAY))},
        {"png_grey_4", false, PngBytes(Picture(four, 4, PNG_COLOR_TYPE_GRAY))},
        {"png_grey_16", false, PngBytes(Picture(four, 16, PNG_COLOR_TYPE_GRAY))},
        {"png_grey_16_interlaced", false, PngBytes(Picture(four, 16, PNG_COLOR_TYPE_GRAY, true))},
        {"png_grey_alpha_8", false, PngBytes(Picture(four, 8, PNG_COLOR_TYPE_GRAY_ALPHA))},
        {"png_grey_alpha_16", false, PngBytes(Picture(four, 16, PNG_COLOR_TYPE_GRAY_ALPHA))},
        {"png_palette_1", true, PngBytes(PalettePicture(two, 1))},
        {"png_palette_2", false, PngBytes(PalettePicture(four, 2))},
        {"png_palette_4", false, PngBytes(PalettePicture(four, 4))},
        {"png_palette_8", false, PngBytes(PalettePicture(four, 8))},
        {"png_rgb_8", false, PngBytes(Picture(four, 8, PNG_COLOR_TYPE_RGB))},
        {"png_rgb_16", false, PngBytes(Picture(four, 16, PNG_COLOR_TYPE_RGB))},
        {"png_rgba_8", false, PngBytes(Picture(four, 8, PNG_COLOR_TYPE_RGB_ALPHA))},
        {"png_rgba_16_interlaced", false, PngBytes(Picture(four, 16, PNG_COLOR_TYPE_RGB_ALPHA, true))},
        {"pgm_plain_3", false, PgmOf(four, true, 3)},
        {"pgm_binary_3", false, PgmOf(four, false, 3)},
        {"pgm_binary_6", false, PgmOf(four, false, 6)},
        {"pgm_plain_255", false, PgmOf(four, true, 255)},
        {"pgm_binary_255", false, PgmOf(four, false, 255)},
        {"pgm_binary_1023", false, PgmOf(four, false, 1023)},
        {"pgm_plain_65535", false, PgmOf(four, true, 65535)},
        {"pgm_binary_65535", false, PgmOf(four, false, 65535)},
        {"pbm_plain", true, PbmOf(two, true)},
        {"pbm_binary", true, PbmOf(two, false)},
    };
}

TEST(ImageReader, TheSamePictureGivesTheSameGreyInEveryFormat) {
    // The reference, an 8-bit grey PNG, is level k as 85 k.
    const GreyImage reference[2] = {Read(imagetest::PngBytes(Picture(Levels(false), 8, PNG_COLOR_TYPE_GRAY))),
                                    Read(imagetest::PngBytes(Picture(Levels(true), 8, PNG_COLOR_TYPE_GRAY)))};
    // The references are first held to known values. Comparing the formats with each other alone
    // would miss an error common to them.
    for (int two = 0; two < 2; ++two) {
        const std::vector<int> levels = Levels(two == 1);
        for (size_t i = 0; i < levels.size(); ++i)
            ASSERT_EQ(reference[two].pixels[i], 85 * levels[i]);
    }
    for (const Format &f : EveryFormat()) {
        SCOPED_TRACE(f.name);
        const GreyImage &expected = reference[f.twoLevels ? 1 : 0];
        const GreyImage image = Read(f.bytes);
        EXPECT_EQ(image.width, expected.width);
        EXPECT_EQ(image.height, expected.height);
        EXPECT_EQ(image.pixels, expected.pixels);
    }
}

// --- 16 bits as 8 -------------------------------------------------------------

struct Twin {
    const char *name;
    int colour;
    bool interlaced;
    bool gamma; // gAMA of 1.0: the file says its samples are linear
    bool key;   // tRNS: one colour transparent
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of Twin;
// a failing case is then shown by its name instead of its raw bytes.
void PrintTo(const Twin &t, std::ostream *os) { *os << t.name; }

class SixteenBits : public ::testing::TestWithParam<Twin> {};

// Random 8-bit samples s; the 16-bit file holds s * 257, the same fractions.
TEST_P(SixteenBits, ReadAsTheirEightBitTwin) {
    const Twin t = GetParam();
    // The fixed seed gives the same samples on each run, so a failure can be repeated.
    std::mt19937 random(20240531);
    PngPicture eight;
    eight.width = 61;
    eight.height = 17;
    eight.colour = t.colour;
    eight.interlaced = t.interlaced;
    const size_t count = size_t{eight.width} * eight.height * static_cast<size_t>(imagetest::Channels(t.colour));
    for (size_t i = 0; i < count; ++i)
        eight.samples.push_back(static_cast<uint16_t>(random() % 256));
    if (t.gamma)
        eight.gamma = 1.0;
    if (t.key) {
        // A colour that occurs: the first pixel's.
        const bool rgb = t.colour & PNG_COLOR_MASK_COLOR;
        png_color_16 key{};
        // Both the grey and the RGB members are filled, since the colour type decides which of
        // them the tRNS chunk carries. Taking the first pixel's colour ensures that pixels[0] is
        // transparent, which the last check relies on.
        key.gray = eight.samples[0];
        key.red = eight.samples[0];
        key.green = rgb ? eight.samples[1] : 0;
        key.blue = rgb ? eight.samples[2] : 0;
        eight.key = key;
    }
    // The copy carries size, colour type, interlace, gamma and key over, so the two files differ
    // in depth and scale alone.
    PngPicture sixteen = eight;
    sixteen.depth = 16;
    // Multiplying by 257 repeats the byte: 0x12 becomes 0x1212, and 255 becomes 65535, which still
    // fits.
    for (uint16_t &s : sixteen.samples)
        s = static_cast<uint16_t>(s * 257);
    // The key has to be scaled with the samples, or it would no longer equal the first pixel and
    // nothing there would be transparent.
    if (t.key)
        for (png_uint_16 *k : {&sixteen.key->gray, &sixteen.key->red, &sixteen.key->green, &sixteen.key->blue})
            *k = static_cast<png_uint_16>(*k * 257);
    const GreyImage a = Read(imagetest::PngBytes(eight)), b = Read(imagetest::PngBytes(sixteen));
    EXPECT_EQ(a.pixels, b.pixels);
    if (t.key) {
        EXPECT_EQ(b.pixels[0], 255); // transparent over white
    }
}

// Keys appear with grey and RGB only, as PNG does not allow a tRNS chunk beside a full alpha
// channel.
const Twin kTwins[] = {
    {"grey", PNG_COLOR_TYPE_GRAY, false, false, false},
    {"grey_linear", PNG_COLOR_TYPE_GRAY, false, true, false},
    {"grey_keyed", PNG_COLOR_TYPE_GRAY, false, false, true},
    {"grey_interlaced", PNG_COLOR_TYPE_GRAY, true, false, false},
    {"grey_alpha", PNG_COLOR_TYPE_GRAY_ALPHA, false, false, false},
    {"grey_alpha_linear_interlaced", PNG_COLOR_TYPE_GRAY_ALPHA, true, true, false},
    {"rgb", PNG_COLOR_TYPE_RGB, false, false, false},
    {"rgb_keyed_interlaced", PNG_COLOR_TYPE_RGB, true, false, true},
    {"rgb_linear", PNG_COLOR_TYPE_RGB, false, true, false},
    {"rgba", PNG_COLOR_TYPE_RGB_ALPHA, false, false, false},
    {"rgba_linear", PNG_COLOR_TYPE_RGB_ALPHA, false, true, false},
};

// The names become part of the test names, so they must be unique and made of letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(EveryColourType, SixteenBits, ::testing::ValuesIn(kTwins),
                         [](const ::testing::TestParamInfo<Twin> &i) { return std::string(i.param.name); });

// Every 16-bit value, as a PNG and as a PGM of maxval 65535: the same grey.
TEST(ImageReader, EverySixteenBitSampleRoundsAsInPgm) {
    // At 256 by 256 the sample v lands at pixels[v], so an index is also the value it tests.
    PngPicture p;
    p.width = 256;
    p.height = 256;
    p.depth = 16;
    std::vector<int> values;
    for (int v = 0; v < 65536; ++v) {
        p.samples.push_back(static_cast<uint16_t>(v));
        values.push_back(v);
    }
    const GreyImage png = Read(imagetest::PngBytes(p)), pgm = Read(imagetest::Pgm(false, 65535, values, 256));
    EXPECT_EQ(png.pixels, pgm.pixels);
    // 5505 / 257 is 21.42, whose nearest step is 21.
    EXPECT_EQ(png.pixels[5505], 21); // 0.084 of white, as the bars
}

// --- PGM ------------------------------------------------------------------------

TEST(ImageReader, PlainAndBinaryPgmAgreeOnEverySample) {
    // Binary PGM goes from one byte a sample to two above 255, so 255 and 256 test both sides of
    // that change.
    for (const int maxval : {1, 2, 7, 100, 254, 255, 256, 1000, 65535}) {
        SCOPED_TRACE(maxval);
        std::vector<int> values;
        for (int v = 0; v <= maxval; ++v)
            values.push_back(v);
        const int width = maxval < 256 ? maxval + 1 : 256;
        // Pgm works out the height by dividing the sample count by the width, so the last row is
        // filled up with zeros. For maxval 256 the 257 values grow to 512, two rows; for maxval
        // below 256 one row already fits exactly.
        values.resize((values.size() + width - 1) / width * width, 0);
        const GreyImage plain = Read(imagetest::Pgm(true, maxval, values, width)),
                        binary = Read(imagetest::Pgm(false, maxval, values, width));
        EXPECT_EQ(plain.pixels, binary.pixels);
        EXPECT_EQ(binary.pixels[0], 0);
        // Padding comes after the values, so sample v is still at pixels[v]. The bound below is
        // multiplied through by maxval to stay in integers: for maxval 7 and v 3 the grey is 109,
        // and 109 * 7 - 255 * 3 is -2, within 4.
        EXPECT_EQ(binary.pixels[maxval], 255);
        // The nearest 8-bit step: never more than half a step off.
        for (int v = 0; v <= maxval; ++v)
            ASSERT_LE(std::abs(binary.pixels[v] * maxval - 255 * v), maxval / 2 + 1) << v;
    }
}

// Each bad sample still fits the bytes that its maxval gives it in binary, so both forms can hold
// it; 255 over 254 and 65535 over 65534 are the tightest such cases. It stands third, after two
// valid samples, and the message must name the same two numbers in both forms.
TEST(ImageReader, PgmSamplesAboveMaxvalAreRefusedInBothForms) {
    const struct {
        int maxval;
        int sample;
    } cases[] = {{1, 2}, {100, 101}, {254, 255}, {1000, 1001}, {1000, 65535}, {65534, 65535}};
    for (const auto &c : cases)
        for (const bool plain : {true, false}) {
            SCOPED_TRACE(std::to_string(c.maxval) + (plain ? " plain" : " binary"));
            EXPECT_EQ(RefusalOf(imagetest::Pgm(plain, c.maxval, {0, c.maxval, c.sample, 0})),
                      "a PGM sample above its maximum value (" + std::to_string(c.sample) + " > " +
                          std::to_string(c.maxval) + ")");
        }
}

// --- hostile PNG files ------------------------------------------------------------

std::string SmallPng(int depth = 8) { return imagetest::PngBytes(Picture(Levels(false), depth, PNG_COLOR_TYPE_GRAY)); }

// The signature, IHDR and a chunk head claiming the most a PNG chunk may hold.
std::string Claiming(const char *type) {
    // The first 33 bytes are the 8 of the signature and the 25 of IHDR: length, type, 13 of data
    // and CRC. With the 8-byte head added the file has 41 bytes and no data behind the claim.
    std::string png = SmallPng().substr(0, 33);
    png += std::string("\x7f\xff\xff\xff", 4) + type;
    return png;
}

// The chunk at offset at with its CRC made good, after its data was changed.
std::string Resealed(std::string png, size_t at) {
    // Here at is the offset of the chunk's length field, which must still be right, as it locates
    // the CRC. The casts to uint8_t stop a negative char from spreading its sign into the upper
    // bits.
    const uint32_t length = uint32_t(uint8_t(png[at])) << 24 | uint32_t(uint8_t(png[at + 1])) << 16 |
                            uint32_t(uint8_t(png[at + 2])) << 8 | uint8_t(png[at + 3]);
    // A PNG CRC covers the type and the data but not the length, hence the start at at + 4 and the
    // 4 added to the count. It is stored high byte first, directly after the data.
    const uLong crc = crc32(0, reinterpret_cast<const Bytef *>(png.data() + at + 4), length + 4);
    for (int i = 0; i < 4; ++i)
        png[at + 8 + length + i] = static_cast<char>(crc >> (24 - 8 * i));
    return png;
}

// IDAT's data garbled but sealed, so that only inflating it fails.
std::string GarbledImageData(int depth) {
    std::string png = SmallPng(depth);
    // The search finds the type, and the chunk begins 4 bytes earlier with its length; the data
    // starts at idat + 8.
    const size_t idat = png.find("IDAT") - 4;
    // These two bytes are the zlib header. The low four bits of the first name the method, which
    // is 8 for deflate; 0x7f makes it 15, so inflating fails at once.
    png[idat + 8] = '\x7f';
    png[idat + 9] = '\x7f';
    return Resealed(png, idat);
}

// Width and height are the first two fields of IHDR's data, at offsets 16 and 20, high byte first.
// IHDR is resealed so that its size is judged instead of its CRC; the image data remains that of
// the 13 by 7 picture.
std::string Sized(uint32_t width, uint32_t height, int depth) {
    std::string png = SmallPng(depth);
    for (int i = 0; i < 4; ++i) {
        png[16 + i] = static_cast<char>(width >> (24 - 8 * i));
        png[20 + i] = static_cast<char>(height >> (24 - 8 * i));
    }
    return Resealed(png, 8);
}

// Each expected text need only occur somewhere in the refusal. Cutting 20 bytes removes IEND (12),
// the CRC of IDAT (4) and the last 4 bytes of its data, so IDAT claims more than is left. Cutting
// at 37 leaves a length with no type. The case of a type's first letter matters: QUIX is critical
// and must be understood, while quIx is ancillary and is refused here for its length.
TEST(ImageReader, HostilePngsAreRefusedWithAMessage) {
    const struct {
        const char *what;
        std::string bytes;
        const char *says;
    } cases[] = {
        {"tEXt of 2 GiB in 41 bytes", Claiming("tEXt"), "its tEXt chunk claims 2147483647 bytes and 0 are left"},
        {"zTXt of 2 GiB", Claiming("zTXt"), "its zTXt chunk claims 2147483647 bytes"},
        {"iTXt of 2 GiB", Claiming("iTXt"), "its iTXt chunk claims 2147483647 bytes"},
        {"sPLT of 2 GiB", Claiming("sPLT"), "its sPLT chunk claims 2147483647 bytes"},
        {"iCCP of 2 GiB", Claiming("iCCP"), "its iCCP chunk claims 2147483647 bytes"},
        {"unknown chunk of 2 GiB", Claiming("quIx"), "its quIx chunk claims 2147483647 bytes"},
        {"unprintable type", Claiming("\x01\x02\x03\x04"), "a chunk claims 2147483647 bytes"},
        {"IDAT cut short", SmallPng().substr(0, SmallPng().size() - 20), "its IDAT chunk claims"},
        {"16-bit IDAT cut short", SmallPng(16).substr(0, SmallPng(16).size() - 20), "its IDAT chunk claims"},
        {"a chunk head cut short", SmallPng().substr(0, 37), "the file ends inside a chunk"},
        {"IHDR's CRC wrong",
         [] {
             std::string png = SmallPng();
             // Offset 29 is the first byte of IHDR's CRC: 8 of signature, 8 of chunk head and 13
             // of data come before it.
             png[29] ^= 1;
             return png;
         }(),
         "not a readable PNG image"},
        {"unknown critical chunk", imagetest::WithChunk(SmallPng(), "QUIX", "data"), "not a readable PNG image"},
        {"garbled image data", GarbledImageData(8), "a damaged PNG image"},
        {"16-bit garbled image data", GarbledImageData(16), "a damaged PNG image"},
        {"too wide", Sized(60001, 1, 8), "at most 60000 on a side"},
        {"16-bit too many pixels", Sized(10000, 5000, 16), "in all are read"},
        {"no pixels", Sized(0, 5, 8), "not a readable PNG image"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const std::string refusal = RefusalOf(c.bytes);
        EXPECT_NE(refusal.find(c.says), std::string::npos) << refusal;
    }
}

// A zlib stream that inflates to size zero bytes.
std::string Bomb(size_t size) {
    // compressBound gives the worst-case length, so the buffer is large enough; compress2 then
    // sets length to the bytes used and the string is cut to that. A run of zeros shrinks about a
    // thousandfold, so 16 MiB becomes a chunk of some 16 KiB.
    const std::vector<Bytef> zeros(size, 0);
    uLongf length = compressBound(static_cast<uLong>(size));
    std::string out(length, '\0');
    compress2(reinterpret_cast<Bytef *>(&out[0]), &length, zeros.data(), static_cast<uLong>(size), 9);
    out.resize(length);
    return out;
}

TEST(ImageReader, AncillaryChunksLeaveThePixelsAlone) {
    const std::string bomb = Bomb(size_t{16} << 20);
    // The chunk holds two 4-byte densities and a unit byte, 1 for the metre. The length 9 is given
    // because the literal contains zero bytes, at which a plain C string would end. 11811 * 0.0254
    // is 299.9994, within the tolerance below.
    const std::string pHYs("\0\0\x2e\x23\0\0\x2e\x23\x01", 9); // 11811 a metre: 300 ppi
    for (const int depth : {8, 16}) {
        SCOPED_TRACE(depth);
        const std::string plain = SmallPng(depth);
        std::string thousand = plain;
        // Each chunk goes in directly behind IHDR, so the thousand stand before the image data in
        // falling order, 999 first.
        for (int i = 0; i < 1000; ++i)
            thousand = imagetest::WithChunk(thousand, "tEXt", std::string("Comment\0", 8) + std::to_string(i));
        // The counts given with the literals keep their zero bytes, which separate or fill the
        // fields. In iTXt the \1 marks the text as compressed, and the zeros after it are the
        // method and two empty strings; the stream follows these.
        const struct {
            const char *what;
            std::string bytes;
        } cases[] = {
            {"tEXt", imagetest::WithChunk(plain, "tEXt", std::string("Title\0a label", 13))},
            {"zTXt of 16 MiB", imagetest::WithChunk(plain, "zTXt", std::string("Comment\0\0", 9) + bomb)},
            {"iTXt of 16 MiB", imagetest::WithChunk(plain, "iTXt", std::string("Comment\0\1\0\0\0", 12) + bomb)},
            {"iCCP of 16 MiB", imagetest::WithChunk(plain, "iCCP", std::string("icc\0\0", 5) + bomb)},
            {"sPLT", imagetest::WithChunk(plain, "sPLT", std::string("s\0\x08\0\0\0\0\0\0", 9))},
            {"bKGD", imagetest::WithChunk(plain, "bKGD", std::string("\0\0", 2))},
            {"unknown", imagetest::WithChunk(plain, "quIx", "whatever")},
            {"a thousand tEXt", thousand},
            {"tEXt after the image", imagetest::WithChunk(plain, "tEXt", std::string("a\0b", 3), true)},
            {"bytes after IEND", plain + "trailing bytes"},
        };
        // The comparison is with the same file without the chunk, at the same depth, so a
        // difference can only come from the addition.
        const GreyImage expected = Read(plain);
        for (const auto &c : cases) {
            SCOPED_TRACE(c.what);
            EXPECT_EQ(Read(c.bytes).pixels, expected.pixels);
        }
        const GreyImage withResolution = Read(imagetest::WithChunk(plain, "pHYs", pHYs));
        // This must stop the test when no resolution was found, because the next line dereferences
        // the optional.
        ASSERT_TRUE(withResolution.ppi.has_value());
        EXPECT_NEAR(*withResolution.ppi, 300.0, 0.01);
    }
}

} // namespace
