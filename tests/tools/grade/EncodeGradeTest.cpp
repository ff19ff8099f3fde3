// pdf417-encode --grade: what it draws, graded as it would print.
#include <gtest/gtest.h>

#include <cstdio>

#include "lib/grading/GradingSupport.h"

namespace {

using gradetest::ToolRun;

// Runs pdf417-encode with --grade and checks its exit status and printed text. One test reads back
// the drawn image and the modelled print, one draws modules too thin to survive their print, and
// one passes print settings that must be refused. The tests tell three statuses apart: 0 for a
// print that passes, 1 for one that fails, 2 for a command line that is refused.
ToolRun EncodeTool(const std::string &args) { return gradetest::RunTool(PDF417_ENCODE_PATH, args, 120); }

TEST(EncodeGrade, GradesWhatItDrawsAsPrinted) {
    const std::string image = gradetest::TempPath("graded.png"), print = gradetest::TempPath("print.png");
    const ToolRun e = EncodeTool("'Graded as printed' --resolution 300 --module-width 0.01 --row-height 0.03 -o '" +
                                 image + "' --grade --print-gain 0.1X --print-blur 0.5 --margin --print-model '" +
                                 print + "'");
    EXPECT_EQ(e.status, 0) << e.out;
    // At 300 dots an inch a module of 0.01 inch is 3 dots, so a gain of 0.1 X is 0.30 dots.
    EXPECT_NE(e.out.find("graded: a simulated print of the image: gain +0.30 dots (+0.10 X) both ways, blur 0.50 dots"),
              std::string::npos)
        << e.out;
    EXPECT_NE(e.out.find("message (17 bytes): Graded as printed"), std::string::npos) << e.out;
    EXPECT_NE(e.out.find("keeps C"), std::string::npos);
    EXPECT_NE(e.out.find("for this printer, encode with --xshave"), std::string::npos);
    const GreyImage drawn = ReadImageFile(image), printed = ReadImageFile(print);
    // The print is modelled on the drawn image's own pixel grid, so neither side may change.
    EXPECT_EQ(printed.width, drawn.width);
    EXPECT_EQ(printed.height, drawn.height);
    std::remove(image.c_str());
    std::remove(print.c_str());
}

TEST(EncodeGrade, FailsAPrintThatWouldNotPass) {
    const std::string image = gradetest::TempPath("thin.png");
    // Modules of 1 dot losing 0.6 X: nothing is left to read.
    const ToolRun e = EncodeTool("ABC --resolution 300 --module-width 0.0034 -o '" + image +
                                 "' --print-gain -0.6X --grade");
    // Status 1, not 2: the settings are valid, and it is the grade that fails.
    EXPECT_EQ(e.status, 1) << e.out;
    EXPECT_NE(e.out.find("the printed symbol:"), std::string::npos) << e.out;
    std::remove(image.c_str());
}

TEST(EncodeGrade, RefusesBadPrintSettings) {
    for (const char *args : {"--print-gain 5X", "--print-gain a,b", "--print-blur 30", "--print-model",
                             "--print-model print.svg", "--print-model print.pbm"}) {
        SCOPED_TRACE(args);
        const ToolRun e = EncodeTool(std::string("ABC -o - --grade ") + args);
        EXPECT_EQ(e.status, 2) << e.out;
    }
}

} // namespace
