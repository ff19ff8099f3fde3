// Rasterising an X-sequence: centring, quiet zone, shaving and clipping.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "render/PDF417ImageBuilder.h"
#include "render/PDF417XSequenceBuilder.h"
#include "render/support/PixelRule.h"

namespace {

ImageLayout Drawing(int32_t mw, int32_t mh, int32_t xShave, int32_t yShave, int32_t columns, int32_t rows,
                    int32_t width, int32_t height) {
    ImageLayout layout{};
    layout.moduleWidth = mw;
    layout.moduleHeight = mh;
    layout.xShave = xShave;
    layout.yShave = yShave;
    layout.columns = columns;
    layout.rows = rows;
    layout.imageWidth = width;
    layout.imageHeight = height;
    return layout;
}

std::vector<unsigned char> Bytes(const PmpImage &image) {
    return std::vector<unsigned char>(image.Pixels(), image.Pixels() + image.Size());
}

// The drawing rule as written: one FillRect per bar, from the pen position
// and the band of the row, over an image that starts all background.
std::vector<unsigned char> RuleImage(const std::string &xsequence, int64_t mw, int64_t mh, int64_t xShave,
                                     int64_t yShave, int64_t columns, int64_t rows, int64_t width, int64_t height) {
    PmpImage image(static_cast<int32_t>(width), static_cast<int32_t>(height));
    constexpr int32_t kBar = 0;
    constexpr int32_t kSpace = 255;
    const int64_t left = (width - (17 * columns + 73) * mw) / 2 + 2 * mw;
    const int64_t top = (height - 4 * mw - mh * rows) / 2 + 2 * mw;
    int64_t x = left;
    int64_t bandTop = top + yShave;
    int64_t bandBottom = top + mh - yShave;
    int32_t colour = kBar;
    for (const char ch : xsequence) {
        if (ch == '\n') {
            bandTop += mh;
            bandBottom += mh;
            x = left;
            colour = kBar;
            continue;
        }
        const int64_t w = (ch - '0') * mw;
        testpixels::FillRect(image, x + xShave, bandTop, x + w - xShave, bandBottom, colour);
        x += w;
        colour = colour == kBar ? kSpace : kBar;
    }
    return Bytes(image);
}

bool IsBar(const PmpImage &image, int x, int y) {
    return (image.Pixels()[static_cast<size_t>(image.RowBytes()) * y + x / 8] & (0x80 >> (x % 8))) == 0;
}

// Bar runs [start, end) of one pixel row.
std::vector<std::pair<int, int>> Runs(const PmpImage &image, int y) {
    std::vector<std::pair<int, int>> runs;
    for (int x = 0; x < image.Width(); ++x) {
        if (!IsBar(image, x, y))
            continue;
        const int start = x;
        while (x < image.Width() && IsBar(image, x, y))
            ++x;
        runs.emplace_back(start, x);
    }
    return runs;
}

bool RowIsBlank(const PmpImage &image, int y) { return Runs(image, y).empty(); }

// The X-sequence of a real symbol: the empty message at level 0 in one
// column and three rows.
std::string OneColumnSymbol() {
    std::string xsequence;
    PDF417XSequenceBuilder().BuildXSequence({1, 917, 27}, 1, 3, 0, xsequence);
    return xsequence;
}

std::string FirstLine(const std::string &xsequence) { return xsequence.substr(0, xsequence.find('\n')); }

TEST(BuildImage, OneColumnSymbolInItsComputedImage) {
    const std::string xsequence = OneColumnSymbol();
    const auto image = PDF417ImageBuilder().BuildImage(xsequence, Drawing(1, 3, 0, 0, 1, 3, 90, 13));
    ASSERT_EQ(image->Width(), 90);
    ASSERT_EQ(image->Height(), 13);
    EXPECT_EQ(image->RowBytes(), 12);
    EXPECT_EQ(image->Size(), 156u);
    const std::vector<unsigned char> pixels = Bytes(*image);
    for (const int y : {0, 1, 11, 12})
        for (int i = 0; i < 12; ++i)
            EXPECT_EQ(pixels[12 * y + i], 0xFF) << "row " << y;
    for (int y = 2; y <= 10; ++y) {
        SCOPED_TRACE(testing::Message() << "row " << y);
        EXPECT_EQ(pixels[12 * static_cast<size_t>(y)], 0xC0); // quiet zone, then the wide start bar
        EXPECT_EQ(pixels[12 * y + 1], 0x2A);
        EXPECT_EQ(pixels[12 * y + 11], 0xFF);
    }
    EXPECT_EQ(pixels, RuleImage(xsequence, 1, 3, 0, 0, 1, 3, 90, 13));
}

TEST(BuildImage, ShavingThinsBarsAndOpensGapsBetweenRows) {
    const std::string xsequence = OneColumnSymbol();
    const std::string line = FirstLine(xsequence);
    const int mw = 4, mh = 8, left = 8, top = 8;
    const auto image = PDF417ImageBuilder().BuildImage(xsequence, Drawing(mw, mh, 1, 1, 1, 3, 360, 40));

    // Every bar loses one pixel on each side: a one-module bar is 2 wide.
    std::vector<std::pair<int, int>> expected;
    int x = left;
    for (size_t i = 0; i < line.size(); ++i) {
        const int w = (line[i] - '0') * mw;
        if (i % 2 == 0)
            expected.emplace_back(x + 1, x + w - 1);
        x += w;
    }
    EXPECT_EQ(Runs(*image, top + 1), expected);
    EXPECT_EQ(Runs(*image, top + 1)[1], std::make_pair(left + 37, left + 39)); // the start pattern's 1-module bar

    // Bars are 6 pixels high, with a 2-pixel gap where two rows meet.
    for (int row = 0; row < 3; ++row) {
        SCOPED_TRACE(testing::Message() << "symbol row " << row);
        const int rowTop = top + row * mh;
        EXPECT_TRUE(RowIsBlank(*image, rowTop));
        for (int y = rowTop + 1; y < rowTop + 7; ++y)
            EXPECT_FALSE(RowIsBlank(*image, y));
        EXPECT_TRUE(RowIsBlank(*image, rowTop + 7));
    }
    EXPECT_EQ(Bytes(*image), RuleImage(xsequence, mw, mh, 1, 1, 1, 3, 360, 40));
}

TEST(BuildImage, ShavingHalfAModuleRemovesOneModuleBars) {
    const std::string xsequence = OneColumnSymbol();
    const std::string line = FirstLine(xsequence);
    const auto image = PDF417ImageBuilder().BuildImage(xsequence, Drawing(4, 8, 2, 0, 1, 3, 360, 40));
    std::vector<std::pair<int, int>> expected;
    int x = 8;
    for (size_t i = 0; i < line.size(); ++i) {
        const int w = (line[i] - '0') * 4;
        if (i % 2 == 0 && w > 4)
            expected.emplace_back(x + 2, x + w - 2);
        x += w;
    }
    EXPECT_EQ(Runs(*image, 12), expected);
}

// Spare pixels are split evenly; the odd one goes right and down.
TEST(BuildImage, ALargerImageCentresTheSymbol) {
    const std::string xsequence = OneColumnSymbol();
    const PDF417ImageBuilder builder;
    const auto exact = builder.BuildImage(xsequence, Drawing(2, 5, 0, 0, 1, 3, 180, 23));
    struct Row {
        int extra;
        int shift;
    };
    for (const Row r : {Row{1, 0}, Row{2, 1}, Row{3, 1}, Row{4, 2}}) {
        SCOPED_TRACE(testing::Message() << "+" << r.extra);
        const auto big = builder.BuildImage(xsequence, Drawing(2, 5, 0, 0, 1, 3, 180 + r.extra, 23 + r.extra));
        for (int y = 0; y < big->Height(); ++y)
            for (int x = 0; x < big->Width(); ++x) {
                const int sx = x - r.shift, sy = y - r.shift;
                const bool inside = sx >= 0 && sy >= 0 && sx < 180 && sy < 23;
                ASSERT_EQ(IsBar(*big, x, y), inside && IsBar(*exact, sx, sy)) << x << ", " << y;
            }
    }
}

// Bars pushed past every edge are cut at the edge; the rest is drawn, and the
// bits past the last pixel of each row stay set.  Run under the address
// sanitizer this also shows that nothing is written outside the buffer.
TEST(BuildImage, NegativeShavesBeyondTheQuietZoneAreClipped) {
    std::string xsequence;
    PDF417XSequenceBuilder().BuildXSequence({5, 100, 200, 300, 400, 500, 600, 700}, 2, 4, 0, xsequence);
    const int mw = 2, mh = 6, width = (2 * 17 + 73) * mw, height = 4 * mh + 4 * mw; // 214 x 32
    const auto image = PDF417ImageBuilder().BuildImage(xsequence, Drawing(mw, mh, -7, -9, 2, 4, width, height));
    EXPECT_EQ(Bytes(*image), RuleImage(xsequence, mw, mh, -7, -9, 2, 4, width, height));
    EXPECT_TRUE(IsBar(*image, 0, 0));
    EXPECT_TRUE(IsBar(*image, width - 1, height - 1));
    for (int y = 0; y < height; ++y)
        EXPECT_EQ(image->Pixels()[static_cast<size_t>(image->RowBytes()) * y + 26] & 0x03, 0x03) << "row " << y;
}

TEST(BuildImage, AnImageSmallerThanTheSymbolKeepsTheMiddle) {
    const std::string xsequence = OneColumnSymbol();
    const auto image = PDF417ImageBuilder().BuildImage(xsequence, Drawing(3, 9, 0, 0, 1, 3, 100, 20));
    EXPECT_EQ(Bytes(*image), RuleImage(xsequence, 3, 9, 0, 0, 1, 3, 100, 20));
}

// Rows of a byte or a few: narrower than the stores of a drawn row.
TEST(BuildImage, NarrowImagesMatchTheRule) {
    const std::string xsequence = OneColumnSymbol();
    for (const int width : {1, 8, 9, 17, 40, 57, 64}) {
        for (const int xShave : {0, 1}) {
            const auto image = PDF417ImageBuilder().BuildImage(xsequence, Drawing(1, 3, xShave, 0, 1, 3, width, 13));
            ASSERT_EQ(image->RowBytes(), (width + 7) / 8);
            EXPECT_EQ(Bytes(*image), RuleImage(xsequence, 1, 3, xShave, 0, 1, 3, width, 13))
                << "width " << width << ", shave " << xShave;
        }
    }
}

TEST(BuildImage, MatchesTheRuleOverRandomSequencesSizesAndShaves) {
    std::mt19937 random(15438);
    auto uniform = [&random](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); };
    for (int round = 0; round < 300; ++round) {
        const int columns = uniform(1, 4), rows = uniform(3, 7);
        const int mw = uniform(1, 5), mh = uniform(1, 10);
        // Every fourth symbol unshaved, every fourth shaved across only.
        const int xShave = round % 4 == 0 ? 0 : uniform(-3 * mw, 2 * mw);
        const int yShave = round % 4 < 2 ? 0 : uniform(-mh, mh / 2 + 1);
        const int width = std::max(1, (17 * columns + 73) * mw + uniform(-40, 40));
        const int height = std::max(1, rows * mh + 4 * mw + uniform(-20, 20));
        std::string xsequence;
        for (int r = 0; r < rows; ++r) {
            for (int i = 0; i < 8 * columns + 33; ++i)
                xsequence += static_cast<char>('0' + uniform(1, 8));
            xsequence += '\n';
        }
        const auto image = PDF417ImageBuilder().BuildImage(
            xsequence, Drawing(mw, mh, xShave, yShave, columns, rows, width, height));
        ASSERT_EQ(image->Width(), width);
        ASSERT_EQ(image->Height(), height);
        ASSERT_EQ(Bytes(*image), RuleImage(xsequence, mw, mh, xShave, yShave, columns, rows, width, height))
            << "round " << round << ": " << columns << " x " << rows << ", module " << mw << " x " << mh << ", shave "
            << xShave << " / " << yShave << ", image " << width << " x " << height;
    }
}

} // namespace

namespace {

// Modules too wide for the widening table's eight-module groups, up to wider
// than a machine word.
TEST(BuildImage, MatchesTheRuleAtWideModules) {
    std::mt19937 random(417);
    for (const int mw : {6, 8, 9, 13, 21, 32, 63, 64, 65, 90}) {
        for (const int xShave : {0, 1, -2}) {
            const int columns = 1 + static_cast<int>(random() % 3), rows = 3;
            std::string xsequence;
            for (int r = 0; r < rows; ++r) {
                for (int i = 0; i < 8 * columns + 33; ++i)
                    xsequence += static_cast<char>('1' + random() % 8);
                xsequence += '\n';
            }
            const int width = (17 * columns + 73) * mw + static_cast<int>(random() % 7);
            const int height = rows * 2 + 4 * mw;
            const auto image = PDF417ImageBuilder().BuildImage(xsequence,
                                                               Drawing(mw, 2, xShave, 0, columns, rows, width, height));
            ASSERT_EQ(Bytes(*image), RuleImage(xsequence, mw, 2, xShave, 0, columns, rows, width, height))
                << "module " << mw << ", shave " << xShave;
        }
    }
}

} // namespace

namespace {

std::string RandomXSequence(std::mt19937 &random, int columns, int rows) {
    std::string xsequence;
    for (int r = 0; r < rows; ++r) {
        for (int i = 0; i < 8 * columns + 33; ++i)
            xsequence += static_cast<char>('1' + random() % 8);
        xsequence += '\n';
    }
    return xsequence;
}

// Module widths that divide a word: every offset of the first module within
// a pixel word, the left edge on a module boundary and every pixel off it,
// rows narrow enough to be drawn into a buffer and wider than that, rows
// ending inside their last word, and bands that overlap (drawn straight into
// the image).
TEST(BuildImage, MatchesTheRuleAtWordWideModulesOnEveryOffset) {
    std::mt19937 random(1543);
    for (const int mw : {1, 2, 4, 8}) {
        for (const int columns : {1, 4, 11}) {
            const int rows = 3, mh = 3;
            const std::string xsequence = RandomXSequence(random, columns, rows);
            const int symbolWidth = (17 * columns + 73) * mw;
            for (const int base : {0, 300, 1200}) {
                for (int offset = 0; offset <= 64 / mw + 1; ++offset) {
                    for (int nudge = 0; nudge < mw; ++nudge) {
                        for (const int yShave : {0, -1}) {
                            // The pixel left over by the centring's halving goes right.
                            const int width = symbolWidth + base + 2 * (mw * offset + nudge) + (offset & 1);
                            const int height = rows * mh + 4 * mw;
                            const auto image = PDF417ImageBuilder().BuildImage(
                                xsequence, Drawing(mw, mh, 0, yShave, columns, rows, width, height));
                            ASSERT_EQ(Bytes(*image),
                                      RuleImage(xsequence, mw, mh, 0, yShave, columns, rows, width, height))
                                << "module " << mw << ", " << columns << " columns, image " << width << " x " << height
                                << ", y-shave " << yShave;
                        }
                    }
                }
            }
        }
    }
}

} // namespace

namespace {

// A line of exactly modules modules (at least one) whose last element is a
// bar, so that the row's last pixel is drawn.
std::string LineOfModules(std::mt19937 &random, int modules) {
    std::string line;
    const auto put = [&line](int w) { line += static_cast<char>('0' + w); };
    int rest = modules;
    while (rest > 16) {
        const int bar = 1 + static_cast<int>(random() % 8), space = 1 + static_cast<int>(random() % 8);
        put(bar);
        put(space);
        rest -= bar + space;
    }
    if (rest <= 8) {
        put(rest);
    } else {
        put(rest / 3);
        put(rest / 3);
        put(rest - 2 * (rest / 3));
    }
    return line;
}

// Where a symbol's rows end, against the image row's last pixel word: in it
// when the row ends on a word boundary, a byte short of one or inside a word
// (on the row's last pixel where the left edge allows), or before it.
enum class RowEnd { AtTheWordEnd, AByteShort, InsideTheWord, WordsBefore, OnAWordBoundary };
constexpr int kRowEnds = 5;

struct Layout {
    int width = 0; // 0: none found
    int columns = 0;
    int modules = 0; // a row
};

// The widest image up to maxWidth, and column count, whose centred left edge
// is r pixels into its word and whose rows end as wanted; shortBy: the pixels
// a row ends short of the image's end, for WordsBefore.
Layout FindLayout(int mw, int r, RowEnd end, int maxWidth, int shortBy) {
    for (const bool onLastPixel : {true, false}) {
        for (int w = maxWidth; w >= 256; --w) {
            for (int c = 1; c <= 60; ++c) {
                const int left = (w - (17 * c + 73) * mw) / 2 + 2 * mw;
                if (left < 0 || left % 64 != r || w - left < 128 || (onLastPixel && (w - left) % mw != 0))
                    continue;
                const int fitting = (w - left) / mw;
                const int lastWordBytes = ((w + 7) / 8) % 8;
                int n = 0;
                switch (end) {
                case RowEnd::AtTheWordEnd:
                    n = lastWordBytes == 0 ? fitting : 0;
                    break;
                case RowEnd::AByteShort:
                    n = lastWordBytes == 7 ? fitting : 0;
                    break;
                case RowEnd::InsideTheWord:
                    n = lastWordBytes != 0 && lastWordBytes != 7 ? fitting : 0;
                    break;
                case RowEnd::WordsBefore:
                    n = fitting - shortBy / mw;
                    break;
                case RowEnd::OnAWordBoundary:
                    n = (w - left) % mw == 0 ? ((w - 8) / 64 * 64 - left) / mw : 0;
                    break;
                }
                if (n > 0)
                    return {w, c, n};
            }
        }
    }
    return {};
}

// Module widths that divide a word: the left edge at every pixel of its word
// and rows that end where a row's last word is stored whole, in part or not
// at all, drawn straight into the image (wide rows or bands that overlap) and
// into a buffer that may be written past the row's end (narrow rows, bands
// apart: the centring leaves some edges and ends out there, but each edge and
// each end is drawn so).
TEST(BuildImage, MatchesTheRuleAtWordWideModulesFromEveryLeftEdgeToEveryRowEnd) {
    std::mt19937 random(6417);
    for (const int mw : {1, 2, 4, 8}) {
        std::vector<bool> bufferedEdges(64), bufferedEnds(kRowEnds);
        for (int r = 0; r < 64; ++r) {
            for (int e = 0; e < kRowEnds; ++e) {
                const auto end = static_cast<RowEnd>(e);
                if (end == RowEnd::OnAWordBoundary && r % mw != 0)
                    continue; // the symbol ends a whole number of modules from its left edge
                const int shortBy = 72 + static_cast<int>(random() % 64);
                struct Drawn {
                    int maxWidth;
                    int yShave;
                };
                // 1024 pixels: the widest row drawn into a buffer.
                for (const Drawn drawn : {Drawn{4096, -1}, Drawn{1024, 0}}) {
                    const Layout layout = FindLayout(mw, r, end, drawn.maxWidth, shortBy);
                    if (drawn.yShave == 0 && layout.width == 0)
                        continue;
                    ASSERT_NE(layout.width, 0) << "module " << mw << ", left edge " << r << ", end " << e;
                    if (drawn.yShave == 0) {
                        bufferedEdges[static_cast<size_t>(r)] = true;
                        bufferedEnds[static_cast<size_t>(e)] = true;
                    }
                    const int rows = 3, mh = 2, height = rows * mh + 4 * mw;
                    std::string xsequence;
                    for (int y = 0; y < rows; ++y)
                        xsequence += LineOfModules(random, layout.modules) + '\n';
                    const auto image = PDF417ImageBuilder().BuildImage(
                        xsequence, Drawing(mw, mh, 0, drawn.yShave, layout.columns, rows, layout.width, height));
                    ASSERT_EQ(Bytes(*image),
                              RuleImage(xsequence, mw, mh, 0, drawn.yShave, layout.columns, rows, layout.width, height))
                        << "module " << mw << ", left edge " << r << " into its word, end " << e << ", "
                        << layout.columns << " columns, image " << layout.width << " x " << height << ", "
                        << layout.modules << " modules a row, y-shave " << drawn.yShave;
                }
            }
        }
        for (int r = 0; r < 64; ++r)
            EXPECT_TRUE(bufferedEdges[static_cast<size_t>(r)]) << "module " << mw << ", left edge " << r;
        for (int e = 0; e < kRowEnds; ++e)
            EXPECT_TRUE(bufferedEnds[static_cast<size_t>(e)]) << "module " << mw << ", end " << e;
    }
}

} // namespace
