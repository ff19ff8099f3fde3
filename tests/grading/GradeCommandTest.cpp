// pdf417-grade as a user runs it: reports, exit statuses, and every kind of
// bad input answered with a message, never a crash.
#include <gtest/gtest.h>

#include <zlib.h>

#include <algorithm>
#include <fstream>

#include "GradingSupport.h"
#include "ImageWriters.h"

namespace {

using gradetest::ToolRun;

// A run that hangs is cut off after 60 seconds and then fails the status check.
ToolRun Grade(const std::string &args) { return gradetest::RunTool(PDF417_GRADE_PATH, args, 60); }

// Gives the image writers a file to write to. The stream closes with the object, so a reader must
// wait until the sink has gone out of scope or it may find the file incomplete.
class FileSink : public ByteSink {
public:
    explicit FileSink(const std::string &path) : f(path, std::ios::binary) {}
    void Write(const void *data, size_t size) override {
        f.write(static_cast<const char *>(data), static_cast<std::streamsize>(size));
    }

private:
    std::ofstream f;
};

// The temporary stream closes at the end of the statement, so the file is complete on return.
void WriteBytes(const std::string &path, const std::string &bytes) { std::ofstream(path, std::ios::binary) << bytes; }

std::string ReadBytes(const std::string &path) {
    std::ifstream f(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
}

// Writes binary PGM: a text header, then one byte a pixel. The maximum of 255 is what makes a
// sample one byte, and the pixels go out in one piece because rows are stored without padding.
void WritePgm(const std::string &path, const GreyImage &g) {
    FileSink sink(path);
    const std::string header = "P5\n" + std::to_string(g.width) + " " + std::to_string(g.height) + "\n255\n";
    sink.Write(header.data(), header.size());
    sink.Write(g.pixels.data(), g.pixels.size());
}

GreyImage SideBySide(const GreyImage &a, const GreyImage &b) {
    GreyImage g;
    g.width = a.width + b.width;
    g.height = std::max(a.height, b.height);
    // Starts all white, so the shorter image gets white below it.
    g.pixels.assign(static_cast<size_t>(g.width) * g.height, 255);
    for (int y = 0; y < a.height; ++y)
        std::copy(a.Row(y), a.Row(y) + a.width, g.Row(y));
    for (int y = 0; y < b.height; ++y)
        std::copy(b.Row(y), b.Row(y) + b.width, g.Row(y) + a.width);
    return g;
}

TEST(GradeCommand, ReportsJsonAndMapForACleanSymbol) {
    const std::string message = "Label 42: grade me";
    // The margin of 10 pixels also enters the size that the map must match further down.
    const GreyImage g = gradetest::Pad(gradetest::Encode(message, 3, 3).grey, 10);
    const std::string image = gradetest::TempPath("clean.pgm"), map = gradetest::TempPath("map.png");
    WritePgm(image, g);
    const ToolRun text = Grade("'" + image + "' --resolution 300");
    EXPECT_EQ(text.status, 0) << text.out;
    EXPECT_NE(text.out.find("overall grade: A (4.0)"), std::string::npos) << text.out;
    EXPECT_NE(text.out.find(message), std::string::npos);
    const ToolRun json = Grade("'" + image + "' --json --map '" + map + "'");
    EXPECT_EQ(json.status, 0) << json.out;
    std::string hex;
    // Spells the message as the JSON report does, two lower-case digits a byte: "La" becomes 4c61.
    // The cast keeps a byte above 7f from being sign-extended into eight digits.
    for (const char c : message) {
        char b[3];
        std::snprintf(b, sizeof b, "%02x", static_cast<unsigned char>(c));
        hex += b;
    }
    EXPECT_NE(json.out.find("\"message_hex\": \"" + hex + "\""), std::string::npos) << json.out;
    EXPECT_NE(json.out.find("\"letter\": \"A\""), std::string::npos);
    const GreyImage drawn = ReadImageFile(map);
    // The map is drawn pixel for pixel over the input, margin included.
    EXPECT_EQ(drawn.width, g.width);
    EXPECT_EQ(drawn.height, g.height);
    std::remove(image.c_str());
    std::remove(map.c_str());
}

TEST(GradeCommand, MinimumGradeSetsTheExitStatus) {
    // Blurred and spread: still decodes, below A.
    const gradetest::Drawn d = gradetest::Encode("Exit status follows --min-grade", 3, 3);
    const std::string image = gradetest::TempPath("worn.pgm");
    GreyImage worn = gradetest::Pad(d.grey, 10);
    // Averages each pixel with its right neighbour and lightens the result by 30. Black stays dark
    // at 30, a black-to-white edge becomes 157, and white reaches 285 and is held at 255. Working
    // left to right in place is sound because the neighbour has not been changed yet. The last
    // column has no neighbour and keeps its value.
    for (int y = 0; y < worn.height; ++y)
        for (int x = 0; x + 1 < worn.width; ++x)
            worn.Row(y)[x] = static_cast<uint8_t>((worn.Row(y)[x] + worn.Row(y)[x + 1] + 60) / 2 > 255
                                                      ? 255
                                                      : (worn.Row(y)[x] + worn.Row(y)[x + 1] + 60) / 2);
    WritePgm(image, worn);
    const ToolRun a = Grade("'" + image + "' --min-grade A");
    const ToolRun f = Grade("'" + image + "' --min-grade F");
    // F is the lowest grade, so asking for it must succeed for this readable symbol.
    EXPECT_EQ(f.status, 0) << f.out;
    // Ties the status to the grade in the same report instead of fixing the grade: 0 if it printed
    // A, otherwise 1.
    EXPECT_EQ(a.status, a.out.find("overall grade: A") != std::string::npos ? 0 : 1) << a.out;
    std::remove(image.c_str());
}

TEST(GradeCommand, ModelsThePrintAndSweepsItsMargin) {
    const gradetest::Drawn d = gradetest::Encode("Margin of a label", 4, 3);
    const std::string image = gradetest::TempPath("master.pgm"), print = gradetest::TempPath("print.png"),
                      plot = gradetest::TempPath("margin.svg");
    WritePgm(image, gradetest::Pad(d.grey, 10));
    // The two gains are written differently on purpose of coverage: one in X, which at 4 px
    // modules is 0.4 px, and one as a plain number.
    const ToolRun run = Grade("'" + image + "' --print-gain 0.1X,1 --print-blur 0.5 --print-model '" + print +
                              "' --margin --margin-plot '" + plot + "'");
    EXPECT_EQ(run.status, 0) << run.out;
    EXPECT_NE(run.out.find("along rows (x): keeps C"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("--xshave"), std::string::npos);
    const GreyImage modelled = ReadImageFile(print);
    // The 20 is the padding of 10 on both sides; the model keeps the image size.
    EXPECT_EQ(modelled.width, d.grey.width + 20);
    // Paper 85 %, ink 5 %: nothing whiter or blacker than those.
    EXPECT_EQ(*std::max_element(modelled.pixels.begin(), modelled.pixels.end()), 217);
    // Ink at 5 % is 12.75, so 12 is a lower bound that holds whether the value is rounded or cut,
    // and for bars that blur has lightened.
    EXPECT_GE(*std::min_element(modelled.pixels.begin(), modelled.pixels.end()), 12);
    const std::string svg = ReadBytes(plot);
    // Searching backwards from position 0 can match at the very start alone, so this checks the
    // prefix.
    EXPECT_EQ(svg.rfind("<?xml", 0), 0u);
    EXPECT_NE(svg.find("<polyline"), std::string::npos);
    // Ink and paper as asked.
    const ToolRun dim = Grade("'" + image + "' --print-ink 0.2 --print-paper 0.7 --print-model '" + print + "'");
    EXPECT_EQ(dim.status, 0) << dim.out;
    const GreyImage dimmed = ReadImageFile(print);
    // 0.7 of 255 is 178.5, expected rounded up to 179; 0.2 of 255 is exactly 51.
    EXPECT_EQ(*std::max_element(dimmed.pixels.begin(), dimmed.pixels.end()), 179);
    EXPECT_EQ(*std::min_element(dimmed.pixels.begin(), dimmed.pixels.end()), 51);
    const ToolRun json = Grade("'" + image + "' --json --margin");
    EXPECT_NE(json.out.find("\"margin\": {\"module_px\": 4.0000"), std::string::npos) << json.out;
    for (const std::string &p : {image, print, plot})
        std::remove(p.c_str());
}

struct BadInput {
    const char *what;
    std::string bytes; // the file; empty for one made by the test body
    int status;
    const char *says;
};

// Makes a PNG whose header claims any size while its pixel data stays that of an 8 by 8 image, so
// huge sizes can be tried without huge files.
std::string PngWithSize(uint32_t width, uint32_t height) {
    const GreyImage tiny{8, 8, std::vector<uint8_t>(64, 255), std::nullopt};
    const std::string path = gradetest::TempPath("tiny.png");
    {
        // The inner scope closes the file before it is read back.
        FileSink sink(path);
        WriteGreyPng(sink, tiny);
    }
    std::string png = ReadBytes(path);
    std::remove(path.c_str());
    // IHDR's width and height, and its CRC made good again.
    for (int i = 0; i < 4; ++i) {
        // PNG stores numbers with the high byte first. The width sits at byte 16, after the 8-byte
        // signature and the chunk's length and type, and the height follows at 20. 200000 is
        // stored as 00 03 0d 40.
        png[16 + i] = static_cast<char>(width >> (24 - 8 * i));
        png[20 + i] = static_cast<char>(height >> (24 - 8 * i));
    }
    // The checksum covers the chunk's 4-byte type and 13 bytes of data, 17 from byte 12 on, and is
    // stored right after them at 29. Left stale, it would get the file refused for its checksum
    // before its size was judged.
    const uLong crc = crc32(0, reinterpret_cast<const Bytef *>(png.data() + 12), 17);
    for (int i = 0; i < 4; ++i)
        png[29 + i] = static_cast<char>(crc >> (24 - 8 * i));
    return png;
}

TEST(GradeCommand, BadInputGetsAMessageAndStatus) {
    const gradetest::Drawn d = gradetest::Encode("Two of these make two symbols", 3, 2);
    const GreyImage one = gradetest::Pad(d.grey, 10);
    GreyImage cut = one;
    // Keeps the left two thirds. Rows are packed by width, so a narrower image must be repacked
    // row by row, reading from the untouched original.
    cut.width = one.width * 2 / 3;
    cut.pixels.clear();
    for (int y = 0; y < one.height; ++y)
        cut.pixels.insert(cut.pixels.end(), one.Row(y), one.Row(y) + cut.width);
    // Too many rows gone for the error correction to make good.
    GreyImage bottomCut = one;
    // Dropping rows at the bottom needs no repacking: the pixels kept are already the first ones.
    bottomCut.height = one.height / 2;
    bottomCut.pixels.resize(static_cast<size_t>(bottomCut.width) * bottomCut.height);
    // Stacks with the side-by-side helper: one quarter turn before and three after make a full
    // circle, so both symbols end upright, one above the other.
    GreyImage stacked = gradetest::Turn(SideBySide(gradetest::Turn(one, 1), gradetest::Turn(one, 1)), 3);
    GreyImage blank = one;
    std::fill(blank.pixels.begin(), blank.pixels.end(), 255);
    // The intact PNG of the single symbol, of which half is kept for the truncated case.
    std::string clean;
    {
        const std::string p = gradetest::TempPath("one.png");
        {
            FileSink sink(p);
            WriteGreyPng(sink, one);
        }
        clean = ReadBytes(p);
        std::remove(p.c_str());
    }
    // Holds either an image, written as PGM, or the raw bytes of a file. If bytes is not empty it
    // wins and the image is ignored.
    struct Case {
        const char *what;
        GreyImage image;
        std::string bytes;
        const char *says;
    };
    // The short PGM promises 10000 pixels and delivers 3 bytes. The oversized ones claim products
    // far beyond 32 bits, such as 200000 by 200000, or 40 thousand million pixels.
    const std::vector<Case> cases = {
        {"text file", {}, "hello, not an image\n", "not a PNG, PBM or PGM image"},
        {"truncated png", {}, clean.substr(0, clean.size() / 2), "PNG"},
        {"png too large", {}, PngWithSize(200000, 200000), "at most"},
        {"png of 2^31 rows", {}, PngWithSize(1, 0x7FFFFFFF), "PNG"},
        {"pgm short", {}, "P5\n100 100\n255\nabc", "ends before its last row"},
        {"pgm huge header", {}, "P5\n99999999 99999999\n255\n", "at most"},
        {"no symbol", blank, "", "no PDF417 symbol found"},
        {"two symbols", SideBySide(one, one), "", "more than one PDF417 symbol"},
        {"cut off", cut, "", "cut off"},
        {"cut off at the bottom", bottomCut, "", "cut off at the image border"},
        {"two symbols stacked", stacked, "", "more than one PDF417 symbol"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The name has no extension, so the format has to be recognised from the contents.
        const std::string path = gradetest::TempPath("bad");
        if (c.bytes.empty())
            WritePgm(path, c.image);
        else
            WriteBytes(path, c.bytes);
        const ToolRun run = Grade("'" + path + "'");
        // Exactly 1, not merely non-zero: a crash or a timeout gives another status and fails
        // here.
        EXPECT_EQ(run.status, 1) << run.out;
        EXPECT_NE(run.out.find(c.says), std::string::npos) << run.out;
        std::remove(path.c_str());
    }
    // This file is not created, so the run covers an input that can't be opened.
    EXPECT_EQ(Grade("'" + gradetest::TempPath("missing") + "'").status, 1);
}

TEST(GradeCommand, UsageErrorsExitTwo) {
    // The image name need not exist: status 2 instead of 1 shows that the arguments are refused
    // before the image counts. The empty string stands for a call without arguments.
    for (const char *args : {"", "--min-grade G x.png", "--aperture 0 x.png", "--resolution", "a.png b.png",
                             "--no-such-option x.png", "--print-gain 3X x.png", "--print-gain 1,y x.png",
                             "--print-blur -1 x.png", "--print-ink 2 x.png", "--print-seed -1 x.png"}) {
        SCOPED_TRACE(args);
        const ToolRun run = Grade(args);
        EXPECT_EQ(run.status, 2) << run.out;
        EXPECT_NE(run.out.find("usage: pdf417-grade"), std::string::npos) << run.out;
    }
}

} // namespace
