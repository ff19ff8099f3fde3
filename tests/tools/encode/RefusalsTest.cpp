// What the tool refuses before it writes anything, and the advice that goes
// with it: which value is at fault, and in which direction.

#include <gtest/gtest.h>

#include "ToolSupport.h"

namespace {

using namespace tooltest;

// These are non-fatal checks, so one run reports every missing fragment together with the full
// text.
void ExpectAll(const std::string &text, const std::vector<std::string> &fragments) {
    for (const std::string &f : fragments)
        EXPECT_NE(text.find(f), std::string::npos) << "missing \"" << f << "\" in:\n" << text;
}

struct Refusal {
    const char *what;
    std::vector<std::string> args;
    // 1 is for settings that are understood but give no usable image, 2 for a command line refused
    // as a usage error.
    int exitCode;
    std::vector<std::string> fragments;
};

TEST(Refusals, AnUnusableLabelIsNeverWrittenAndTheValueAtFaultIsNamed) {
    // A shave is per side and counts double. The default module is 4 pixels and the default row
    // 12, so --yshave 6 takes the whole row, --xshave 2 the whole module, and --xshave -2 widens
    // bars by the 4 pixels of the narrowest space. Sizes follow from 300 pixels an inch: 25 inches
    // are 7500 pixels, 7216 pixels are 24.053 inches, 0.2 inch is 60 pixels, and the 360 needed
    // are 1.200. A module of 0.001 inch is 0.3 of a pixel.
    const Refusal rows[] = {
        {"a y-shave that takes whole 12-pixel rows",
         {"--yshave", "6"},
         1,
         {"--yshave 6 takes all 12 pixels of every row", "give a --yshave below 6"}},
        {"an x-shave far past the module",
         {"--xshave", "100"},
         1,
         {"--xshave 100 takes all 4 pixels of every 4-pixel module", "below 2"}},
        {"an x-shave of exactly half a module",
         {"--xshave", "2"},
         1,
         {"--xshave 2 takes all 4 pixels", "below 1, a quarter of the module, the drawn image also reads well"}},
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
        {"a huge resolution",
         {"--param", "Resolution:double=1e308"},
         1,
         {"status 19", "it is too large", "lower --module-width"}},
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
        // The row's flags are added to a command that would otherwise succeed, so the refusal is
        // down to them.
        std::vector<std::string> args = {"ABC", "-o", dir / "label.png"};
        args.insert(args.end(), row.args.begin(), row.args.end());
        const RunResult r = RunTool(args);
        EXPECT_EQ(r.exitCode, row.exitCode) << r.err;
        ExpectAll(r.err, row.fragments);
        EXPECT_FALSE(fs::exists(dir / "label.png"));
        // This goes further than the check on the label itself, as it would also notice a
        // temporary file under another name.
        EXPECT_TRUE(fs::is_empty(dir.Path())) << "nothing is left behind";
    }
}

// The shave the refusal says still reads on screen reads as drawn and gets
// no note; one pixel more gets the note.
TEST(Refusals, TheShaveAdviceAndTheScreenNoteAreOneRule) {
    // The sizes include an odd one, 9, where half and quarter are not whole pixels and the
    // rounding of the rule shows.
    for (const int module : {4, 6, 8, 9, 16}) {
        SCOPED_TRACE(module);
        const TempDir dir;
        // Whole pixels are turned into inches at the default resolution. to_string keeps six
        // decimals, so 4 pixels become 0.013333, which is 3.9999 pixels and has to round back to
        // 4.
        const std::string width = std::to_string(module / 300.0);
        const auto shaved = [&](int x, const char *verify) {
            return RunTool({"Shave advice 0123456789", "--module-width", width, "--xshave", std::to_string(x), "-o",
                            dir / "label.png", verify});
        };
        // Half the module, rounded up, is the smallest shave that takes all of a bar: 2 for a
        // module of 4, and 5 for one of 9, where 4 would still leave a pixel. The refusal it
        // brings on carries the advice tested below.
        const RunResult refused = shaved((module + 1) / 2, "--verify");
        ASSERT_EQ(refused.exitCode, 1) << refused.err;
        std::smatch said;
        ASSERT_TRUE(std::regex_search(refused.err, said, std::regex("\\(below ([0-9]+), a quarter of the module")))
            << refused.err;
        // The advice names the first value that is too much, so the largest readable shave is one
        // less. For a 4-pixel module it says "below 1", which makes this 0.
        const int readable = std::stoi(said[1]) - 1;
        // The raw check reads the pixels as drawn, which is what the advice promises.
        const RunResult advised = shaved(readable, "--verify=raw");
        EXPECT_EQ(advised.exitCode, 0) << "--xshave " << readable << ": " << advised.err;
        EXPECT_EQ(advised.err.find("reads poorly"), std::string::npos) << advised.err;
        // One pixel more is checked with the shave undone, because the image is still good for
        // print and must be written; it just has to come with the note.
        const RunResult beyond = shaved(readable + 1, "--verify");
        EXPECT_EQ(beyond.exitCode, 0) << beyond.err;
        EXPECT_NE(beyond.err.find("on screen the drawn image reads poorly"), std::string::npos) << beyond.err;
    }
}

TEST(Refusals, AShaveThatStillReadsKeepsItsNoteAndIsWritten) {
    const TempDir dir;
    // The shaves leave 2 of the 4 pixels of a module and 6 of the 12 pixels of a row. The note has
    // to appear without -v.
    const RunResult r = RunTool({"ABC", "--xshave", "1", "--yshave", "3", "-o", dir / "label.pbm", "--verify"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    ExpectAll(r.err, {"takes 2 of every 4-pixel module off the bars"});
}

TEST(Refusals, InfoAndVersionTakeNoMessageAndWriteNoImage) {
    // The combinations are tried in both orders, since a check made while the arguments are read
    // could miss one of them. The image and batch names are relative, which matters for where the
    // tool runs.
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
        // The tool is started inside the temporary directory, so an x.png written by mistake would
        // land there and be seen by the emptiness check.
        const RunResult r = RunTool(args, {}, dir.Path().string());
        EXPECT_EQ(r.exitCode, 2);
        ExpectAll(r.err, {"usage: pdf417-encode"});
        EXPECT_EQ(r.out, "");
        EXPECT_TRUE(fs::is_empty(dir.Path()));
    }
}

// "at --ecc 2 one symbol holds up to 1836 bytes of upper-case text or digits, or up to 1101 bytes of other data"
std::pair<size_t, size_t> StatedCapacity(const std::string &text, int level) {
    // The help text starts a sentence with "At" and adds "(the default level)", while a refusal
    // does neither, so the pattern accepts both wordings.
    const std::regex said("[Aa]t --ecc " + std::to_string(level) +
                          "(?: \\(the default level\\))? one symbol holds up to ([0-9]+) bytes of upper-case text "
                          "or digits, or up to ([0-9]+) bytes of other data");
    std::smatch m;
    // Zeros mean that the sentence was not found. Two texts that both lack it would compare equal,
    // so a caller has to check for a non-zero figure before it compares.
    if (!std::regex_search(text, m, said))
        return {0, 0};
    return {std::stoul(m[1]), std::stoul(m[2])};
}

TEST(Refusals, TheStatedLimitIsTheOneOfTheLevelAndHoldsAtItsBoundary) {
    for (const int level : {2, 5, 8}) {
        SCOPED_TRACE(level);
        const TempDir dir;
        const std::string ecc = std::to_string(level);
        // This message is far over the limit and serves to get the figures stated; the boundary
        // itself is tried afterwards.
        WriteFile(dir / "long.txt", std::string(2049, 'A'));
        const RunResult far = RunTool({"-i", dir / "long.txt", "--ecc", ecc, "-o", dir / "x.pbm"});
        EXPECT_EQ(far.exitCode, 1);
        const auto [text, binary] = StatedCapacity(far.err, level);
        ASSERT_GT(text, 0u) << far.err;
        // The first figure is tried with upper-case letters, the second with a byte outside the
        // text characters. With limits of 1836 and 1101, that means 1836 and 1837 letters, then
        // 1101 and 1102 bytes of 0xFF.
        for (const auto &[bytes, byte] : {std::pair<size_t, char>{text, 'A'}, {binary, '\xff'}}) {
            WriteFile(dir / "fits.bin", std::string(bytes, byte));
            const RunResult fits = RunTool({"-i", dir / "fits.bin", "--ecc", ecc, "-o", dir / "fits.pbm"});
            EXPECT_EQ(fits.exitCode, 0) << bytes << " bytes: " << fits.err;
            WriteFile(dir / "over.bin", std::string(bytes + 1, byte));
            const RunResult over = RunTool({"-i", dir / "over.bin", "--ecc", ecc, "-o", dir / "over.pbm"});
            EXPECT_EQ(over.exitCode, 1);
            ExpectAll(over.err, {"status 9", "the message is too long for one symbol",
                                 "it is " + std::to_string(bytes + 1) + " bytes", "shorten it or lower --ecc"});
            // The limit belongs to the level, so it must not change with the length or the content
            // of the message that was refused.
            EXPECT_EQ(StatedCapacity(over.err, level), StatedCapacity(far.err, level));
        }
        // Digits fit no more than upper-case text, as the figure says.
        WriteFile(dir / "digits.txt", std::string(text + 1, '7'));
        EXPECT_EQ(RunTool({"-i", dir / "digits.txt", "--ecc", ecc, "-o", dir / "digits.pbm"}).exitCode, 1);
    }
}

// "the first 734 bytes of it fit"; 0 when the text does not say.
size_t StatedPrefix(const std::string &text) {
    // The match is made in the condition, before m is read. As 0 stands for a missing statement,
    // callers require a value above it.
    std::smatch m;
    return std::regex_search(text, m, std::regex("the first ([0-9]+) bytes of it fit")) ? std::stoul(m[1]) : 0;
}

// The last unit is cut when the length is not a multiple of it, so the result has exactly the
// length asked for. The unit must not be empty, or the loop would never end.
std::string Repeated(const std::string &unit, size_t bytes) {
    std::string out;
    while (out.size() < bytes)
        out += unit;
    return out.substr(0, bytes);
}

// The prefix it names is checked with real encodes: it fits, one byte more
// does not, whatever mix of modes the message makes the plug-in use.
TEST(Refusals, AMessageTooLongSaysHowMuchOfItFits) {
    // 1000 bytes are below both figures that a refusal states for the default level, yet switching
    // between cases costs extra room and the message does not fit. That is why the tool has to
    // name a prefix for the message at hand. The other rows change the level, the width, the
    // scheme and the kind of bytes.
    const struct {
        const char *what;
        std::string message;
        std::vector<std::string> args;
        std::vector<std::string> fragments;
    } rows[] = {
        {"mixed case, which fits less than either figure",
         Repeated("aB", 1000),
         {},
         {"it is 1000 bytes, and the first", "text that switches between upper and lower case"}},
        {"mixed case at level 6", Repeated("aB", 1000), {"--ecc", "6"}, {"at --ecc 6 one symbol holds up to"}},
        {"letters, digits and punctuation", Repeated("Ab1.", 1600), {}, {"it is 1600 bytes"}},
        {"a fixed width", Repeated("aB", 1000), {"--width", "2"}, {"with these settings the first"}},
        {"bytes outside text", Repeated("\x80\xfe", 1200), {"--scheme", "codewords"}, {"it is 1200 bytes"}},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.what);
        const TempDir dir;
        // Every call overwrites the same message file and keeps the row's flags, so the prefix is
        // tested under the settings it was stated for.
        const auto encode = [&](const std::string &message) {
            WriteFile(dir / "message.bin", message);
            std::vector<std::string> args = {"-i", dir / "message.bin", "-o", dir / "label.pbm"};
            args.insert(args.end(), row.args.begin(), row.args.end());
            return RunTool(args);
        };
        const RunResult refused = encode(row.message);
        ASSERT_EQ(refused.exitCode, 1) << refused.err;
        ExpectAll(refused.err, row.fragments);
        const size_t fits = StatedPrefix(refused.err);
        ASSERT_GT(fits, 0u) << refused.err;
        // A prefix as long as the message would contradict the refusal, and the substring of one
        // byte more below relies on there being such a byte.
        ASSERT_LT(fits, row.message.size());
        EXPECT_EQ(encode(row.message.substr(0, fits)).exitCode, 0) << fits << " bytes";
        const RunResult over = encode(row.message.substr(0, fits + 1));
        EXPECT_EQ(over.exitCode, 1) << fits + 1 << " bytes";
        // The shortest message that does not fit must name the same prefix as the long one, so the
        // answer does not depend on what follows the cut.
        EXPECT_EQ(StatedPrefix(over.err), fits);
    }
}

TEST(Refusals, EveryBatchLineTooLongSaysHowMuchOfItFits) {
    const TempDir dir;
    WriteFile(dir / "labels.txt", Repeated("aB", 1000) + "\nshort\n" + Repeated("xY", 900) + "\n");
    const RunResult r = RunTool({"--batch", dir / "labels.txt", "--output-pattern", dir / "l-%d.pbm"});
    EXPECT_EQ(r.exitCode, 1);
    const std::regex fits("line ([13]): cannot encode: status 9 [^\n]*\n?(?:.|\n)*?the first ([0-9]+) bytes of it fit");
    size_t lines = 0;
    for (auto it = std::sregex_iterator(r.err.begin(), r.err.end(), fits); it != std::sregex_iterator(); ++it)
        ++lines;
    EXPECT_EQ(lines, 2u) << r.err;
    // The number in the file name is that of the input line. The only label written is therefore
    // 2, although it is the first to succeed.
    EXPECT_TRUE(fs::exists(dir / "l-2.pbm"));
}

TEST(Refusals, HelpStatesTheDefaultLevelsLimit) {
    const RunResult help = RunTool({"--help"});
    ASSERT_EQ(help.exitCode, 0);
    std::string flat = help.out;
    // The help text is wrapped and indented, so the sentence may be broken anywhere. Line ends
    // become spaces and runs of spaces become one, which lets the pattern match it in one piece.
    std::replace(flat.begin(), flat.end(), '\n', ' ');
    flat = std::regex_replace(flat, std::regex(" +"), " ");
    const TempDir dir;
    WriteFile(dir / "long.txt", std::string(2049, 'A'));
    // No --ecc is given, so this refusal speaks of the level the tool itself falls back to. It has
    // to name level 2 for the comparison below to hold.
    const RunResult far = RunTool({"-i", dir / "long.txt", "-o", dir / "x.pbm"});
    // This has to be checked as well, because two texts without the sentence would both give zeros
    // and pass as equal.
    EXPECT_NE(StatedCapacity(flat, 2).first, 0u) << help.out;
    EXPECT_EQ(StatedCapacity(flat, 2), StatedCapacity(far.err, 2));
}

} // namespace
