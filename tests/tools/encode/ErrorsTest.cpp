// What a user sees when something is wrong: the plug-in's status in words,
// usage errors with exit code 2, and the plug-in itself.

#include <gtest/gtest.h>

#include "ToolSupport.h"

namespace {

using namespace tooltest;

// Uses EXPECT rather than ASSERT, so one call reports every missing fragment, each with the full
// text it was sought in. Fragments may occur in any order and may overlap.
void ExpectAll(const std::string &text, const std::vector<std::string> &fragments) {
    for (const std::string &f : fragments)
        EXPECT_NE(text.find(f), std::string::npos) << "missing \"" << f << "\" in:\n" << text;
}

struct StatusRow {
    const char *what;
    // Only the arguments that provoke the status; the loop adds the output file and the message
    // after them.
    std::vector<std::string> args;
    std::vector<std::string> fragments;
};

// Each row sends the plug-in something it refuses and checks that the tool turns the bare number
// into words: the status name, the record at fault and the values as they were sent.
TEST(StatusMessages, NameTheStatusAndWhatItMeans) {
    // Sizes are checked in both units at 300 pixels per inch: a width of 0.2 gives 60 pixels, a
    // module width of 0.01333333 gives 4, and a height of 0.05 gives the 15 that the codewords
    // scheme sends as an int.
    const StatusRow rows[] = {
        {"7, wrong type",
         {"--param", "Width:int=3"},
         {"status 7 (PMP_INVALID_ARGUMENT)", "'Width' (image width) is sent as int (tag 3)",
          "the general scheme reads it as double (tag 9)"}},
        {"7, missing in the paper scheme",
         {"--scheme", "paper", "--param", "ECC:double=2"},
         {"status 7 (PMP_INVALID_ARGUMENT)", "'ECC' (error-correction level) is sent as double (tag 9)",
          "reads it as uint (tag 7)"}},
        {"7, missing",
         {"--params-only", "--param", "nCodeWordCol:short=0", "--param", "nCodeWordRow:short=0"},
         {"status 7", "'Width' (image width, int (tag 3)) is missing; the codewords scheme requires it",
          "'XSymWidth' (module width, short (tag 2)) is missing", "'ECC'"}},
        {"7, Type of another type", {"--param", "Type:int=1"}, {"status 7", "'Type' is sent as int (tag 3)"}},
        {"10",
         {"--width", "0.2"},
         {"status 10 (PMP_ENCODER_IMAGE_TOO_SMALL)", "the image is too small for this message at these module sizes",
          "Width:double=0.2 (60 pixels)", "moduleWidth:double=0.01333333 (4 pixels at 300 ppi)"}},
        {"10, codewords", {"--scheme", "codewords", "--height", "0.05"}, {"status 10", "Height:int=15 (15 pixels)"}},
        // Values the tool refuses itself still reach the plug-in as raw records.
        {"16",
         {"--param", "errorCorrectionLevel:bytes=9"},
         {"status 16 (PMP_ENCODER_ECC)", "0 to 8", "errorCorrectionLevel:bytes=9"}},
        {"16, paper",
         {"--scheme", "paper", "--param", "ECC:uint=4294967295"},
         {"status 16 (PMP_ENCODER_ECC)", "ECC:uint=4294967295"}},
        {"16, codewords", {"--scheme", "codewords", "--param", "ECC:short=12"}, {"status 16", "ECC:short=12"}},
        {"15",
         {"--param", "Resolution:double=0.5"},
         {"status 15 (PMP_ENCODER_RESOLUTION)", "at least 1 pixel per inch"}},
        {"19", {"--module-width", "0.001"}, {"status 19 (PMP_ENCODER_XSYMWIDTH)", "(0 pixels at 300 ppi)"}},
    };
    for (const StatusRow &row : rows) {
        SCOPED_TRACE(row.what);
        // A new folder for each row, so a file found at the end can only come from this row's run.
        const TempDir dir;
        std::vector<std::string> args = {"-o", dir / "out.png", "A message of some length, 0123456789"};
        // The row's options go in front, which gives for example --width 0.2 -o DIR/out.png
        // MESSAGE.
        args.insert(args.begin(), row.args.begin(), row.args.end());
        const RunResult r = RunTool(args);
        // Exit code 1 marks a run that failed on valid usage; 2 is kept for command lines the tool
        // itself rejects, as the UsageErrors tests expect.
        EXPECT_EQ(r.exitCode, 1);
        ExpectAll(r.err, row.fragments);
        EXPECT_FALSE(fs::exists(dir / "out.png")) << "a failed encode leaves no file";
    }
}

// The printed parameters and the refusal travel apart: the record list is expected on standard
// output although the encode fails, and the explanation on standard error. Height is forced to
// bytes here, so the same record can be recognised in both.
TEST(StatusMessages, TheRefusedRecordIsNamedAfterThePluginAnswers) {
    const TempDir dir;
    const RunResult r = RunTool({"ABC", "--print-params", "--param", "Height:bytes=1", "-o", dir / "out.png"});
    EXPECT_EQ(r.exitCode, 1);
    ExpectAll(r.out, {"# general scheme", "Height:bytes=1"});
    ExpectAll(r.err, {"status 7 (PMP_INVALID_ARGUMENT)", "'Height' (image height) is sent as bytes (tag 11)"});
}

TEST(UsageErrors, ExitTwoWithAShortUsage) {
    // The arguments are the whole command line; nothing is added to them as in the status test.
    struct Row {
        std::vector<std::string> args;
        const char *complaint;
    };
    // Each command line breaks one rule. A trailing slash is enough to be called a folder, even
    // when no such folder exists, and -o and --output count as the same option, with the complaint
    // using the spelling that came second.
    const Row rows[] = {
        {{"ABC"}, "no output"},
        {{"-o", "x.png"}, "no message"},
        {{"ABC", "DEF", "-o", "x.png"}, "more than one message"},
        {{"ABC", "-i", "m.txt", "-o", "x.png"}, "not both"},
        {{"ABC", "-o", "x.gif"}, "cannot tell the image format"},
        {{"ABC", "--format", "gif", "-o", "-"}, "not png, pbm or svg"},
        {{"ABC", "--frobnicate", "-o", "-"}, "unknown option --frobnicate"},
        {{"ABC", "-o"}, "-o needs a value"},
        {{"ABC", "--resolution", "high", "-o", "-"}, "--resolution: 'high' is not a number"},
        {{"ABC", "--width", "inf", "-o", "-"}, "not a finite number"},
        {{"ABC", "--ecc", "2.5", "-o", "-"}, "--ecc: '2.5' is not an integer"},
        {{"ABC", "--scheme", "fancy", "-o", "-"}, "not paper, general or codewords"},
        {{"ABC", "--reader-init=1", "-o", "-"}, "takes no value"},
        {{"ABC", "--fail-fast", "-o", "-"}, "belongs to --batch"},
        {{"--batch", "b.txt", "-o", "x.png"}, "--output-pattern, not -o"},
        {{"ABC", "-o", "."}, "-o . is a folder: give the image's file name, such as ./label.png"},
        {{"ABC", "--format", "png", "-o", "."}, "-o . is a folder"},
        {{"ABC", "-o", "no-such-folder/"}, "-o no-such-folder/ is a folder"},
        {{"ABC", "-o", "a.png", "--output", "b.png"}, "--output is given twice ('a.png' and 'b.png')"},
        {{"-i", "a.txt", "-i", "b.txt", "-o", "x.png"}, "-i is given twice ('a.txt' and 'b.txt')"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(::testing::PrintToString(row.args));
        const RunResult r = RunTool(row.args);
        EXPECT_EQ(r.exitCode, 2);
        // The complaint alone is not enough: the usage line and the pointer to --help must follow
        // it on standard error.
        ExpectAll(r.err, {row.complaint, "usage: pdf417-encode", "--help"});
        // Many rows write to "-", so standard output must stay empty or a caller's pipe would
        // receive text in place of an image.
        EXPECT_EQ(r.out, "");
    }
}

// What the tool can judge alone is not sent to the plug-in: the range is
// told, exit 2, in every scheme; the ends of the range are not refused.
TEST(UsageErrors, ValuesOutsideTheirRangeAreRefusedWithTheRange) {
    // The text in said is looked for on standard output when exitCode is 0 and on standard error
    // when it is 2.
    struct Row {
        std::vector<std::string> args;
        int exitCode;
        const char *said;
    };
    const char *level = "the error-correction level is 0 to 8";
    const char *resolution = "the resolution is 1 to 100000 pixels per inch";
    // Values just outside and exactly on the ends of both ranges. 4294967298 is 2^32 + 2 and would
    // become the valid level 2 if it were cut to 32 bits before the check, so the range has to be
    // tested on the full number.
    const Row rows[] = {
        {{"--ecc", "9"}, 2, level},
        {{"--ecc", "-1"}, 2, level},
        {{"--scheme", "paper", "--ecc", "12"}, 2, level},
        {{"--scheme", "codewords", "--ecc", "4294967298"}, 2, level},
        {{"--resolution", "0"}, 2, resolution},
        {{"--resolution", "-300"}, 2, resolution},
        {{"--resolution", "0.5"}, 2, resolution},
        {{"--scheme", "codewords", "--resolution", "1e9"}, 2, resolution},
        {{"--resolution", "100000.5"}, 2, resolution},
        {{"--ecc", "0"}, 0, "errorCorrectionLevel:bytes=0"},
        {{"--ecc", "8"}, 0, "errorCorrectionLevel:bytes=8"},
        {{"--resolution", "1"}, 0, "Resolution:double=1"},
        {{"--resolution", "100000"}, 0, "Resolution:double=100000"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(::testing::PrintToString(row.args));
        // With --print-params the run needs no -o, so the accepted rows can exit 0 without writing
        // an image, and the printed record shows the value that got through.
        std::vector<std::string> args = {"ABC", "--print-params"};
        args.insert(args.end(), row.args.begin(), row.args.end());
        const RunResult r = RunTool(args);
        EXPECT_EQ(r.exitCode, row.exitCode) << r.err;
        ExpectAll(row.exitCode == 0 ? r.out : r.err, {row.said});
        // The last two arguments are the option and its value in each refused row, so --scheme
        // paper --ecc 12 must yield the prefix "--ecc 12: ".
        if (row.exitCode == 2)
            ExpectAll(r.err, {row.args[row.args.size() - 2] + " " + row.args.back() + ": ", "usage: pdf417-encode"});
    }
}

// Covers a long option joined to its value by an equals sign and a short option with the value
// attached, as in -o-. Both runs must draw the same image byte for byte.
TEST(UsageErrors, EqualsFormAndShortFormsAreAccepted) {
    const RunResult a = RunTool({"ABC", "--ecc=3", "--output=-"});
    const RunResult b = RunTool({"ABC", "--ecc", "3", "-o-"});
    ASSERT_EQ(a.exitCode, 0) << a.err;
    EXPECT_EQ(a.out, b.out);
}

// A flag passes when at least one example in the help text uses it as a separate word. A new flag
// is not checked until it is added to this list.
TEST(Help, DocumentsEveryFlagWithAnExample) {
    const RunResult r = RunTool({"--help"});
    ASSERT_EQ(r.exitCode, 0);
    const std::vector<std::string> lines = Lines(r.out);
    for (const char *flag : {"-i",
                             "--strip-newline",
                             "-o",
                             "--format",
                             "--verify",
                             "-v",
                             "--resolution",
                             "--module-width",
                             "--row-height",
                             "--ecc",
                             "--width",
                             "--height",
                             "--xshave",
                             "--yshave",
                             "--reader-init",
                             "--scheme",
                             "--param",
                             "--params-only",
                             "--print-params",
                             "--batch",
                             "--output-pattern",
                             "--fail-fast",
                             "-j",
                             "--plugin",
                             "--info",
                             "--version"}) {
        SCOPED_TRACE(flag);
        // The spaces on both sides keep -o from matching inside --output and -i from matching
        // inside --info. A form such as --verify=raw does not count as a use of --verify.
        const std::string word = std::string(" ") + flag + " ";
        // Examples are the deeply indented lines that run the tool.
        const bool example = std::any_of(lines.begin(), lines.end(), [&](const std::string &l) {
            // A blank line gives npos, which also passes the indent test, but it cannot contain
            // the program name and so drops out at the second condition. The space added to the
            // line lets a flag at its very end match.
            return l.find_first_not_of(' ') >= 20 && l.find("pdf417-encode ") != std::string::npos &&
                   (l + " ").find(word) != std::string::npos;
        });
        EXPECT_TRUE(example) << "no example line uses " << flag;
    }
}

TEST(Plugin, InfoPrintsTheFiveIdentityStrings) {
    const RunResult r = RunTool({"--info"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    ExpectAll(r.out, {"software name:     vnd.orvane.swname:ORVN_PDF417_BC\n",
                      "display name:      Orvane PDF417 Barcode Encoder\n", "version:           1.0.0.0\n",
                      "description:       Orvane PDF417 Barcode Symbology plug-in\n", "interface version: 7.0.0.0\n"});
}

TEST(Plugin, VersionNamesTheToolAndThePlugin) {
    const RunResult r = RunTool({"--version"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const std::vector<std::string> lines = Lines(r.out);
    // An ASSERT, because the checks below index both lines and would read past the end if one were
    // missing.
    ASSERT_EQ(lines.size(), 2u) << r.out;
    // regex_match has to cover the whole line, so exactly three numeric parts are accepted and no
    // suffix after them.
    EXPECT_TRUE(std::regex_match(lines[0], std::regex("pdf417-encode [0-9]+\\.[0-9]+\\.[0-9]+"))) << lines[0];
    EXPECT_EQ(lines[1], "plug-in: Orvane PDF417 Barcode Encoder 1.0.0.0 (interface version 7.0.0.0)");
}

// Runs a copy of the program from an empty folder in three steps: with no plug-in near it, with
// the path given, and with the plug-in copied next to it. The order matters, since the first step
// needs the folder to hold the program alone.
TEST(Plugin, FoundBesideTheProgramOrGivenByPath) {
    const TempDir dir;
    const std::string program = dir / "pdf417-encode";
    fs::copy_file(PDF417_ENCODE_PATH, program);
    // The copy has to be executable by its owner, or it could not be started at all.
    fs::permissions(program, fs::perms::owner_all);

    // The last argument selects the program to start, here the copy in place of the built tool.
    const RunResult alone = RunTool({"--info"}, {}, {}, program);
    EXPECT_EQ(alone.exitCode, 1);
    ExpectAll(alone.err, {"cannot load the plug-in", "--plugin PATH"});

    const RunResult given = RunTool({"--plugin", PDF417_PLUGIN_PATH, "--info"}, {}, {}, program);
    EXPECT_EQ(given.exitCode, 0) << given.err;
    EXPECT_NE(given.out.find(std::string("plug-in file:      ") + PDF417_PLUGIN_PATH), std::string::npos);

    // The library keeps its file name. The first step has shown that this copy of the program
    // finds no plug-in elsewhere, so success below must come from this file.
    fs::copy_file(PDF417_PLUGIN_PATH, dir / fs::path(PDF417_PLUGIN_PATH).filename().string());
    const RunResult beside = RunTool({"ABC", "-o", "-"}, {}, {}, program);
    EXPECT_EQ(beside.exitCode, 0) << beside.err;
    EXPECT_EQ(Decode(ParsePbm(beside.out).bitmap).bytes, "ABC");
}

// Counts matches that do not overlap, since each search starts after the previous match: "aa"
// occurs once in "aaa". The word must not be empty, because the search would then stay at one
// place for ever.
size_t Count(const std::string &text, const std::string &word) {
    size_t n = 0;
    for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + word.size()))
        ++n;
    return n;
}

// The system loader's own error text often begins with the path of the library, so passing it on
// after the tool's own words would show the path twice. Both a file that is no library and a file
// that does not exist are tried.
TEST(Plugin, APluginThatCannotBeLoadedIsNamedOnce) {
    const TempDir dir;
    WriteFile(dir / "fake.so", "not a shared library");
    for (const std::string &plugin : {dir / "fake.so", dir / "missing.so"}) {
        SCOPED_TRACE(plugin);
        const RunResult r = RunTool({"ABC", "--plugin", plugin, "-o", "-"});
        EXPECT_EQ(r.exitCode, 1);
        ExpectAll(r.err, {"cannot load the plug-in " + plugin + ": "});
        EXPECT_EQ(Count(r.err, plugin), 1u) << r.err;
    }
}

TEST(Plugin, AFileThatIsNoPluginIsRefused) {
    const TempDir dir;
    WriteFile(dir / "fake.so", "not a shared library");
    const RunResult r = RunTool({"ABC", "--plugin", dir / "fake.so", "-o", "-"});
    EXPECT_EQ(r.exitCode, 1);
    ExpectAll(r.err, {"cannot load the plug-in", "fake.so"});
    // With -o - the image would go to standard output, so nothing may appear there when the
    // plug-in was refused.
    EXPECT_EQ(r.out, "");
}

} // namespace
