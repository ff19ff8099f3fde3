// The grader against its peers: a symbol zint drew, and zxing-cpp reading the
// same simulated prints.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "GradingSupport.h"
#include "PrintModel.h"
#include "SymbolGrader.h"

#ifdef PDF417_HAVE_ZXING
#include <ZXing/ReadBarcode.h>
#endif

namespace {

// Runs the whole path through a PNG file, with no print model between: the shell draws it,
// ReadImageFile loads it and GradeSymbol reads it. A path that is empty or holds NOTFOUND skips
// the test instead of failing it.
TEST(PeerReader, FindsReadsAndGradesWhatZintDraws) {
    if (std::string(PDF417_ZINT_PATH).empty() || std::string(PDF417_ZINT_PATH).find("NOTFOUND") != std::string::npos)
        GTEST_SKIP() << "zint is not installed (scripts/setup installs it)";
    // Goes to the shell between single quotes, so it must hold none itself.
    const std::string message = "Drawn by zint: 0042, graded here.";
    const std::string path = gradetest::TempPath("zint.png");
    // The --secure value is the error correction level that r.level is compared with below; change
    // the two together.
    const std::string command = std::string("'") + PDF417_ZINT_PATH + "' -b 55 --secure=3 --scale=2 -o '" + path +
                                "' -d '" + message + "' >/dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    const GreyImage g = ReadImageFile(path);
    // Removed before anything is graded, so that a failed assertion below leaves no file behind.
    std::remove(path.c_str());
    const grading::GradeReport r = grading::GradeSymbol(grading::FromGrey(g));
    // An assertion, because the message and grades compared next mean nothing without a decode.
    ASSERT_TRUE(r.decoded) << r.problem;
    EXPECT_EQ(std::string(r.message.begin(), r.message.end()), message);
    EXPECT_EQ(r.level, 3);
    EXPECT_GE(r.overall, 3.5);
}

#ifdef PDF417_HAVE_ZXING
// bytes stays empty unless decoded is true.
struct Outcome {
    bool decoded = false;
    std::string bytes;
};

// Tries the print with up to two binarizers; a valid first result stands, and the second runs only
// after a failure.
Outcome ZXingRead(const grading::ReflectanceImage &print) {
    const GreyImage g = gradetest::Pad(grading::ToGrey(print), 40);
    // Its default local-average binarizer thins sharp bars that have lost ink
    // past reading; its global-histogram one is tried after it.
    ZXing::DecodeHints hints;
    // Limits the search to PDF417, so that a chance match in another symbology cannot count as a
    // read.
    hints.setFormats(ZXing::BarcodeFormat::PDF417);
    hints.setTryHarder(true);
    // The view only points into g's pixels, so g has to outlive both reads.
    const ZXing::ImageView view(g.pixels.data(), g.width, g.height, ZXing::ImageFormat::Lum);
    ZXing::Result result = ZXing::ReadBarcode(view, hints);
    if (!result.isValid()) {
        hints.setBinarizer(ZXing::Binarizer::GlobalHistogram);
        result = ZXing::ReadBarcode(view, hints);
    }
    Outcome o;
    o.decoded = result.isValid();
    // Raw bytes rather than text, since one message holds values such as 0xFE that a character set
    // conversion would change.
    if (o.decoded)
        o.bytes.assign(result.bytes().begin(), result.bytes().end());
    return o;
}

// Gain -0.6 X to +0.6 X on each axis, blur 0 and 1 dot, three kinds of
// message, levels 2 and 5: 300 prints.
TEST(PeerReader, AgreesWithZXingOnSimulatedPrints) {
    // The length counts 4 escaped bytes, the 8 characters of " binary " and the last byte; it must
    // follow any edit of the literal.
    const std::string messages[] = {"SHIPPING LABEL 4471 ROUTE B", std::string("\x10\x20\xfe\xff binary \x01", 13),
                                    "Mixed case, digits 2024-12-25 & marks!"};
    const double gains[] = {-0.6, -0.3, 0, 0.3, 0.6};
    const int x = 4;
    int cases = 0, agree = 0, inRange = 0, zxingInRange = 0, onlyGrader = 0, onlyZXing = 0;
    for (const std::string &message : messages)
        for (const int level : {2, 5}) {
            // One symbol serves all 50 prints of its message and level.
            const gradetest::Drawn d = gradetest::Encode(message, x, level);
            for (const double gx : gains)
                for (const double gy : gains)
                    for (const double blur : {0.0, 1.0}) {
                        SCOPED_TRACE(testing::Message() << "gain " << gx << " X, " << gy << " X, blur " << blur
                                                        << ", level " << level << ", " << message);
                        grading::PrintSettings s;
                        // Gains are listed as fractions of X and scaled here: -0.6 at x = 4
                        // becomes -2.4.
                        s.gainX = gx * x;
                        s.gainY = gy * x;
                        s.blur = blur;
                        const grading::ReflectanceImage print = grading::SimulatePrint(d.raster.View(), s);
                        const grading::GradeReport r = grading::GradeSymbol(print);
                        const Outcome z = ZXingRead(print);
                        ++cases;
                        // Two failures count as agreement too, so onlyGrader and onlyZXing
                        // together make up the rest.
                        agree += r.decoded == z.decoded;
                        onlyGrader += r.decoded && !z.decoded;
                        onlyZXing += !r.decoded && z.decoded;
                        if (std::getenv("GRADING_TRACE") && r.decoded != z.decoded)
                            std::printf("%s %g %g %g L%d: %s\n", r.decoded ? "grader" : "zxing", gx, gy, blur, level,
                                        r.problem.c_str());
                        if (r.decoded && z.decoded) {
                            EXPECT_EQ(std::string(r.message.begin(), r.message.end()), z.bytes);
                        }
                        // Both readers must succeed only here, at 3 of the 5 gains on each axis:
                        // 108 of the 300 prints.
                        if (std::fabs(gx) <= 0.3 && std::fabs(gy) <= 0.3) {
                            EXPECT_TRUE(r.decoded) << r.problem;
                            EXPECT_TRUE(z.decoded);
                        }
                        zxingInRange += std::fabs(gx) <= 0.3 && std::fabs(gy) <= 0.3 && z.decoded;
                        inRange += std::fabs(gx) <= 0.3 && std::fabs(gy) <= 0.3;
                        // Checked at every gain: past 0.3 X the grader may fail to read, but it
                        // may not misread.
                        if (r.decoded) {
                            EXPECT_EQ(std::string(r.message.begin(), r.message.end()), message);
                        }
                    }
        }
    // 3 messages, 2 levels, 5 by 5 gains and 2 blurs; a changed list has to change this number.
    EXPECT_EQ(cases, 300);
    // The prints they disagree on are those past 0.3 X of loss without blur,
    // which zxing-cpp gives up on and the grader's edge-to-similar-edge
    // reading still reads.
    EXPECT_GE(agree * 10, cases * 9);
    std::printf("grader and zxing-cpp agree on %d of %d prints (only the grader reads %d, only zxing-cpp %d); "
                "zxing-cpp reads %d of the %d within 0.3 X\n",
                agree, cases, onlyGrader, onlyZXing, zxingInRange, inRange);
    RecordProperty("agreement", agree);
}
#endif

} // namespace
