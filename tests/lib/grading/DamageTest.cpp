// Blotted codewords: recovered while erasures and errors leave the two check
// codewords kept for detection (e + 2t <= d - 2), with the unused correction
// the formula gives; beyond that margin, F, "does not decode" and no message.
#include <gtest/gtest.h>

#include <png.h>

#include <array>
#include <cstdio>
#include <cstring>

#include "GradeMap.h"
#include "GradingSupport.h"
#include "SymbolGrader.h"

namespace {

struct Blot {
    int level;
    int count;
    bool black;
};

class Blotted : public ::testing::TestWithParam<Blot> {};

// Covers codeword i's cell, leaving its neighbours their edges: a black blot
// keeps the cell's last module (part of its last space), a white one its
// first (part of its first bar).
void Cover(GreyImage &g, const grading::GradeReport &clean, size_t i, bool black) {
    const grading::CodewordResult &c = clean.codewords[i];
    const grading::RowResult &row = clean.rowResults[c.row];
    const grading::SymbolFrame &f = clean.frame;
    const double left = black ? c.left : c.left + f.module;
    const double right = black ? c.right - f.module : c.right;
    for (double v = row.top; v < row.bottom; v += 0.5)
        for (double u = left; u < right; u += 0.5) {
            const int x = static_cast<int>(f.X(u, v)), y = static_cast<int>(f.Y(u, v));
            g.Row(y)[x] = black ? 0 : 255;
        }
}

TEST_P(Blotted, RecoveredWithinCapacityOnly) {
    const Blot b = GetParam();
    const std::string message = "Damage within capacity is corrected, beyond it is not.";
    GreyImage g = gradetest::Encode(message, 4, b.level).grey;
    const grading::GradeReport clean = grading::GradeSymbol(grading::FromGrey(g));
    ASSERT_TRUE(clean.decoded) << clean.problem;
    const size_t total = clean.codewords.size();
    const size_t stride = total / static_cast<size_t>(b.count);
    for (int k = 0; k < b.count; ++k)
        Cover(g, clean, k * stride + stride / 2, b.black);
    const grading::GradeReport r = grading::GradeSymbol(grading::FromGrey(g));
    const int d = 2 << b.level;
    if (b.count <= d - 2) {
        ASSERT_TRUE(r.decoded) << r.problem << " (" << r.erasures << " unread of " << total << ")";
        EXPECT_EQ(std::string(r.message.begin(), r.message.end()), message);
        EXPECT_EQ(r.erasures + 2 * r.errors, b.count);
        EXPECT_NEAR(r.uec, std::max(0.0, 1.0 - static_cast<double>(b.count) / (d - 2)), 1e-9);
        EXPECT_NEAR(r.yield, 1.0 - r.erasures / static_cast<double>(total), 1e-9);
    } else {
        EXPECT_FALSE(r.decoded);
        EXPECT_NE(r.problem.find("does not decode"), std::string::npos) << r.problem;
        EXPECT_TRUE(r.message.empty());
        EXPECT_EQ(r.overall, 0);
    }
}

const Blot kBlots[] = {
    {2, 1, false},  {2, 3, true},  {2, 6, false},  {2, 7, true},  {2, 8, true},   {2, 9, false}, {3, 10, true},
    {3, 14, false}, {3, 15, true}, {3, 16, false}, {3, 17, true}, {5, 40, false}, {5, 48, true}, {5, 65, false},
};

// Codeword from's cell drawn over codeword to's, in a row of the same
// cluster: a valid codeword in the wrong place, which reads as an error.
void Copy(GreyImage &g, const grading::GradeReport &clean, size_t from, size_t to) {
    const grading::CodewordResult &a = clean.codewords[from], &b = clean.codewords[to];
    const grading::RowResult &ra = clean.rowResults[a.row], &rb = clean.rowResults[b.row];
    const grading::SymbolFrame &f = clean.frame;
    const GreyImage source = g;
    for (double v = 0; v < ra.bottom - ra.top && v < rb.bottom - rb.top; v += 0.5)
        for (double u = 0; u < a.right - a.left; u += 0.5) {
            const int sx = static_cast<int>(f.X(a.left + u, ra.top + v)),
                      sy = static_cast<int>(f.Y(a.left + u, ra.top + v));
            const int x = static_cast<int>(f.X(b.left + u, rb.top + v)),
                      y = static_cast<int>(f.Y(b.left + u, rb.top + v));
            g.Row(y)[x] = source.Row(sy)[sx];
        }
}

// Eight erasures at level 2 use up all eight check codewords: any values in
// their place satisfy every check, so a wrong data codeword reads as a
// message that is not the symbol's.
TEST(CorrectionMargin, AllCheckCodewordsUsedUpDoesNotDecode) {
    const std::string message = "Hello PDF417";
    GreyImage g = gradetest::Encode(message, 4, 2).grey;
    const grading::GradeReport clean = grading::GradeSymbol(grading::FromGrey(g));
    ASSERT_TRUE(clean.decoded) << clean.problem;
    ASSERT_EQ(clean.columns, 1);
    const size_t total = clean.codewords.size();
    ASSERT_GE(total, 13u);
    for (size_t i = total - 8; i < total; ++i)
        Cover(g, clean, i, false);
    // A data codeword over the one three rows on, in the same cluster.
    Copy(g, clean, 1, 4);
    const grading::GradeReport r = grading::GradeSymbol(grading::FromGrey(g));
    EXPECT_EQ(r.erasures, 8);
    EXPECT_EQ(r.codewords[4].read, clean.codewords[1].read);
    EXPECT_FALSE(r.decoded) << "read as " << std::string(r.message.begin(), r.message.end());
    EXPECT_NE(r.problem.find("does not decode"), std::string::npos) << r.problem;
    EXPECT_TRUE(r.message.empty());
    EXPECT_EQ(r.overall, 0);

    // As pdf417-grade reports it: F, exit 1, and no message in the JSON.
    const std::string path = gradetest::TempPath("margin.pgm");
    {
        std::FILE *f = std::fopen(path.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fprintf(f, "P5\n%d %d\n255\n", g.width, g.height);
        std::fwrite(g.pixels.data(), 1, g.pixels.size(), f);
        ASSERT_EQ(std::fclose(f), 0);
    }
    const gradetest::ToolRun text = gradetest::RunTool(PDF417_GRADE_PATH, "'" + path + "'", 120);
    EXPECT_EQ(text.status, 1) << text.out;
    EXPECT_NE(text.out.find("does not decode"), std::string::npos) << text.out;
    EXPECT_EQ(text.out.find("message ("), std::string::npos) << text.out;
    const gradetest::ToolRun json = gradetest::RunTool(PDF417_GRADE_PATH, "--json '" + path + "'", 120);
    EXPECT_EQ(json.status, 1) << json.out;
    EXPECT_NE(json.out.find("\"decoded\": false"), std::string::npos) << json.out;
    EXPECT_NE(json.out.find("\"message_hex\": null"), std::string::npos) << json.out;
    std::remove(path.c_str());
}

// With an aperture of 3 X no codeword reads through it, and the single-pixel
// re-read stands in: it too decodes only within the margin, and a symbol it
// decodes grades F.
class FineReread : public ::testing::TestWithParam<int> {};

TEST_P(FineReread, DecodesOnlyWithinTheMargin) {
    const int blots = GetParam();
    const std::string message = "Damage within capacity is corrected, beyond it is not.";
    GreyImage g = gradetest::Encode(message, 4, 2).grey;
    const grading::GradeReport clean = grading::GradeSymbol(grading::FromGrey(g));
    ASSERT_TRUE(clean.decoded) << clean.problem;
    for (int k = 0; k < blots; ++k) {
        const size_t stride = clean.codewords.size() / static_cast<size_t>(blots);
        Cover(g, clean, k * stride + stride / 2, false);
    }
    grading::GradeOptions wide;
    wide.apertureModules = 3;
    const grading::GradeReport r = grading::GradeSymbol(grading::FromGrey(g), wide);
    EXPECT_EQ(r.erasures, static_cast<int>(clean.codewords.size()));
    if (blots <= 8 - 2) {
        ASSERT_TRUE(r.decoded) << r.problem;
        EXPECT_TRUE(r.readOnlyFinely);
        EXPECT_EQ(std::string(r.message.begin(), r.message.end()), message);
    } else {
        EXPECT_FALSE(r.decoded);
        EXPECT_NE(r.problem.find("does not decode"), std::string::npos) << r.problem;
        EXPECT_TRUE(r.message.empty());
    }
    EXPECT_EQ(r.overall, 0);
}

INSTANTIATE_TEST_SUITE_P(Blots, FineReread, ::testing::Values(0, 6, 7, 8),
                         [](const ::testing::TestParamInfo<int> &i) { return std::to_string(i.param) + "_unread"; });

class MemorySink : public ByteSink {
public:
    void Write(const void *data, size_t size) override {
        bytes.insert(bytes.end(), static_cast<const uint8_t *>(data), static_cast<const uint8_t *>(data) + size);
    }
    std::vector<uint8_t> bytes;
};

// The map tints a read codeword green and an unread one red.
TEST(GradeMap, TintsEachCodewordByItsGrade) {
    GreyImage g = gradetest::Encode("A map of the damage, codeword by codeword.", 4, 2).grey;
    const grading::GradeReport clean = grading::GradeSymbol(grading::FromGrey(g));
    ASSERT_TRUE(clean.decoded) << clean.problem;
    const size_t blotted = clean.codewords.size() / 2;
    Cover(g, clean, blotted, false);
    const grading::ReflectanceImage image = grading::FromGrey(g);
    const grading::GradeReport r = grading::GradeSymbol(image);
    ASSERT_TRUE(r.decoded) << r.problem;
    ASSERT_EQ(r.codewords[blotted].read, -1);
    MemorySink sink;
    grading::WriteGradeMap(sink, image, r, std::nullopt);
    png_image png;
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_memory(&png, sink.bytes.data(), sink.bytes.size()));
    png.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(png));
    ASSERT_TRUE(png_image_finish_read(&png, nullptr, rgb.data(), 0, nullptr));
    // Where a cell's diagonal would not run: a quarter in from its left, at mid-height.
    auto colour = [&](const grading::CodewordResult &c) {
        const grading::RowResult &row = r.rowResults[c.row];
        const double u = c.left + (c.right - c.left) / 4, v = row.top + (row.bottom - row.top) / 2;
        const size_t at = (static_cast<size_t>(r.frame.Y(u, v)) * png.width + static_cast<size_t>(r.frame.X(u, v))) * 3;
        return std::array<int, 3>{rgb[at], rgb[at + 1], rgb[at + 2]};
    };
    const std::array<int, 3> red = colour(r.codewords[blotted]), green = colour(r.codewords[0]);
    EXPECT_GT(red[0], red[1] + 50);
    EXPECT_GT(green[1], green[0] + 50);
}

INSTANTIATE_TEST_SUITE_P(Blots, Blotted, ::testing::ValuesIn(kBlots), [](const ::testing::TestParamInfo<Blot> &i) {
    return "level" + std::to_string(i.param.level) + "_" + std::to_string(i.param.count) +
           (i.param.black ? "_black" : "_white");
});

} // namespace
