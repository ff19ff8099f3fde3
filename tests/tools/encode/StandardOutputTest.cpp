// Every tool's standard output: what could not be written is a failure, said
// on standard error, and a closed stream never takes in a file's bytes.

#include <gtest/gtest.h>

#include "ToolSupport.h"

namespace {

using namespace tooltest;

struct Writer {
    const char *what;
    const char *program;
    std::vector<std::string> args; // "@IMAGE" stands for a symbol's PNG
};

std::vector<std::string> WithImage(std::vector<std::string> args, const std::string &image) {
    for (std::string &a : args)
        if (a == "@IMAGE")
            a = image;
    return args;
}

TEST(StandardOutput, WhatDoesNotArriveFailsTheRun) {
    const TempDir dir;
    const std::string image = dir / "symbol.png";
    ASSERT_EQ(RunTool({"Standard output", "-o", image}).exitCode, 0);
    std::vector<Writer> writers = {
        {"pdf417-encode --help", PDF417_ENCODE_PATH, {"--help"}},
        {"pdf417-encode --version", PDF417_ENCODE_PATH, {"--version"}},
        {"pdf417-encode --info", PDF417_ENCODE_PATH, {"--info"}},
        {"pdf417-encode --print-params", PDF417_ENCODE_PATH, {"ABC", "--print-params"}},
        {"pdf417-encode -o -", PDF417_ENCODE_PATH, {"ABC", "-o", "-"}},
        {"pdf417-encode --grade", PDF417_ENCODE_PATH, {"ABC", "-o", "-", "--grade"}},
        {"pdf417-grade", PDF417_GRADE_PATH, {"@IMAGE"}},
        {"pdf417-grade --json", PDF417_GRADE_PATH, {"@IMAGE", "--json"}},
        {"pdf417-grade --help", PDF417_GRADE_PATH, {"--help"}},
        {"pdf417-grade --version", PDF417_GRADE_PATH, {"--version"}},
#ifdef PDF417_GUIDE_PATH
        {"pdf417-host-guide guide", PDF417_GUIDE_PATH, {"guide", "1.0.0"}},
#endif
        {"pdf417-encode --grade to a file", PDF417_ENCODE_PATH, {"ABC", "-o", "@IMAGE", "--grade"}},
    };
    for (const Writer &w : writers) {
        for (const bool closed : {false, true}) {
            SCOPED_TRACE(std::string(w.what) + (closed ? ", standard output closed" : ", standard output full"));
            RunLimits limits;
            limits.stdoutClosed = closed;
            limits.stdoutPath = closed ? std::string() : "/dev/full";
            const RunResult r = RunToolLimited(WithImage(w.args, image), {}, limits, w.program);
            EXPECT_EQ(r.exitCode, 1) << r.err;
            EXPECT_NE(r.err.find("cannot write"), std::string::npos) << r.err;
            EXPECT_NE(r.err.find("standard output"), std::string::npos) << r.err;
        }
    }
}

// pdf417-encode --grade reports where pdf417-grade does, the same report for
// the same image and print, so that "> report.txt" keeps it; with the image
// itself on standard output the report goes to standard error.
TEST(StandardOutput, TheGradeReportGoesWherePdf417GradesGoes) {
    const TempDir dir;
    const std::vector<std::string> print = {"--print-gain", "0.1X", "--print-blur", "0.5"};
    std::vector<std::string> encode = {"Report 0042", "-o", dir / "label.png", "--grade"};
    encode.insert(encode.end(), print.begin(), print.end());
    const RunResult encoded = RunTool(encode);
    ASSERT_EQ(encoded.exitCode, 0) << encoded.err;
    std::vector<std::string> grade = {dir / "label.png"};
    grade.insert(grade.end(), print.begin(), print.end());
    const RunResult graded = RunTool(grade, {}, {}, PDF417_GRADE_PATH);
    ASSERT_EQ(graded.exitCode, 0) << graded.err;
    EXPECT_EQ(encoded.out, graded.out);
    EXPECT_EQ(encoded.err.find("graded:"), std::string::npos) << encoded.err;

    encode[2] = "-";
    const RunResult piped = RunTool(encode);
    ASSERT_EQ(piped.exitCode, 0) << piped.err;
    EXPECT_EQ(Decode(ParsePbm(piped.out).bitmap).bytes, "Report 0042");
    EXPECT_NE(piped.err.find("overall grade: "), std::string::npos) << piped.err;
}

TEST(StandardOutput, ARunThatWritesNothingThereIsNotFailedByIt) {
    const TempDir dir;
    WriteFile(dir / "labels.txt", "one\ntwo\n");
    RunLimits limits;
    limits.stdoutClosed = true;
    const RunResult single = RunToolLimited({"ABC", "-o", dir / "abc.png"}, {}, limits);
    EXPECT_EQ(single.exitCode, 0) << single.err;
    EXPECT_EQ(Decode(ParsePng(ReadFile(dir / "abc.png")).bitmap).bytes, "ABC");
    const RunResult batch = RunToolLimited({"--batch", dir / "labels.txt", "--output-pattern", dir / "l-%d.pbm"}, {},
                                           limits);
    EXPECT_EQ(batch.exitCode, 0) << batch.err;
}

// With standard error closed, a batch's messages about failing lines are
// written while other lines' files are open: none of them may land there.
TEST(StandardOutput, AClosedStreamTakesInNoFilesBytes) {
    const TempDir dir;
    std::string lines;
    for (int i = 1; i <= 60; ++i)
        lines += (i % 3 == 0 ? std::string(2100, 'x') : "label " + std::to_string(i)) + "\n";
    RunLimits limits;
    limits.stderrClosed = true;
    // From standard input, so that no file of the tool's own holds the free descriptor.
    const RunResult r = RunToolLimited({"--batch", "-", "--output-pattern", dir / "l-%02d.pbm", "-j", "4"}, lines,
                                       limits);
    EXPECT_EQ(r.exitCode, 1);
    for (int i = 1; i <= 60; ++i) {
        if (i % 3 == 0)
            continue;
        char name[16];
        std::snprintf(name, sizeof name, "l-%02d.pbm", i);
        SCOPED_TRACE(name);
        EXPECT_EQ(Decode(ParsePbm(ReadFile(dir / name)).bitmap).bytes, "label " + std::to_string(i));
    }
}

TEST(StandardOutput, TheManPageWriterChecksWhatItWrote) {
    const RunResult r = RunToolLimited({PDF417_PLUGIN_PATH, "1.0.0", "2026-01-01", "/usr/lib", "/dev/full"}, {},
                                       RunLimits{}, PDF417_MANPAGE_WRITER_PATH);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("No space left on device"), std::string::npos) << r.err;
}

} // namespace
