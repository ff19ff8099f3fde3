// --batch: one message per line, each to its own file, failures by line.

#include <gtest/gtest.h>

#include "ToolSupport.h"

namespace {

using namespace tooltest;

// Line 3 holds a little more text than any symbol; line 4 is empty; line 5 ends in CRLF.
const std::string kBatch = "first label\nsecond label\n" + std::string(1900, 'x') + "\n\nfifth label\r\n";

// A symbol that is not found marks the test as failed but does not stop it, so the caller's
// comparison still reports what came back.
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
    EXPECT_EQ(DecodedFile(dir / "label-0005.png"), "fifth label");
    EXPECT_FALSE(fs::exists(dir / "label-0003.png"));
    EXPECT_FALSE(fs::exists(dir / "label-0004.png"));
}

TEST(Batch, FailFastStopsAtTheBadLine) {
    const TempDir dir;
    WriteFile(dir / "labels.txt", kBatch);
    const RunResult r = RunTool(
        {"--batch", dir / "labels.txt", "--output-pattern", dir / "label-%d.png", "--fail-fast"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("line 3"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("1 not tried (--fail-fast)"), std::string::npos) << r.err;
    EXPECT_TRUE(fs::exists(dir / "label-1.png"));
    EXPECT_TRUE(fs::exists(dir / "label-2.png"));
    EXPECT_FALSE(fs::exists(dir / "label-5.png"));
}

// Both the relative input name and the default output names resolve against the working directory
// given to RunTool, so the images land beside labels.txt.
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

// Four patterns have no usable number or one too many; label-%04d.jpg has a proper number and is
// refused for its ending.
TEST(Batch, PatternsWithoutExactlyOneNumberAreUsageErrors) {
    for (const char *pattern : {"label.png", "label-%d-%d.png", "label-%s.png", "label-%x.png", "label-%04d.jpg"}) {
        SCOPED_TRACE(pattern);
        const TempDir dir;
        WriteFile(dir / "labels.txt", "A\n");
        const RunResult r = RunTool({"--batch", dir / "labels.txt", "--output-pattern", pattern}, {},
                                    dir.Path().string());
        EXPECT_EQ(r.exitCode, 2);
        EXPECT_NE(r.err.find("--output-pattern"), std::string::npos) << r.err;
        // Only labels.txt may be there: a usage error has to come before the first image is
        // written.
        EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path()), fs::directory_iterator()), 1) << "files written";
    }
}

} // namespace

namespace {

using namespace tooltest;

// The input has no end, so a tool that collected all lines before encoding would never produce
// e-50.pbm. The test passes only if reading, encoding and writing overlap.
TEST(BatchStreaming, AnEndlessPipeWritesImagesWhileItRuns) {
    const TempDir dir;
    // ulimit -v counts in KiB, so 1048576 is 1 GiB of address space for the shell and what it
    // starts. It is set only where such limits work; elsewhere the time limit alone decides.
    const std::string limit = AddressLimitsWork() ? "ulimit -v 1048576; " : "";
    const std::string command = limit + "yes 'endless label' | " + ShellToolCommand() +
                                " --batch - -j 2 --output-pattern " + ShellQuoted(dir / "e-%d.pbm");
    // The first images must be in place long before the input could end.
    const bool wrote = RunShellUntil(
        command, [&] { return fs::exists(dir / "e-50.pbm"); }, 5);
    // Fatal, because the reads below need both files to exist.
    ASSERT_TRUE(wrote) << "no images within 5 seconds";
    EXPECT_EQ(Decode(ParsePbm(ReadFile(dir / "e-1.pbm")).bitmap).bytes, "endless label");
    EXPECT_EQ(Decode(ParsePbm(ReadFile(dir / "e-50.pbm")).bitmap).bytes, "endless label");
}

TEST(BatchStreaming, AMissingFolderStopsTheBatchWithOneMessage) {
    const TempDir dir;
    std::string lines; // more than one read's worth, to count the rest across reads
    for (int i = 1; i <= 8000; ++i)
        lines += "label " + std::to_string(i) + "\n";
    // The lines come to 86893 bytes in all, from 8 bytes for "label 1" to 11 for "label 8000",
    // line ends included.
    WriteFile(dir / "labels.txt", lines);
    for (const char *jobs : {"1", "8"}) {
        SCOPED_TRACE(jobs);
        RunLimits limits;
        limits.timeoutSeconds = 10;
        const RunResult r = RunToolLimited(
            {"--batch", dir / "labels.txt", "-j", jobs, "--output-pattern", dir / "missing/label-%04d.png"}, {},
            limits);
        EXPECT_EQ(r.exitCode, 1);
        const std::vector<std::string> errLines = Lines(r.err);
        // Counts the lines with the system's error text, so that a second worker reporting the
        // same missing folder fails the test.
        EXPECT_EQ(std::count_if(
                      errLines.begin(), errLines.end(),
                      [](const std::string &l) { return l.find("No such file or directory") != std::string::npos; }),
                  1)
            << r.err;
        EXPECT_NE(r.err.find("line 1: cannot write"), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("0 of 8000 messages written, 1 failed (line 1), 7999 not tried"), std::string::npos)
            << r.err;
    }
}

TEST(BatchStreaming, ALineOverTheLimitFailsAloneAndTheOthersAreWritten) {
    const TempDir dir;
    WriteFile(dir / "labels.txt", "before\n" + std::string(100000, 'y') + "\nafter\n");
    const RunResult r = RunTool({"--batch", dir / "labels.txt", "--output-pattern", dir / "l-%d.png"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("line 2: input is larger than 2048 bytes; at --ecc 2 one symbol holds up to 1836 bytes of "
                         "upper-case text or digits, or up to 1101 bytes of other data"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(DecodedFile(dir / "l-1.png"), "before");
    EXPECT_EQ(DecodedFile(dir / "l-3.png"), "after");
}

// Files by name and content.
std::map<std::string, std::string> Contents(const fs::path &dir) {
    // A map sorts by name, so two directories compare equal whatever order the iterator lists
    // their entries in.
    std::map<std::string, std::string> files;
    for (const auto &entry : fs::directory_iterator(dir))
        files[entry.path().filename().string()] = ReadFile(entry.path().string());
    return files;
}

// The run with one job sets the reference, and the runs with 3 and 12 jobs must match it in files,
// in error text including its order, and in exit status.
TEST(BatchParallel, ThreadsChangeNeitherFilesNorMessagesNorExitStatus) {
    std::string lines;
    // No two of the special cases fall on the same line up to 300: 3 lines are too long for a
    // symbol, 7 are over the input limit and 6 are blank, which leaves 284 labels.
    for (int i = 1; i <= 300; ++i) {
        if (i % 97 == 0)
            lines += std::string(1900, 'x') + "\n"; // too long for a symbol
        else if (i % 41 == 0)
            lines += std::string(3000, 'z') + "\n"; // over the input limit
        else if (i % 50 == 0)
            lines += "\r\n";
        else
            lines += "label " + std::to_string(i * 7919) + "\n";
    }
    const std::vector<std::vector<std::string>> flagSets = {{"-v"}, {"--fail-fast"}, {"--verify", "--format", "pbm"}};
    for (const std::vector<std::string> &flags : flagSets) {
        SCOPED_TRACE(flags.front());
        std::optional<RunResult> first;
        std::map<std::string, std::string> firstFiles;
        for (const char *jobs : {"1", "3", "12"}) {
            SCOPED_TRACE(jobs);
            // Each run gets its own directory, so files left by an earlier job count cannot hide
            // missing ones.
            const TempDir dir;
            WriteFile(dir / "labels.txt", lines);
            // Has to exist beforehand, as a missing folder stops the batch. It also keeps
            // labels.txt out of the compared files.
            fs::create_directory(dir / "out");
            // Relative names keep the random name of the temporary directory out of the messages,
            // which are compared between runs below.
            std::vector<std::string> args = {"--batch", "labels.txt", "--output-pattern", "out/%03d.png", "-j", jobs};
            args.insert(args.end(), flags.begin(), flags.end());
            const RunResult r = RunTool(args, {}, dir.Path().string());
            const std::map<std::string, std::string> files = Contents(dir / "out");
            if (!first) {
                first = r;
                firstFiles = files;
                EXPECT_EQ(r.exitCode, 1);
                // With --fail-fast the first bad line is 41, so 40 labels come before it;
                // otherwise all 284 can be written. The bounds lie a little below both, and make
                // sure that the runs do not agree merely by writing nothing.
                EXPECT_GT(files.size(), flags.front() == "--fail-fast" ? 30u : 280u);
                continue;
            }
            EXPECT_EQ(r.exitCode, first->exitCode);
            EXPECT_EQ(r.err, first->err);
            // Compared inside EXPECT_TRUE so that a mismatch prints the two file counts and not
            // the contents of hundreds of images.
            EXPECT_TRUE(files == firstFiles) << files.size() << " files against " << firstFiles.size();
        }
    }
}

} // namespace
