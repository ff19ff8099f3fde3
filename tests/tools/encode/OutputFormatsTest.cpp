// Every output of pdf417-encode read back by readers of our own and decoded
// to exactly the message bytes.

#include <gtest/gtest.h>

#include "ToolSupport.h"

namespace {

using namespace tooltest;

// Text, digits, a line end and every byte value: all compaction modes.
std::string MixedMessage() {
    // This line gives 35 bytes and the loop adds 256, so the message is 291 bytes long. It
    // contains a zero byte, which a command-line argument cannot carry, so Encode passes it
    // through a file.
    std::string m = "PDF417 round trip 0123456789012345\n";
    // The counter is an int because an unsigned char would wrap from 255 to 0 and never reach the
    // end condition.
    for (int b = 0; b < 256; ++b)
        m += static_cast<char>(b);
    return m;
}

// The exit code is left for the tests to check before they read path, since a failed run may have
// written no file.
struct Written {
    std::string path;
    RunResult run;
};

// The caller owns dir and must keep it alive for as long as it reads the returned path. The
// extension of file selects the output format, and extra follows the input and output flags.
Written Encode(const TempDir &dir, const std::string &file, std::vector<std::string> extra = {}) {
    WriteFile(dir / "message.bin", MixedMessage());
    std::vector<std::string> args = {"-i", dir / "message.bin", "-o", dir / file};
    args.insert(args.end(), extra.begin(), extra.end());
    return {dir / file, RunTool(args)};
}

TEST(OutputFormats, PngIsOneBitGrayWithItsResolutionAndDecodes) {
    struct Row {
        const char *resolution;
        uint32_t pixelsPerMetre;
    };
    // A metre is 1/0.0254 inches, so 300 pixels an inch are 11811.02 a metre and 600 are 23622.05.
    // 72 gives 2834.65, which must be rounded up to 2835 and not cut to 2834. A module of 0.02
    // inch is still 1.44 pixels at 72.
    for (const Row &row : {Row{"300", 11811}, Row{"600", 23622}, Row{"72", 2835}}) {
        SCOPED_TRACE(row.resolution);
        const TempDir dir;
        const Written w = Encode(dir, "symbol.png", {"--resolution", row.resolution, "--module-width", "0.02"});
        ASSERT_EQ(w.run.exitCode, 0) << w.run.err;
        const Png png = ParsePng(ReadFile(w.path));
        EXPECT_EQ(png.bitDepth, 1);
        EXPECT_EQ(png.colorType, 0); // grayscale
        EXPECT_EQ(png.pixelsPerMetre, row.pixelsPerMetre);
        const Decoded d = Decode(png.bitmap);
        ASSERT_TRUE(d.found);
        EXPECT_EQ(d.bytes, MixedMessage());
    }
}

TEST(OutputFormats, PbmHasBlackBarsAndDecodes) {
    const TempDir dir;
    const Written w = Encode(dir, "symbol.pbm");
    ASSERT_EQ(w.run.exitCode, 0) << w.run.err;
    // The file is parsed once and then checked twice over: as pixels, and as the packed bytes of
    // its body.
    const Pbm pbm = ParsePbm(ReadFile(w.path));
    // The quiet zone is white (0 in PBM) and the start pattern's first bar black.
    EXPECT_EQ(pbm.bitmap.At(0, 0), 0);
    EXPECT_EQ(pbm.bitmap.At(8, 8), 1);
    // Padding bits at the end of a row are 0.
    EXPECT_EQ(PackPbm(pbm.bitmap), pbm.body);
    // Decoding comes last, so a wrong polarity or wrong padding has already been reported under
    // its own check.
    const Decoded d = Decode(pbm.bitmap);
    ASSERT_TRUE(d.found);
    EXPECT_EQ(d.bytes, MixedMessage());
}

TEST(OutputFormats, PngAndPbmHoldTheSamePixels) {
    // 4, 3 and 2 pixels: rows of any length; a 2-pixel module has no pixel to shave off a side.
    const std::pair<const char *, const char *> rows[] = {
        {"0.01333333", "--xshave"}, {"0.01", "--xshave"}, {"0.00667", "--yshave"}};
    for (const auto &[width, shave] : rows) {
        SCOPED_TRACE(width);
        const TempDir dir;
        // At the default 300 pixels an inch the widths give 4, 3 and 2.001 pixels. A shave of 1 a
        // side leaves bars of 2 and 1 pixels in the first two cases, and would leave nothing of
        // the third, which shaves the rows instead.
        const Written png = Encode(dir, "s.png", {"--module-width", width, shave, "1"});
        const Written pbm = Encode(dir, "s.pbm", {"--module-width", width, shave, "1"});
        ASSERT_EQ(png.run.exitCode, 0) << png.run.err;
        ASSERT_EQ(pbm.run.exitCode, 0) << pbm.run.err;
        // The parsed bitmaps are compared, not the files, so the formats' different headers and
        // packing play no part.
        EXPECT_TRUE(ParsePng(ReadFile(png.path)).bitmap == ParsePbm(ReadFile(pbm.path)).bitmap);
    }
}

TEST(OutputFormats, SvgRasterisesToThePbmPixelsAtItsPhysicalSize) {
    struct Row {
        std::vector<std::string> flags;
        double ppi;
        const char *exactWidth; // when the size is the one asked for
        const char *exactHeight;
    };
    // The second case works out to 3-pixel modules and 12-pixel rows at 600 pixels an inch, with 8
    // pixels of each row left after the y-shave. The third asks for 900 by 450 pixels, and there
    // the written size must be the very text that was asked for.
    const Row rows[] = {
        {{}, 300, nullptr, nullptr},
        {{"--resolution", "600", "--module-width", "0.005", "--row-height", "0.02", "--yshave", "2"},
         600,
         nullptr,
         nullptr},
        {{"--width", "3", "--height", "1.5"}, 300, "3in", "1.5in"},
    };
    // "<inches>in", within the rounding of the written digits.
    auto inches = [](const std::string &length) {
        EXPECT_EQ(length.substr(length.size() - 2), "in");
        return std::stod(length.substr(0, length.size() - 2));
    };
    for (const Row &row : rows) {
        const TempDir dir;
        const Written svgRun = Encode(dir, "s.svg", row.flags);
        const Written pbmRun = Encode(dir, "s.pbm", row.flags);
        ASSERT_EQ(svgRun.run.exitCode, 0) << svgRun.run.err;
        ASSERT_EQ(pbmRun.run.exitCode, 0) << pbmRun.run.err;
        const Svg svg = ParseSvg(ReadFile(svgRun.path));
        const Pbm pbm = ParsePbm(ReadFile(pbmRun.path));
        // The tolerance is far below one pixel, which is 0.0033 inch at 300 and 0.0017 at 600, so
        // a size that is off by a single pixel fails.
        EXPECT_NEAR(inches(svg.width), pbm.bitmap.width / row.ppi, 1e-5);
        EXPECT_NEAR(inches(svg.height), pbm.bitmap.height / row.ppi, 1e-5);
        if (row.exactWidth != nullptr) {
            EXPECT_EQ(svg.width, row.exactWidth);
            EXPECT_EQ(svg.height, row.exactHeight);
        }
        EXPECT_EQ(PackPbm(svg.bitmap), pbm.body);
        // The rect checks below stop here if the pixels differ, because the shape of the bars says
        // little about a wrong image.
        ASSERT_TRUE(svg.bitmap == pbm.bitmap);

        // Runs are maximal: no rect ends where another of its band begins.
        std::map<std::pair<int, int>, std::vector<SvgRect>> bands; // (y, height) -> rects
        // The map is ordered by y first, so the later walk over it goes from the top of the image
        // to the bottom.
        for (const SvgRect &r : svg.bars)
            bands[{r.y, r.height}].push_back(r);
        for (auto &[key, rects] : bands) {
            // The check of neighbours needs the rects from left to right.
            std::sort(rects.begin(), rects.end());
            // The comparison is strict: a rect at x 0 of width 4 followed by one at x 4 gives 4 <
            // 4 and fails, because the two should have been a single rect.
            for (size_t i = 1; i < rects.size(); ++i)
                EXPECT_LT(rects[i - 1].x + rects[i - 1].width, rects[i].x) << "band at y " << key.first;
        }
        // Identical rows are merged: a band never continues into an equal one.
        const std::pair<int, int> *previous = nullptr;
        for (const auto &[key, rects] : bands) {
            // Bands that touch are the ones that could have been merged, such as y 8 with height
            // 12 followed by y 20. A white gap, as a y-shave leaves, keeps equal bands apart.
            if (previous != nullptr && previous->first + previous->second == key.first) {
                std::vector<std::pair<int, int>> a, b;
                // Only x and width are compared, as y always differs between two bands.
                for (const SvgRect &r : bands[*previous])
                    a.push_back({r.x, r.width});
                for (const SvgRect &r : rects)
                    b.push_back({r.x, r.width});
                EXPECT_NE(a, b) << "rows " << previous->first << " and " << key.first << " not merged";
            }
            previous = &key;
        }
        // A symbol of 8-pixel rows cannot need a rect per pixel row.
        EXPECT_LT(svg.bars.size(), static_cast<size_t>(svg.viewHeight) * 10);
        const Decoded d = Decode(svg.bitmap);
        ASSERT_TRUE(d.found);
        EXPECT_EQ(d.bytes, MixedMessage());
    }
}

TEST(OutputFormats, VerifyReadsTheWrittenFileBack) {
    for (const char *file : {"v.png", "v.pbm", "v.svg"}) {
        SCOPED_TRACE(file);
        const TempDir dir;
        // With -v the tool reports the outcome of the check, so the test can tell a verification
        // that ran from one that was passed over with exit code 0.
        const Written w = Encode(dir, file, {"--verify", "--reader-init", "-v"});
        EXPECT_EQ(w.run.exitCode, 0) << w.run.err;
        EXPECT_NE(w.run.err.find("verified"), std::string::npos) << w.run.err;
    }
}

TEST(Verify, ChecksAShavedSymbolAsItPrints) {
    struct Row {
        std::vector<std::string> args;
        int exitCode;
        std::vector<std::string> fragments;
    };
    // The first two cases share one image and differ in how it is read: --verify undoes the shave
    // first, --verify=raw reads the pixels as drawn. In the last case a 0.02 inch module is 6
    // pixels, so a shave of 1 leaves 4-pixel bars between 8-pixel spaces, which still read raw.
    // The negative shave makes the bars wider instead.
    const Row rows[] = {
        // The README's example: 2-pixel bars between 6-pixel spaces on screen.
        {{"--xshave", "1", "--verify"},
         0,
         {"note: an x-shave of 1 pixel a side", "verified", "spread back by the shave"}},
        {{"--xshave", "1", "--verify=raw"}, 1, {"verify failed", "no readable PDF417 symbol"}},
        {{"--xshave", "1", "--yshave", "2", "--verify"}, 0, {"verified"}},
        {{"--xshave", "-1", "--module-width", "0.02", "--verify"}, 0, {"verified"}},
        {{"--module-width", "0.02", "--xshave", "1", "--verify=raw"}, 0, {"verified"}},
    };
    for (const Row &row : rows) {
        // args[1] is the shave value, so a row needs at least two arguments.
        SCOPED_TRACE(row.args[1] + " " + row.args.back());
        const TempDir dir;
        std::vector<std::string> args = {"Shaved for print, 0123", "-o", dir / "s.png", "-v"};
        args.insert(args.end(), row.args.begin(), row.args.end());
        const RunResult r = RunTool(args);
        EXPECT_EQ(r.exitCode, row.exitCode) << r.err;
        for (const std::string &f : row.fragments)
            EXPECT_NE(r.err.find(f), std::string::npos) << "missing \"" << f << "\" in:\n" << r.err;
    }
}

TEST(Verify, AnEmptyMessageIsSkippedWithTheReason) {
    const TempDir dir;
    // The empty string is a message of its own and not a missing argument. Verification cannot
    // succeed on it, so the tool says why it skips the check, exits with 0 and still leaves the
    // image.
    const RunResult r = RunTool({"", "-o", dir / "empty.png", "--verify"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.err.find("readers return no symbol for an empty message"), std::string::npos) << r.err;
    EXPECT_TRUE(fs::exists(dir / "empty.png"));
}

TEST(OutputFormats, ReaderInitReachesTheReader) {
    const TempDir dir;
    const Written w = Encode(dir, "r.pbm", {"--reader-init"});
    ASSERT_EQ(w.run.exitCode, 0) << w.run.err;
    const Decoded d = Decode(ParsePbm(ReadFile(w.path)).bitmap);
    ASSERT_TRUE(d.found);
    // The flag must show up as a property of the symbol while the decoded bytes stay the same as
    // without it.
    EXPECT_TRUE(d.readerInit);
    EXPECT_EQ(d.bytes, MixedMessage());
}

// The message is built with an explicit length of 23, because a string made from the bare literal
// would end at the zero byte.
TEST(StandardStreams, BytesFromStandardInputReachTheSymbolUnchanged) {
    // A trailing line end and zero bytes are message bytes like any other.
    const std::string message = std::string("line one\r\nzero \0 byte\xFF\n", 23);
    const RunResult r = RunTool({"-i", "-", "-o", "-"}, message);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // The image goes to standard output, and a plain successful run has nothing to say on standard
    // error.
    EXPECT_EQ(r.err, "");
    const Decoded d = Decode(ParsePbm(r.out).bitmap);
    ASSERT_TRUE(d.found);
    EXPECT_EQ(d.bytes, message);
}

TEST(StandardStreams, StripNewlineDropsExactlyOneLineEnd) {
    struct Row {
        std::string input;
        std::string message;
    };
    // A carriage return with its line feed counts as one line end, of two line feeds just the last
    // goes, and a message without any is left as it is.
    for (const Row &row : {Row{"abc\n", "abc"}, Row{"abc\r\n", "abc"}, Row{"abc\n\n", "abc\n"}, Row{"abc", "abc"}}) {
        const RunResult r = RunTool({"-i", "-", "--strip-newline", "-o", "-"}, row.input);
        ASSERT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(Decode(ParsePbm(r.out).bitmap).bytes, row.message);
    }
}

// With "-" there is no file extension to choose a format by. The neighbouring tests get PBM in
// that case, so PNG has to be asked for.
TEST(StandardStreams, FormatFlagPutsPngOnStandardOutput) {
    const RunResult r = RunTool({"Hello, PDF417", "--format", "png", "-o", "-"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const Png png = ParsePng(r.out);
    EXPECT_EQ(png.bitDepth, 1);
    EXPECT_EQ(Decode(png.bitmap).bytes, "Hello, PDF417");
}

// Without the double dash a message that starts with a hyphen would be read as a flag.
TEST(StandardStreams, MessageArgumentAfterDoubleDash) {
    const RunResult r = RunTool({"-o", "-", "--", "-42 is a message"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(Decode(ParsePbm(r.out).bitmap).bytes, "-42 is a message");
}

} // namespace
