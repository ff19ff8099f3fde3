// --batch: one message per line, each to its own file, failures by line.

#include <gtest/gtest.h>

#include "ToolSupport.h"

namespace {

using namespace tooltest;

// Line 3 holds a little more text than any symbol; line 4 is empty; line 5 ends in CRLF.
const std::string kBatch = "first label\nsecond label\n" + std::string(1900, 'x') + "\n\nfifth label\r\n";

// The expectation does not end the test: if no symbol is found, the bytes still go back and the
// caller's comparison runs too.
std::string DecodedFile(const std::string &path) {
    const Decoded d = Decode(ParsePng(ReadFile(path)).bitmap);
    EXPECT_TRUE(d.found) << path;
    return d.bytes;
}

TEST(Batch, OneBadLineIsReportedAndTheOthersWritten) {
    const TempDir dir;
    WriteFile(dir / "labels.txt", kBatch);
    const RunResult r = RunTool({"--batch", dir / "labels.txt", "--output-pattern", dir / "label-%04d.png"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("line 3: cannot encode: status 9"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("3 of 4 messages written, 1 failed (line 3)"), std::string::npos) << r.err;
    EXPECT_EQ(DecodedFile(dir / "label-0001.png"), "first label");
    EXPECT_EQ(DecodedFile(dir / "label-0002.png"), "second label");
    // The expected text has no trailing CR, so the whole CRLF must count as the line end.
    EXPECT_EQ(DecodedFile(dir / "label-0005.png"), "fifth label");
    EXPECT_FALSE(fs::exists(dir / "label-0003.png"));
    EXPECT_FALSE(fs::exists(dir / "label-0004.png"));
}

TEST(Batch, FailFastStopsAtTheBadLine) {
    const TempDir dir;
    WriteFile(dir / "labels.txt", kBatch);
    const RunResult r =
        RunTool({"--batch", dir / "labels.txt", "--output-pattern", dir / "label-%d.png", "--fail-fast"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("line 3"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("1 not tried (--fail-fast)"), std::string::npos) << r.err;
    EXPECT_TRUE(fs::exists(dir / "label-1.png"));
    EXPECT_TRUE(fs::exists(dir / "label-2.png"));
    EXPECT_FALSE(fs::exists(dir / "label-5.png"));
}

// The input name is relative and no pattern is given, so both the reading and the writing depend
// on the working directory passed as the last argument.
TEST(Batch, AllGoodLinesExitZeroWithTheDefaultPatternInTheWorkingDirectory) {
    const TempDir dir;
    WriteFile(dir / "labels.txt", "A-1\nB-2\nC-3");
    const RunResult r = RunTool({"--batch", "labels.txt", "--verify"}, {}, dir.Path().string());
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.err.find("3 of 3 messages written"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("failed"), std::string::npos) << r.err;
    EXPECT_EQ(DecodedFile(dir / "pdf417-0001.png"), "A-1");
    EXPECT_EQ(DecodedFile(dir / "pdf417-0003.png"), "C-3"); // the last line needs no line end
}

TEST(Batch, ReadsStandardInputAndWritesThePatternsFormat) {
    const TempDir dir;
    const RunResult r = RunTool({"--batch", "-", "--output-pattern", dir / "s%%-%02d.svg"}, "one\ntwo\n");
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(Decode(ParseSvg(ReadFile(dir / "s%-01.svg")).bitmap).bytes, "one");
    EXPECT_EQ(Decode(ParseSvg(ReadFile(dir / "s%-02.svg")).bitmap).bytes, "two");
}

// The last pattern does have exactly one number; it is there for its .jpg ending, which must be
// refused with the same status 2.
TEST(Batch, PatternsWithoutExactlyOneNumberAreUsageErrors) {
    for (const char *pattern : {"label.png", "label-%d-%d.png", "label-%s.png", "label-%x.png", "label-%04d.jpg"}) {
        SCOPED_TRACE(pattern);
        const TempDir dir;
        WriteFile(dir / "labels.txt", "A\n");
        const RunResult r = RunTool({"--batch", dir / "labels.txt", "--output-pattern", pattern}, {},
                                    dir.Path().string());
        EXPECT_EQ(r.exitCode, 2);
        EXPECT_NE(r.err.find("--output-pattern"), std::string::npos) << r.err;
        // The one entry is labels.txt itself. The patterns are relative, so running in this
        // directory makes a wrongly written image show up in the count.
        EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path()), fs::directory_iterator()), 1) << "files written";
    }
}

} // namespace
