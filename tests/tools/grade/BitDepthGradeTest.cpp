// The same symbol at every sample depth grades the same, to the byte of the
// report: a 16-bit file is not re-encoded on the way to reflectance.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include "lib/grading/GradingSupport.h"
#include "lib/imagefile/PngFixture.h"

namespace {

// Bars of 5505/65535 (0.084 of white) on white paper, as 16 and as 8 bits.
imagetest::PngPicture Picture(const GreyImage &symbol, int depth) {
    imagetest::PngPicture p;
    p.width = static_cast<uint32_t>(symbol.width);
    p.height = static_cast<uint32_t>(symbol.height);
    p.depth = depth;
    for (const uint8_t v : symbol.pixels)
        p.samples.push_back(static_cast<uint16_t>(depth == 16 ? (v ? 65535 : 5505) : (v ? 255 : 21)));
    return p;
}

TEST(BitDepthGrade, ASixteenBitPngGradesLikeItsEightBitTwin) {
    const GreyImage symbol = gradetest::Pad(gradetest::Encode("Reflectance at every depth", 3, 2).grey, 12);
    std::string reports[2];
    for (const int depth : {8, 16}) {
        const std::string path = gradetest::TempPath("depth" + std::to_string(depth) + ".png");
        std::ofstream(path, std::ios::binary) << imagetest::PngBytes(Picture(symbol, depth));
        const gradetest::ToolRun run = gradetest::RunTool(PDF417_GRADE_PATH, "'" + path + "'", 60);
        std::remove(path.c_str());
        EXPECT_EQ(run.status, 0) << run.out;
        reports[depth / 16] = run.out;
    }
    EXPECT_EQ(reports[1], reports[0]);
    EXPECT_NE(reports[1].find("Rmin                           0.082   A (4.0)"), std::string::npos) << reports[1];
    EXPECT_NE(reports[1].find("overall grade: A (4.0)"), std::string::npos) << reports[1];
}

} // namespace
