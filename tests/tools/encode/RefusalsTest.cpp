// What the tool refuses before it writes anything, and the advice that goes
// with it: which value is at fault, and in which direction.

#include <gtest/gtest.h>

#include "ToolSupport.h"

namespace {

using namespace tooltest;

void ExpectAll(const std::string &text, const std::vector<std::string> &fragments) {
    for (const std::string &f : fragments)
        EXPECT_NE(text.find(f), std::string::npos) << "missing \"" << f << "\" in:\n" << text;
}

struct Refusal {
    const char *what;
    std::vector<std::string> args;
    int exitCode;
    std::vector<std::string> fragments;
};

TEST(Refusals, AnUnusableLabelIsNeverWrittenAndTheValueAtFaultIsNamed) {
    const Refusal rows[] = {
        {"a y-shave that takes whole 8-pixel rows",
         {"--yshave", "4"},
         1,
         {"--yshave 4 takes all 8 pixels of every row", "give a --yshave below 4"}},
        {"an x-shave far past the module",
         {"--xshave", "100"},
         1,
         {"--xshave 100 takes all 4 pixels of every 4-pixel module", "below 2"}},
        {"an x-shave of exactly half a module", {"--xshave", "2"}, 1, {"--xshave 2 takes all 4 pixels"}},
        {"a negative x-shave that fills the spaces",
         {"--xshave", "-2"},
         1,
         {"--xshave -2 adds 4 pixels to every bar", "4-pixel narrowest spaces"}},
        {"a y-shave that blanks the rows the plug-in chose for a fixed image",
         {"--width", "2", "--height", "1", "--yshave", "40"},
         1,
         {"--yshave 40 takes all of every row at the row height the plug-in chose"}},
        {"an image taller than the tallest symbol",
         {"--width", "25", "--height", "25"},
         1,
         {"status 9", "the image is too large", "7500 pixels high", "tallest symbol", "7216 pixels",
          "a --height of at most 24.053 in", "widest symbol, 2332 pixels"}},
        {"an image narrower than one column",
         {"--width", "0.2", "--height", "1"},
         1,
         {"the image is too narrow: 60 pixels", "360 pixels wide", "a --width of at least 1.200 in"}},
        {"a huge resolution", {"--resolution", "1e308"}, 1, {"status 19", "it is too large", "lower --module-width"}},
        {"a huge module",
         {"--module-width", "1e6"},
         1,
         {"status 17", "too large at these module sizes", "lower --module-width"}},
        {"a module below one pixel", {"--module-width", "0.001"}, 1, {"status 19", "less than one pixel: raise"}},
        {"a negative width", {"--width", "-1"}, 2, {"--width -1: a size cannot be negative"}},
        {"a negative row height", {"--row-height", "-0.02"}, 2, {"--row-height -0.02: a size cannot be negative"}},
        {"a non-finite resolution", {"--resolution", "nan"}, 2, {"not a finite number"}},
        {"settings that --params-only would drop",
         {"--params-only", "--ecc", "5", "--resolution", "600"},
         2,
         {"--params-only sends only the --param records, so --ecc would be dropped"}},
        {"a scheme that --params-only would drop",
         {"--params-only", "--scheme", "paper"},
         2,
         {"so --scheme would be dropped"}},
    };
    for (const Refusal &row : rows) {
        SCOPED_TRACE(row.what);
        const TempDir dir;
        std::vector<std::string> args = {"ABC", "-o", dir / "label.png"};
        args.insert(args.end(), row.args.begin(), row.args.end());
        const RunResult r = RunTool(args);
        EXPECT_EQ(r.exitCode, row.exitCode) << r.err;
        ExpectAll(r.err, row.fragments);
        EXPECT_FALSE(fs::exists(dir / "label.png"));
        EXPECT_TRUE(fs::is_empty(dir.Path())) << "nothing is left behind";
    }
}

TEST(Refusals, AShaveThatStillReadsKeepsItsNoteAndIsWritten) {
    const TempDir dir;
    const RunResult r = RunTool({"ABC", "--xshave", "1", "--yshave", "3", "-o", dir / "label.pbm", "--verify"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    ExpectAll(r.err, {"takes 2 of every 4-pixel module off the bars"});
}

TEST(Refusals, InfoAndVersionTakeNoMessageAndWriteNoImage) {
    const std::vector<std::string> rows[] = {
        {"ABC", "--info", "-o", "x.png"},
        {"--info", "-o", "x.png"},
        {"ABC", "--info"},
        {"--version", "ABC"},
        {"--version", "-o", "x.png"},
        {"--batch", "b.txt", "--info"},
        {"--info", "--batch", "b.txt"},
    };
    for (const std::vector<std::string> &args : rows) {
        SCOPED_TRACE(::testing::PrintToString(args));
        const TempDir dir;
        const RunResult r = RunTool(args, {}, dir.Path().string());
        EXPECT_EQ(r.exitCode, 2);
        ExpectAll(r.err, {"usage: pdf417-encode"});
        EXPECT_EQ(r.out, "");
        EXPECT_TRUE(fs::is_empty(dir.Path()));
    }
}

// "at --ecc 2 one symbol holds at most 1836 bytes of text or 1101 bytes of other data"
std::pair<size_t, size_t> StatedCapacity(const std::string &text, int level) {
    const std::regex said("[Aa]t --ecc " + std::to_string(level) +
                          " one symbol holds at most ([0-9]+) bytes of text or ([0-9]+) bytes of other data");
    std::smatch m;
    if (!std::regex_search(text, m, said))
        return {0, 0};
    return {std::stoul(m[1]), std::stoul(m[2])};
}

TEST(Refusals, TheStatedLimitIsTheOneOfTheLevelAndHoldsAtItsBoundary) {
    for (const int level : {2, 5, 8}) {
        SCOPED_TRACE(level);
        const TempDir dir;
        const std::string ecc = std::to_string(level);
        WriteFile(dir / "long.txt", std::string(2049, 'A'));
        const RunResult far = RunTool({"-i", dir / "long.txt", "--ecc", ecc, "-o", dir / "x.pbm"});
        EXPECT_EQ(far.exitCode, 1);
        const auto [text, binary] = StatedCapacity(far.err, level);
        ASSERT_GT(text, 0u) << far.err;
        for (const auto &[bytes, byte] : {std::pair<size_t, char>{text, 'A'}, {binary, '\xff'}}) {
            WriteFile(dir / "fits.bin", std::string(bytes, byte));
            const RunResult fits = RunTool({"-i", dir / "fits.bin", "--ecc", ecc, "-o", dir / "fits.pbm"});
            EXPECT_EQ(fits.exitCode, 0) << bytes << " bytes: " << fits.err;
            WriteFile(dir / "over.bin", std::string(bytes + 1, byte));
            const RunResult over = RunTool({"-i", dir / "over.bin", "--ecc", ecc, "-o", dir / "over.pbm"});
            EXPECT_EQ(over.exitCode, 1);
            ExpectAll(over.err, {"status 9", "the message is too long for one symbol",
                                 "it is " + std::to_string(bytes + 1) + " bytes", "shorten it or lower --ecc"});
            EXPECT_EQ(StatedCapacity(over.err, level), StatedCapacity(far.err, level));
        }
    }
}

TEST(Refusals, HelpStatesTheDefaultLevelsLimit) {
    const RunResult help = RunTool({"--help"});
    ASSERT_EQ(help.exitCode, 0);
    std::string flat = help.out;
    std::replace(flat.begin(), flat.end(), '\n', ' ');
    flat = std::regex_replace(flat, std::regex(" +"), " ");
    const TempDir dir;
    WriteFile(dir / "long.txt", std::string(2049, 'A'));
    const RunResult far = RunTool({"-i", dir / "long.txt", "-o", dir / "x.pbm"});
    EXPECT_NE(StatedCapacity(flat, 2).first, 0u) << help.out;
    EXPECT_EQ(StatedCapacity(flat, 2), StatedCapacity(far.err, 2));
}

} // namespace
