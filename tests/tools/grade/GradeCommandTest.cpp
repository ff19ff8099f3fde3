// pdf417-grade as a user runs it: reports, exit statuses, and every kind of
// bad input answered with a message, never a crash.
#include <gtest/gtest.h>

#include <zlib.h>

#include <algorithm>
#include <fstream>
#include <regex>

#include "ImageWriters.h"
#include "lib/grading/GradingSupport.h"

namespace {

using gradetest::ToolRun;

// Runs pdf417-grade as a separate process on images made on the spot, and checks its exit status,
// its text or JSON report and the files it writes. Symbols come from gradetest::Encode, usually
// get a white margin from Pad, and reach the tool through WritePgm or, as PNG, through
// WriteGreyPng into a FileSink. Status 0 is a symbol that passes, 1 an image that cannot be read
// or graded well enough, 2 a command line that is refused. Images must be completely written and
// closed before the tool starts, and the tests remove their temporary files at the end.
ToolRun Grade(const std::string &args) { return gradetest::RunTool(PDF417_GRADE_PATH, args, 60); }

// Lets the image writers, which write to a ByteSink, write to a file. The stream is flushed and
// closed when the sink is destroyed, so a sink belongs in a block or function that ends before the
// file is read.
class FileSink : public ByteSink {
public:
    explicit FileSink(const std::string &path) : f(path, std::ios::binary) {}
    void Write(const void *data, size_t size) override {
        f.write(static_cast<const char *>(data), static_cast<std::streamsize>(size));
    }

private:
    std::ofstream f;
};

// The temporary stream is destroyed at the end of the statement, so the file is complete on
// return.
void WriteBytes(const std::string &path, const std::string &bytes) { std::ofstream(path, std::ios::binary) << bytes; }

// A file that cannot be opened gives an empty string, so a missing output shows up as a failed
// check on its contents.
std::string ReadBytes(const std::string &path) {
    std::ifstream f(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
}

// Writes a binary PGM with one byte a pixel and no padding between rows, so pixels must hold
// exactly width times height bytes for the header to be true.
void WritePgm(const std::string &path, const GreyImage &g) {
    FileSink sink(path);
    const std::string header = "P5\n" + std::to_string(g.width) + " " + std::to_string(g.height) + "\n255\n";
    sink.Write(header.data(), header.size());
    sink.Write(g.pixels.data(), g.pixels.size());
}

// Puts a at the left and b at the right, their tops in line. The canvas starts out white, so the
// area below the shorter one reads as paper.
GreyImage SideBySide(const GreyImage &a, const GreyImage &b) {
    GreyImage g;
    g.width = a.width + b.width;
    g.height = std::max(a.height, b.height);
    // The cast comes before the product, so the multiplication is done in size_t and not in int.
    g.pixels.assign(static_cast<size_t>(g.width) * g.height, 255);
    for (int y = 0; y < a.height; ++y)
        std::copy(a.Row(y), a.Row(y) + a.width, g.Row(y));
    // Each row of b starts a.width pixels in, right after the row of a.
    for (int y = 0; y < b.height; ++y)
        std::copy(b.Row(y), b.Row(y) + b.width, g.Row(y) + a.width);
    return g;
}

// The arguments go through a shell, as the redirection in a later test shows, so a path is quoted
// to stay one word. A path that itself holds a single quote would end the quoting early.
std::string Quoted(const std::string &path) { return "'" + path + "'"; }

// The report up to the margin's table, which follows it.
std::string ReportPart(const std::string &out) { return out.substr(0, out.find("\nprint gain margin")); }

// Without a newline find gives npos, and substr then returns the whole text.
std::string FirstLine(const std::string &out) { return out.substr(0, out.find('\n')); }

TEST(GradeCommand, ReportsJsonAndMapForACleanSymbol) {
    const std::string message = "Label 42: grade me";
    // Three pixels a module, and 10 pixels of white on each side: a little over three modules,
    // more than the two that PDF417 asks for as its quiet zone.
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
    for (const char c : message) {
        char b[3];
        // The cast keeps a byte of 0x80 or more from being sign-extended into more than two
        // digits. The message's "Label" becomes 4c6162656c.
        std::snprintf(b, sizeof b, "%02x", static_cast<unsigned char>(c));
        hex += b;
    }
    EXPECT_NE(json.out.find("\"message_hex\": \"" + hex + "\""), std::string::npos) << json.out;
    EXPECT_NE(json.out.find("\"letter\": \"A\""), std::string::npos);
    const GreyImage drawn = ReadImageFile(map);
    // The PNG map keeps the size of the graded image, margin included, so the two can be laid over
    // each other.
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
    // Each pixel becomes the mean of itself and its right neighbour, plus 30, capped at 255. Two
    // black pixels give 60 / 2 = 30, black beside white gives 315 / 2 = 157, and two white ones
    // give 285, cut to 255. Going left to right, the neighbour is still unchanged when it is read,
    // so working in place does not smear further than one pixel. The last column has no right
    // neighbour and stays as it was.
    for (int y = 0; y < worn.height; ++y)
        for (int x = 0; x + 1 < worn.width; ++x)
            worn.Row(y)[x] = static_cast<uint8_t>((worn.Row(y)[x] + worn.Row(y)[x + 1] + 60) / 2 > 255
                                                      ? 255
                                                      : (worn.Row(y)[x] + worn.Row(y)[x + 1] + 60) / 2);
    WritePgm(image, worn);
    const ToolRun a = Grade("'" + image + "' --min-grade A");
    const ToolRun f = Grade("'" + image + "' --min-grade F");
    // F is the lowest grade, so a symbol that decodes passes it however poor it is.
    EXPECT_EQ(f.status, 0) << f.out;
    // The expected status is taken from the grade in the report itself, so the check holds whether
    // or not the worn symbol still reaches an A. What it ties down is that status and report
    // agree.
    EXPECT_EQ(a.status, a.out.find("overall grade: A") != std::string::npos ? 0 : 1) << a.out;
    std::remove(image.c_str());
}

TEST(GradeCommand, ModelsThePrintAndSweepsItsMargin) {
    const gradetest::Drawn d = gradetest::Encode("Margin of a label", 4, 3);
    const std::string image = gradetest::TempPath("master.pgm"), print = gradetest::TempPath("print.png"),
                      plot = gradetest::TempPath("margin.svg");
    WritePgm(image, gradetest::Pad(d.grey, 10));
    // The two gains may use different units. With modules of 4 pixels, 0.1X is 0.4 dots along the
    // rows, and the plain 1 is one dot across them.
    const ToolRun run = Grade("'" + image + "' --print-gain 0.1X,1 --print-blur 0.5 --print-model '" + print +
                              "' --margin --margin-plot '" + plot + "'");
    EXPECT_EQ(run.status, 0) << run.out;
    EXPECT_NE(run.out.find("along rows (x): keeps C"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("--xshave"), std::string::npos);
    const GreyImage modelled = ReadImageFile(print);
    // The model prints on the whole image: the symbol and 10 pixels of margin on either side.
    EXPECT_EQ(modelled.width, d.grey.width + 20);
    // Paper 85 %, ink 5 %: nothing whiter or blacker than those.
    EXPECT_EQ(*std::max_element(modelled.pixels.begin(), modelled.pixels.end()), 217);
    // Ink of 0.05 is 0.05 * 255 = 12.75, and paper of 0.85 is 216.75, which rounds to the 217
    // above. The lower end is a bound rather than an equality, since blur may lift the darkest
    // pixel.
    EXPECT_GE(*std::min_element(modelled.pixels.begin(), modelled.pixels.end()), 12);
    const std::string svg = ReadBytes(plot);
    // rfind with position 0 can match only at the very start, so this asks whether the file begins
    // with the XML declaration.
    EXPECT_EQ(svg.rfind("<?xml", 0), 0u);
    EXPECT_NE(svg.find("<polyline"), std::string::npos);
    // Ink and paper as asked.
    const ToolRun dim = Grade("'" + image + "' --print-ink 0.2 --print-paper 0.7 --print-model '" + print + "'");
    EXPECT_EQ(dim.status, 0) << dim.out;
    EXPECT_EQ(FirstLine(dim.out), "graded: a simulated print of the image: no gain, no blur, ink 0.200, paper 0.700");
    const GreyImage dimmed = ReadImageFile(print);
    // 0.7 * 255 = 178.5, which rounds up to 179. With neither gain nor blur, both ends are met
    // exactly.
    EXPECT_EQ(*std::max_element(dimmed.pixels.begin(), dimmed.pixels.end()), 179);
    // 0.2 * 255 = 51.
    EXPECT_EQ(*std::min_element(dimmed.pixels.begin(), dimmed.pixels.end()), 51);
    const ToolRun json = Grade("'" + image + "' --json --margin");
    // The four pixels a module are those the symbol was encoded with, measured again from the
    // image.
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

// Makes a PNG whose header claims the given size while its image data is still that of an 8 by 8
// picture. A reader must therefore judge the size from the header, before it makes room for the
// pixels.
std::string PngWithSize(uint32_t width, uint32_t height) {
    const GreyImage tiny{8, 8, std::vector<uint8_t>(64, 255), std::nullopt};
    const std::string path = gradetest::TempPath("tiny.png");
    {
        // The block closes the file before it is read back.
        FileSink sink(path);
        WriteGreyPng(sink, tiny);
    }
    std::string png = ReadBytes(path);
    std::remove(path.c_str());
    // IHDR's width and height, and its CRC made good again.
    for (int i = 0; i < 4; ++i) {
        // PNG stores its numbers with the high byte first: 200000 is 0x00030D40 and becomes the
        // bytes 00 03 0D 40. The width starts at byte 16, after the 8-byte signature and the
        // chunk's length and type, and the height follows at byte 20.
        png[16 + i] = static_cast<char>(width >> (24 - 8 * i));
        png[20 + i] = static_cast<char>(height >> (24 - 8 * i));
    }
    // A chunk's CRC covers its type and its data but not its length: 4 + 13 = 17 bytes from byte
    // 12, with the CRC itself at byte 29. Without a matching CRC the file could be refused for
    // that, and the size would go untested.
    const uLong crc = crc32(0, reinterpret_cast<const Bytef *>(png.data() + 12), 17);
    for (int i = 0; i < 4; ++i)
        png[29 + i] = static_cast<char>(crc >> (24 - 8 * i));
    return png;
}

// Black and white at random, seeded.
GreyImage Noise(int32_t width, int32_t height) {
    GreyImage g{width, height, std::vector<uint8_t>(static_cast<size_t>(width) * height), std::nullopt};
    // A fixed start gives the same picture on every run, so a failure can be repeated.
    uint32_t x = 12345;
    for (uint8_t &p : g.pixels) {
        // The unsigned product wraps modulo 2^32, as this kind of generator needs.
        x = x * 1664525u + 1013904223u;
        // The top bit decides the colour. With an odd factor and an odd increment the lowest bit
        // merely alternates, which would draw regular stripes instead of noise.
        p = (x >> 31) ? 255 : 0;
    }
    return g;
}

TEST(GradeCommand, BadInputGetsAMessageAndStatus) {
    const gradetest::Drawn d = gradetest::Encode("Two of these make two symbols", 3, 2);
    const GreyImage one = gradetest::Pad(d.grey, 10);
    GreyImage cut = one;
    // Keeps the left two thirds, so the right end of the symbol is gone. The pixels are copied
    // again row by row, because rows lie end to end and a smaller width alone would shear the
    // picture.
    cut.width = one.width * 2 / 3;
    cut.pixels.clear();
    for (int y = 0; y < one.height; ++y)
        cut.pixels.insert(cut.pixels.end(), one.Row(y), one.Row(y) + cut.width);
    // Too many rows gone for the error correction to make good.
    GreyImage bottomCut = one;
    // Rows are stored from the top down, so shortening the vector drops just the lower ones and
    // the rest need no copying.
    bottomCut.height = one.height / 2;
    bottomCut.pixels.resize(static_cast<size_t>(bottomCut.width) * bottomCut.height);
    // SideBySide joins only left to right. Both symbols are turned by 1, joined, and the result
    // turned by 3, which completes the full turn: they end upright, one above the other.
    GreyImage stacked = gradetest::Turn(SideBySide(gradetest::Turn(one, 1), gradetest::Turn(one, 1)), 3);
    GreyImage blank = one;
    std::fill(blank.pixels.begin(), blank.pixels.end(), 255);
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
    // A row supplies either the file's bytes or an image. When bytes is empty the image is written
    // as a PGM, so a case for an empty file would not work here.
    struct Case {
        const char *what;
        GreyImage image;
        std::string bytes;
        const char *says;
    };
    // The broken files come first, then readable images without exactly one whole symbol. The
    // short PGM promises 100 * 100 = 10000 pixels and holds three bytes. The PNG height 0x7FFFFFFF
    // is the largest the format allows, and with a width of 1 it tests the row count rather than
    // the width.
    const std::vector<Case> cases = {
        {"text file", {}, "hello, not an image\n", "not a PNG, PBM or PGM image"},
        {"truncated png", {}, clean.substr(0, clean.size() / 2), "PNG"},
        {"png too large", {}, PngWithSize(200000, 200000), "at most"},
        {"png of 2^31 rows", {}, PngWithSize(1, 0x7FFFFFFF), "PNG"},
        {"pgm short", {}, "P5\n100 100\n255\nabc", "ends before its last row"},
        {"pgm huge header", {}, "P5\n99999999 99999999\n255\n", "at most"},
        {"no symbol", blank, "", "no PDF417 symbol found"},
        {"noise", Noise(one.width, one.height), "", "no symbol graded"},
        {"two symbols", SideBySide(one, one), "", "more than one PDF417 symbol"},
        {"cut off", cut, "", "cut off"},
        {"cut off at the bottom", bottomCut, "", "cut off at the image border"},
        {"two symbols stacked", stacked, "", "more than one PDF417 symbol"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The name has no extension, so PNG and PGM files alike must be recognised by their
        // contents.
        const std::string path = gradetest::TempPath("bad");
        if (c.bytes.empty())
            WritePgm(path, c.image);
        else
            WriteBytes(path, c.bytes);
        const ToolRun run = Grade("'" + path + "'");
        EXPECT_EQ(run.status, 1) << run.out;
        EXPECT_NE(run.out.find(c.says), std::string::npos) << run.out;
        // Not even the lowest grade passes a symbol that is not there or does not decode.
        EXPECT_EQ(Grade("'" + path + "' --min-grade F").status, 1);
        std::remove(path.c_str());
    }
    // A missing file gives 1, not 2: the command line is in order, and it is the input that fails.
    EXPECT_EQ(Grade("'" + gradetest::TempPath("missing") + "'").status, 1);
}

TEST(GradeCommand, UsageErrorsExitTwo) {
    // No x.png is made for these. Failing to read an image gives status 1, so the 2 shows that the
    // options are judged first. Values such as 1e-300, inf and nan are valid floating-point text,
    // so it takes a check of the range, not just of the parsing, to refuse them.
    for (const char *args :
         {"", "--min-grade G x.png", "--aperture 0 x.png", "--resolution", "a.png b.png", "--no-such-option x.png",
          "--print-gain 3X x.png", "--print-gain 1,y x.png", "--print-blur -1 x.png", "--print-ink 2 x.png",
          "--print-seed -1 x.png", "--resolution 1e-300 x.png", "--resolution 0 x.png", "--resolution -300 x.png",
          "--resolution inf x.png", "--resolution nan x.png", "--resolution 0.5 x.png", "--resolution 1e6 x.png"}) {
        SCOPED_TRACE(args);
        const ToolRun run = Grade(args);
        EXPECT_EQ(run.status, 2) << run.out;
        EXPECT_NE(run.out.find("usage: pdf417-grade"), std::string::npos) << run.out;
    }
}

// Which image is graded follows from the print's settings alone; the files
// asked for beside the report never change it, and the first line says which.
TEST(GradeCommand, TheSameImageGetsTheSameGradeWhateverFilesAreAsked) {
    const gradetest::Drawn d = gradetest::Encode("Graded as given", 3, 3);
    const std::string image = gradetest::TempPath("given.pgm");
    WritePgm(image, gradetest::Pad(d.grey, 10));
    const std::string map = gradetest::TempPath("m.png"), svgMap = gradetest::TempPath("m.svg"),
                      plot = gradetest::TempPath("p.svg"), model = gradetest::TempPath("pm.png");
    // The empty entry repeats the plain run, so the report is also shown to be the same from one
    // run to the next.
    const std::vector<std::string> outputs = {"",
                                              "--map " + Quoted(map),
                                              "--map " + Quoted(svgMap),
                                              "--margin-plot " + Quoted(plot),
                                              "--print-model " + Quoted(model),
                                              "--margin"};
    struct Print {
        const char *settings;
        const char *firstLine;
    };
    // Modules are 3 pixels wide, so 0.1 X is 0.30 dots. Ink and paper are not given here, and the
    // first line still names the values used for them.
    const Print prints[] = {
        {"", "graded: the image as given"},
        {"--print-gain 0.1X --print-blur 0.5",
         "graded: a simulated print of the image: gain +0.30 dots (+0.10 X) both ways, blur 0.50 dots, ink 0.050, "
         "paper 0.850"},
    };
    for (const Print &p : prints) {
        SCOPED_TRACE(p.settings);
        // The run with no extra output is the reference for the others.
        const ToolRun alone = Grade(Quoted(image) + " " + p.settings);
        EXPECT_EQ(alone.status, 0) << alone.out;
        EXPECT_EQ(FirstLine(alone.out), p.firstLine);
        for (const std::string &o : outputs) {
            SCOPED_TRACE(o);
            const ToolRun run = Grade(Quoted(image) + " " + p.settings + " " + o);
            EXPECT_EQ(run.status, 0) << run.out;
            // The margin's table is cut off before comparing, since it is the one addition to the
            // report that --margin is meant to make.
            EXPECT_EQ(ReportPart(run.out), alone.out);
        }
        // The JSON must name the same source as the text does: with print settings it is the
        // print, without them the image, even though a margin plot is asked for.
        const ToolRun json = Grade(Quoted(image) + " " + p.settings + " --json --margin-plot " + Quoted(plot));
        EXPECT_NE(json.out.find(std::string("\"graded\": {\"source\": \"") + (*p.settings ? "print" : "image")),
                  std::string::npos)
            << json.out;
    }
    for (const std::string &path : {image, map, svgMap, plot, model})
        std::remove(path.c_str());
}

// A value is the worst scan's, a grade the mean of the scans': the table says so.
TEST(GradeCommand, TheTableSaysWhatItsValuesAndGradesAre) {
    const std::string image = gradetest::TempPath("table.pgm");
    WritePgm(image, gradetest::Pad(gradetest::Encode("What the columns mean", 3, 3).grey, 10));
    const ToolRun run = Grade(Quoted(image));
    EXPECT_EQ(run.status, 0) << run.out;
    // The number of scans is left open, as it depends on the symbol and the image. The wording and
    // the first row after the heading are fixed.
    EXPECT_TRUE(std::regex_search(run.out, std::regex("\nscan parameter \\([0-9]+ scans\\) +worst   mean grade\n"
                                                      "symbol contrast ")))
        << run.out;
    EXPECT_NE(run.out.find("symbol parameter               value   grade (the overall grade is the lowest)\n"
                           "start/stop pattern                     A (4.0)   (mean over the scans)"),
              std::string::npos)
        << run.out;
    std::remove(image.c_str());
}

// A print that cannot be read is an F with what could be measured of it.
TEST(GradeCommand, APrintThatDoesNotReadIsReportedInFull) {
    const std::string image = gradetest::TempPath("master.pgm"), json = gradetest::TempPath("report.json");
    WritePgm(image, gradetest::Pad(gradetest::Encode("Printed to death", 3, 3).grey, 10));
    // Three ways to lose the symbol: a gain of twice the narrowest space, a blur of 20 dots over
    // modules of 3, and ink as light as the paper, which leaves no contrast at all.
    for (const char *print : {"--print-gain 2X", "--print-blur 20", "--print-ink 0.5 --print-paper 0.5"}) {
        SCOPED_TRACE(print);
        const ToolRun text = Grade(Quoted(image) + " " + print);
        EXPECT_EQ(text.status, 1) << text.out;
        for (const char *part : {"graded: a simulated print", "symbol: ", "scan parameter (", "symbol contrast",
                                 "codeword yield", "overall grade: F (0.0)", "the print does not decode"})
            EXPECT_NE(text.out.find(part), std::string::npos) << part << " in\n" << text.out;
        // Without a decode there must be no message line, not even one for an empty message.
        EXPECT_EQ(text.out.find("message ("), std::string::npos) << text.out;

        // The shell sends standard output alone to the file, so a note on standard error cannot
        // get mixed into the JSON.
        const ToolRun run = Grade(Quoted(image) + " " + print + " --json --margin > " + Quoted(json));
        EXPECT_EQ(run.status, 1) << run.out;
        const std::string report = ReadBytes(json);
        // json.tool exits with an error unless the whole file is valid JSON. This matters for a
        // failed print, where values that could not be measured must still be written in a form
        // JSON knows.
        EXPECT_EQ(std::system(("python3 -m json.tool " + Quoted(json) + " > /dev/null").c_str()), 0) << report;
        // The message is null rather than an empty string, so a reader can tell that nothing was
        // decoded.
        for (const char *part : {"\"found\": true", "\"decoded\": false", "\"letter\": \"F\"",
                                 "{\"name\": \"symbol contrast\"", "\"message_hex\": null", "\"margin\": {"})
            EXPECT_NE(report.find(part), std::string::npos) << part << " in\n" << report;
    }
    std::remove(image.c_str());
    std::remove(json.c_str());
}

// Each file is what its name says, or refused before the image is even read.
TEST(GradeCommand, FilesAreWhatTheirNamesSay) {
    // The image does not exist, and reading it would end in status 1. Status 2 below therefore
    // proves that the output names are checked first.
    const std::string missing = Quoted(gradetest::TempPath("no-such-image.png"));
    struct Refused {
        const char *args;
        const char *says;
    };
    const Refused refused[] = {
        {"--map x.pbm", "the grade map is written as PNG or SVG: end the name in .png or .svg"},
        {"--map x", "the grade map is written as PNG or SVG"},
        {"--map -", "the grade map is written as PNG or SVG"},
        {"--margin-plot x.png", "the margin plot is written as SVG: end the name in .svg"},
        {"--print-model x.svg", "the simulated print is written as PNG: end the name in .png"},
        {"--print-model x.pgm", "the simulated print is written as PNG"},
    };
    for (const Refused &r : refused) {
        SCOPED_TRACE(r.args);
        const ToolRun run = Grade(missing + " " + r.args);
        EXPECT_EQ(run.status, 2) << run.out;
        EXPECT_NE(run.out.find(r.says), std::string::npos) << run.out;
    }

    const gradetest::Drawn d = gradetest::Encode("Maps by name", 3, 3);
    // The capitals in map.SVG check that the case of an extension does not matter.
    const std::string image = gradetest::TempPath("named.pgm"), svg = gradetest::TempPath("map.SVG"),
                      png = gradetest::TempPath("map.png"), plot = gradetest::TempPath("plot.svg");
    WritePgm(image, gradetest::Pad(d.grey, 10));
    const ToolRun run = Grade(Quoted(image) + " --resolution 300 --map " + Quoted(svg) + " --margin-plot " +
                              Quoted(plot) + " --json");
    EXPECT_EQ(run.status, 0) << run.out;
    const std::string map = ReadBytes(svg);
    EXPECT_EQ(map.rfind("<?xml", 0), 0u);
    EXPECT_NE(map.find("<svg xmlns=\"http://www.w3.org/2000/svg\""), std::string::npos);
    EXPECT_NE(map.find("<image width=\"" + std::to_string(d.grey.width + 20) + "\""), std::string::npos);
    // The picture is embedded as a data URI, so the SVG can be moved without a second file beside
    // it.
    EXPECT_NE(map.find("href=\"data:image/png;base64,iVBORw0KGgo"), std::string::npos);
    // A cell for every codeword position.
    size_t cells = 0;
    // Searching on from one past the last match finds the next one, and npos ends the loop.
    for (size_t at = map.find("<polygon"); at != std::string::npos; at = map.find("<polygon", at + 1))
        ++cells;
    size_t codewords = 0;
    for (size_t at = run.out.find("\"column\": "); at != std::string::npos; at = run.out.find("\"column\": ", at + 1))
        ++codewords;
    // Without this, a map with no cells and a report with no codewords would agree at zero.
    EXPECT_GT(cells, 0u);
    EXPECT_EQ(cells, codewords);
    EXPECT_EQ(ReadBytes(plot).rfind("<?xml", 0), 0u);
    EXPECT_EQ(Grade(Quoted(image) + " --map " + Quoted(png)).status, 0);
    EXPECT_EQ(ReadBytes(png).rfind("\x89PNG", 0), 0u);
    for (const std::string &path : {image, svg, png, plot})
        std::remove(path.c_str());
}

TEST(GradeCommand, SaysItsVersionAndUsage) {
    const ToolRun version = Grade("--version");
    EXPECT_EQ(version.status, 0);
    // regex_match must cover the whole output, so anything printed beside the version line fails.
    EXPECT_TRUE(std::regex_match(version.out, std::regex("pdf417-grade [0-9]+\\.[0-9]+\\.[0-9]+\n"))) << version.out;
    const ToolRun help = Grade("--help");
    EXPECT_EQ(help.status, 0);
    // The leading newline asks for the usage line to begin a line of its own, after some other
    // text.
    EXPECT_NE(help.out.find("\nUsage: pdf417-grade IMAGE [options]\n"), std::string::npos) << help.out;
}

// The margin's 41 prints take a while on a large image: a terminal is told.
TEST(GradeCommand, TheMarginShowsItsProgressOnATerminal) {
    // Tries script(1) with a command that succeeds. If the tool is absent or does not know these
    // options the status is not 0, and the test is skipped instead of failing.
    if (std::system("script -qec true /dev/null > /dev/null 2>&1") != 0)
        GTEST_SKIP() << "needs script(1) for a terminal";
    // 50 times 16 is a message of 800 characters.
    std::string message;
    for (int i = 0; i < 50; ++i)
        message += "0123456789abcdef";
    const std::string image = gradetest::TempPath("large.pgm");
    // Large enough for the 41 prints to take well over the half second before the line is drawn.
    WritePgm(image, gradetest::Pad(gradetest::Encode(message, 12, 5).grey, 10));
    // On one core, so that the prints take long enough for the line to be drawn.
    const std::string oneCore = std::system("taskset -c 0 true > /dev/null 2>&1") == 0 ? "taskset -c 0 " : "";
    const std::string command = oneCore + testsupport::EmulatorPrefix() + "'" + PDF417_GRADE_PATH + "' " +
                                Quoted(image) + " --margin-table";
    // script(1) is this machine's; the grader inside it runs under the emulator of a cross build.
    const ToolRun run = gradetest::RunCommand("/usr/bin/script -qec " + Quoted(command) + " /dev/null", 120);
    EXPECT_EQ(run.status, 0) << run.out;
    // The counts and the time left depend on the machine, so just the form of the line is checked.
    // It is searched for, as the report goes to the same terminal.
    EXPECT_TRUE(
        std::regex_search(run.out, std::regex("margin: [0-9]+ of [0-9]+ prints graded, about [0-9]+ (s|min) left")))
        << run.out;
    std::remove(image.c_str());
}

// A PNG's own resolution is taken only where --resolution could have given it.
TEST(GradeCommand, AnAbsurdResolutionOfThePngIsNoneAtAll) {
    struct Row {
        const char *what;
        double pixelsPerMetre;
        const char *moduleWidth; // as the report gives it
        bool noted;
    };
    // At 300 dots an inch, 3 dots are 0.01 inch, which is 0.254 mm or 10 mils. The other two rows
    // lie far beyond either end of the plausible range, and their module width can be given in
    // dots alone.
    const Row rows[] = {
        {"300 dpi", 11811, "0.254 mm, 10.0 mils, 3.00 dots", false},
        {"one pixel a metre", 1, "3.00 dots (resolution unknown: give --resolution)", true},
        {"four billion pixels a metre", 4e9, "3.00 dots (resolution unknown: give --resolution)", true},
    };
    GreyImage g = gradetest::Pad(gradetest::Encode("Resolution of its own", 3, 3).grey, 10);
    const std::string image = gradetest::TempPath("phys.png");
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        // An inch is 0.0254 m: 11811 pixels a metre are 299.9994 ppi, one is 0.0254 ppi, and four
        // billion are 101600000 ppi.
        g.ppi = row.pixelsPerMetre * 0.0254;
        {
            FileSink sink(image);
            WriteGreyPng(sink, g);
        }
        // The reader passes even an absurd resolution on, so it is the grader that has to set it
        // aside. Without this check the rows could pass merely because the file held no
        // resolution.
        ASSERT_EQ(ReadImageFile(image).ppi.has_value(), true);
        const ToolRun run = Grade(Quoted(image));
        EXPECT_EQ(run.status, 0) << run.out;
        EXPECT_NE(run.out.find(std::string("module width X           ") + row.moduleWidth), std::string::npos)
            << run.out;
        EXPECT_EQ(run.out.find("note: the image's own resolution") != std::string::npos, row.noted) << run.out;
        const ToolRun given = Grade(Quoted(image) + " --resolution 300");
        EXPECT_NE(given.out.find("0.254 mm, 10.0 mils"), std::string::npos) << given.out;
        // A resolution given by the user replaces the file's own, so there is nothing left to note
        // about it, however odd it is.
        EXPECT_EQ(given.out.find("note:"), std::string::npos) << given.out;
    }
    std::remove(image.c_str());
}

} // namespace
