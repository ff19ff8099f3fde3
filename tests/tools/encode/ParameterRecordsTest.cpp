// The records pdf417-encode sends: the same settings under the three
// schemes, and raw --param records.

#include <gtest/gtest.h>

#include "ToolSupport.h"

namespace {

using namespace tooltest;

// Image sends this text unless told otherwise, and the scheme test expects to decode it again.
const std::string kMessage = "Scheme check 1234567890 abcdefghij";

// The image as PBM on standard output; fails the test on a non-zero exit.
std::string Image(std::vector<std::string> args, const std::string &message = kMessage) {
    // The message goes last, behind the double dash, so the caller's flags are still read as
    // flags. The exit check is an EXPECT because gtest's fatal assertions cannot be used in a
    // function that returns a value; after a failure the caller gets whatever was printed.
    args.insert(args.end(), {"-o", "-", "--", message});
    const RunResult r = RunTool(args);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    return r.out;
}

// The first list is taken by value and extended, so the caller's list stays unchanged and the
// flags of b come after those of a.
std::vector<std::string> With(std::vector<std::string> a, const std::vector<std::string> &b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST(Schemes, SameSettingsDrawTheSameImageInAllThree) {
    struct Row {
        std::vector<std::string> flags;
        bool readable; // shaved bars are for printers that spread ink: a reader sees them distorted
    };
    // Sizes are in inches and the default resolution is 300, so 0.01 by 0.05 means 3-pixel modules
    // in 15-pixel rows. Values that miss a whole pixel are here because the schemes carry them in
    // different units and must still round alike.
    const Row rows[] = {
        {{}, true},
        {{"--module-width", "0.01", "--row-height", "0.05", "--ecc", "4"}, true},
        {{"--width", "2.5", "--height", "1", "--xshave", "1", "--yshave", "1"}, false},
        {{"--reader-init", "--resolution", "200", "--ecc", "0"}, true},
        {{"--module-width", "0.01", "--row-height", "0.2"}, true}, // 3 and 60 pixels: the plug-in draws 9-pixel rows
        {{"--width", "0", "--height", "0.9", "--module-width", "0.0067"}, true},
        {{"--module-width", "0.0117", "--row-height", "0.045"}, true}, // 3.51 and 13.5 pixels: rounded, not cut
        {{"--module-width", "0.0117", "--resolution", "400"}, true},   // rows of three 5-pixel modules, not 14.04

    };
    // The image without any settings, to show that the flags of a row have an effect at all.
    const std::string plain = Image({});
    for (const Row &row : rows) {
        SCOPED_TRACE(::testing::PrintToString(row.flags));
        // The general scheme is the reference, and the others must match its PBM output byte for
        // byte.
        const std::string general = Image(With({"--scheme", "general"}, row.flags));
        EXPECT_EQ(Image(With({"--scheme", "paper"}, row.flags)), general);
        EXPECT_EQ(Image(With({"--scheme", "codewords"}, row.flags)), general);
        EXPECT_EQ(Image(row.flags), general); // general is the default
        // Three schemes that all ignored the flags would agree with one another, so agreement
        // alone proves little. The first row has no flags and is the plain image itself.
        if (!row.flags.empty()) {
            EXPECT_NE(general, plain) << "the settings changed nothing";
        }
        if (row.readable) {
            const Decoded d = Decode(ParsePbm(general).bitmap);
            ASSERT_TRUE(d.found);
            EXPECT_EQ(d.bytes, kMessage);
        }
    }
}

// Told no row height, the tool draws rows of three modules, the least that
// pdf417-grade's practice checks accept, whatever the module, resolution or
// scheme; --row-height still sets any value.
TEST(Schemes, RowsAreThreeModulesHighUnlessTold) {
    // The grade tool gives the height in modules, so 8-pixel rows of 4-pixel modules are 2.00 X,
    // and 15-pixel rows of 3-pixel modules are 5.00 X. A module of 0.0117 inch is 3.51 pixels,
    // drawn as 4; three times 3.51 would be 10.53 pixels, while three whole modules are 12.
    const struct {
        std::vector<std::string> flags;
        const char *rowHeight; // as pdf417-grade measures it
    } rows[] = {
        {{}, "3.00 X"},
        {{"--module-width", "0.0117"}, "3.00 X"}, // 3.51 pixels: rows of three whole modules
        {{"--resolution", "203", "--scheme", "paper"}, "3.00 X"},
        {{"--resolution", "600", "--module-width", "0.02", "--scheme", "codewords"}, "3.00 X"},
        {{"--row-height", "0.02666667"}, "2.00 X"},
        {{"--module-width", "0.01", "--row-height", "0.05"}, "5.00 X"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(::testing::PrintToString(row.flags));
        const TempDir dir;
        const RunResult encoded = RunTool(With({"Rows of three", "-o", dir / "label.png"}, row.flags));
        ASSERT_EQ(encoded.exitCode, 0) << encoded.err;
        // The last argument makes RunTool start pdf417-grade in place of the encoder. Its exit
        // code is not checked, as the row of two modules is meant to fail one of its checks.
        const RunResult graded = RunTool({dir / "label.png", "--json"}, {}, {}, PDF417_GRADE_PATH);
        std::smatch m;
        ASSERT_TRUE(std::regex_search(
            graded.out, m, std::regex("\"name\": \"row height\", \"measured\": \"([^\"]*)\", \"ok\": (true|false)")))
            << graded.out;
        EXPECT_EQ(m[1].str(), row.rowHeight);
        // The row of 2.00 X is the one below the accepted least of three modules.
        EXPECT_EQ(m[2].str(), std::string(row.rowHeight) == "2.00 X" ? "false" : "true");
    }
}

TEST(Schemes, EachSchemeSendsItsOwnNamesAndTypes) {
    struct Row {
        const char *scheme;
        std::vector<std::string> records;
    };
    // One set of flags gives different records. The general scheme keeps module sizes in inches,
    // while paper and codewords turn them into pixels: 0.01 and 0.05 become 3 and 15. Codewords
    // does the same with the width, where 2 inches become 600.
    const Row rows[] = {
        {"paper",
         {"Type:bytes=PaperMetaData", "Resolution:double=300", "ECC:uint=3", "Width:double=2", "Height:double=0",
          "XSymWidth:uint=3", "XSymHeight:uint=15", "XShave:uint=1", "ReaderInitialization:uint=1"}},
        {"general",
         {"Resolution:double=300", "errorCorrectionLevel:bytes=3", "Width:double=2", "Height:double=0",
          "moduleWidth:double=0.01", "moduleHeight:double=0.05", "XShave:uint=1", "ReaderInitialization:uint=1"}},
        {"codewords",
         {"nCodeWordCol:short=0", "nCodeWordRow:short=0", "Resolution:double=300", "ECC:short=3", "Width:int=600",
          "Height:int=0", "XSymWidth:short=3", "XSymHeight:short=15", "XShave:uint=1", "ReaderInitialization:uint=1"}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.scheme);
        const RunResult r = RunTool({"ABC", "--print-params", "--scheme", row.scheme, "--ecc", "3", "--width", "2",
                                     "--module-width", "0.01", "--row-height", "0.05", "--xshave", "1",
                                     "--reader-init"});
        ASSERT_EQ(r.exitCode, 0) << r.err;
        // The heading carries the number of records, for example "# paper scheme, 9 records".
        // Comparing whole lists also fixes the order and rules out extra records.
        std::vector<std::string> expected = {"# " + std::string(row.scheme) + " scheme, " +
                                             std::to_string(row.records.size()) + " records"};
        expected.insert(expected.end(), row.records.begin(), row.records.end());
        EXPECT_EQ(Lines(r.out), expected);
    }
}

TEST(Schemes, ValuesASchemeCannotCarryAreUsageErrors) {
    // The codewords scheme sends the module width as a whole number of pixels in a short record.
    // 300 inches at 300 pixels an inch are 90000, past the 65535 named in the message.
    const RunResult r = RunTool({"ABC", "--scheme", "codewords", "--module-width", "300", "-o", "-"});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_NE(r.err.find("--module-width"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("65535"), std::string::npos) << r.err;
}

TEST(RawParams, ReplaceTheRecordOfTheirNameAndDrawLikeTheFlag) {
    struct Row {
        std::vector<std::string> raw;
        std::vector<std::string> flags;
    };
    // Each raw record has to draw what its flag draws: a height of 20 pixels is 0.0667 inch, and
    // 900 pixels are 3 inches. Where the module width alone is replaced by 6 pixels, the rows stay
    // at the 12 of the default 4-pixel module, which is 0.04 inch.
    const Row rows[] = {
        {{"--param", "errorCorrectionLevel:bytes=5"}, {"--ecc", "5"}},
        {{"--param", "XShave:7=1"}, {"--xshave", "1"}}, // a numeric tag
        // The record replaces the module width alone; the flag's rows follow it.
        {{"--param", "moduleWidth:double=0.02"}, {"--module-width", "0.02", "--row-height", "0.04"}},
        {{"--scheme", "paper", "--param", "XSymHeight:uint=20"}, {"--row-height", "0.0667"}},
        {{"--scheme", "codewords", "--param", "Width:int=900"}, {"--width", "3"}},
        {{"--param", "ReaderInitialization:uint=1"}, {"--reader-init"}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(::testing::PrintToString(row.raw));
        EXPECT_EQ(Image(row.raw), Image(row.flags));
    }
}

TEST(RawParams, PrintedRecordsSentBackAloneGiveTheSameImage) {
    const std::vector<std::string> settings = {"--scheme", "paper", "--ecc", "3", "--xshave", "1", "--height", "1"};
    // The records are printed for "ABC", while Image below encodes its own message, so they must
    // not depend on the message.
    const RunResult printed = RunTool(With({"ABC", "--print-params"}, settings));
    ASSERT_EQ(printed.exitCode, 0) << printed.err;
    // The scheme is not given again. What makes this the paper scheme has to come back through the
    // printed records.
    std::vector<std::string> raw = {"--params-only"};
    // rfind with position 0 looks at the first character alone, so this drops the heading line and
    // keeps the records.
    for (const std::string &line : Lines(printed.out))
        if (line.rfind('#', 0) != 0)
            raw.insert(raw.end(), {"--param", line});
    // One flag plus two entries a record: more than 10 means at least five records were collected,
    // so two default images cannot pass for a round trip.
    ASSERT_GT(raw.size(), 10u);
    EXPECT_EQ(Image(raw), Image(settings));
}

TEST(RawParams, ParamsOnlySendsExactlyTheGivenRecords) {
    // The Vendor value reaches the tool as a\x00b\\, where the escapes stand for a zero byte and
    // one backslash. It must be printed in the same escaped form, so that the output can be used
    // as input again. A numeric type such as 5 is likewise printed as it was given.
    const RunResult r = RunTool({"ABC", "--params-only", "--param", "Resolution:double=300", "--param",
                                 "Width:double=0", "--param", "Height:double=0", "--param", "Vendor:bytes=a\\x00b\\\\",
                                 "--param", "Odd:5=-7", "--print-params"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(Lines(r.out),
              (std::vector<std::string>{"# general scheme, 5 records", "Resolution:double=300", "Width:double=0",
                                        "Height:double=0", "Vendor:bytes=a\\x00b\\\\", "Odd:5=-7"}));
    // The plug-in's own defaults: 4-pixel modules, rows of two, level "0".
    EXPECT_EQ(Image({"--params-only", "--param", "Resolution:double=300", "--param", "Width:double=0", "--param",
                     "Height:double=0"}),
              Image({"--ecc", "0", "--row-height", "0.02666667"}));
}

TEST(RawParams, ARecordOfAnotherTypeIsNotedAndPassedOver) {
    const RunResult r = RunTool({"ABC", "--param", "moduleWidth:int=3", "-o", "-"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.err.find("note: 'moduleWidth'"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("default"), std::string::npos) << r.err;
    // The mistyped record gives the image of the default width, 0.01333333 inch or 4 pixels, and
    // not the 3 it names. "ABC" is passed on because the two images must hold the same message.
    EXPECT_EQ(r.out, Image({"--param", "moduleWidth:double=0.01333333"}, "ABC"));
}

TEST(RawParams, MalformedRecordsAreUsageErrors) {
    struct Row {
        std::string param;
        const char *complaint;
    };
    // The limits are tried one step past their end: 2147483648 for an int, 65536 for a short, and
    // a name of 256 characters. In the path, \t is not an escape that the value syntax accepts.
    const Row rows[] = {
        {"Width", "NAME:TYPE=VALUE"},
        {"Width=3", "NAME:TYPE=VALUE"},
        {"Width:float=1", "TYPE must be"},
        {"Width:double=wide", "not a number"},
        {"Width:int=1.5", "not an integer"},
        {"Width:int=2147483648", "out of range"},
        {"ECC:short=65536", "out of range"},
        {"X:bytes=C:\\temp", "backslash"},
        {std::string(256, 'n') + ":int=1", "at most 255"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.param);
        const RunResult r = RunTool({"ABC", "--param", row.param, "-o", "-"});
        EXPECT_EQ(r.exitCode, 2);
        EXPECT_NE(r.err.find(row.complaint), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("usage:"), std::string::npos) << r.err;
        // Output was to go to standard output, so an empty one shows that no image bytes were sent
        // before the refusal.
        EXPECT_EQ(r.out, "");
    }
}

} // namespace
