// The one-bit raster: its byte layout, what drawing may change, and who owns
// the pixels after an export.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "render/PmpImage.h"
#include "render/support/PixelRule.h"

namespace {

using testpixels::FillRect;
using testpixels::SetPixel;

// Pixel (x, y) read straight from the documented layout: bit 7 - x mod 8 of
// byte rowBytes * y + x / 8; a cleared bit is bar.
bool IsBar(const PmpImage &image, int x, int y) {
    const unsigned char byte = image.Pixels()[static_cast<size_t>(image.RowBytes()) * y + x / 8];
    return (byte & (0x80 >> (x % 8))) == 0;
}

std::vector<unsigned char> Bytes(const PmpImage &image) {
    return std::vector<unsigned char>(image.Pixels(), image.Pixels() + image.Size());
}

struct GeometryCase {
    int32_t width;
    int32_t height;
    int32_t rowBytes;
    uint32_t size;
};

TEST(PmpImage, RowsAreWholeBytesAndStartAsBackground) {
    const GeometryCase cases[] = {
        {17, 10, 3, 30}, {8, 1, 1, 1}, {1, 1, 1, 1}, {9, 2, 2, 4}, {16, 3, 2, 6}, {90, 13, 12, 156}, {0, 5, 0, 0},
    };
    for (const GeometryCase &c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
        const PmpImage image(c.width, c.height);
        EXPECT_EQ(image.Width(), c.width);
        EXPECT_EQ(image.Height(), c.height);
        EXPECT_EQ(image.RowBytes(), c.rowBytes);
        EXPECT_EQ(image.Size(), c.size);
        for (const unsigned char b : Bytes(image))
            ASSERT_EQ(b, 0xFF);
    }
}

TEST(PmpImage, BitsPastTheLastPixelOfARowStaySet) {
    PmpImage image(17, 4);
    FillRect(image, -5, -5, 100, 100, 0);
    for (int y = 0; y < 4; ++y) {
        const unsigned char *row = image.Pixels() + 3 * static_cast<ptrdiff_t>(y);
        EXPECT_EQ(row[0], 0x00);
        EXPECT_EQ(row[1], 0x00);
        EXPECT_EQ(row[2], 0x7F) << "row " << y;
    }
}

TEST(PmpImage, SetPixelClearsOnlyForAnEvenValueAndNeverRestores) {
    struct Row {
        int32_t value;
        bool clears;
    };
    const Row rows[] = {{0, true}, {2, true}, {254, true}, {-2, true}, {1, false}, {255, false}, {-1, false}};
    for (const Row &r : rows) {
        PmpImage image(20, 3);
        SetPixel(image, 9, 2, r.value);
        EXPECT_EQ(IsBar(image, 9, 2), r.clears) << r.value;
        // Exactly one bit of the whole buffer can have changed.
        int cleared = 0;
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 20; ++x)
                cleared += IsBar(image, x, y) ? 1 : 0;
        EXPECT_EQ(cleared, r.clears ? 1 : 0) << r.value;
    }

    PmpImage image(20, 3);
    SetPixel(image, 3, 1, 0);
    SetPixel(image, 3, 1, 255);
    SetPixel(image, 3, 1, 1);
    EXPECT_TRUE(IsBar(image, 3, 1));
}

TEST(PmpImage, PixelAddressing) {
    PmpImage image(20, 3);
    SetPixel(image, 0, 0, 0);  // most significant bit of byte 0
    SetPixel(image, 7, 0, 0);  // least significant bit of byte 0
    SetPixel(image, 8, 1, 0);  // first pixel of the second byte of row 1
    SetPixel(image, 19, 2, 0); // last pixel of the image
    const std::vector<unsigned char> expected = {0x7E, 0xFF, 0xFF, 0xFF, 0x7F, 0xFF, 0xFF, 0xFF, 0xEF};
    EXPECT_EQ(Bytes(image), expected);
}

TEST(PmpImage, PixelsOutsideTheImageAreIgnored) {
    PmpImage image(12, 2);
    for (const auto &xy : std::vector<std::pair<int32_t, int32_t>>{
             {-1, 0}, {0, -1}, {12, 0}, {0, 2}, {13, 1}, {INT32_MIN, 0}, {INT32_MAX, INT32_MAX}})
        SetPixel(image, xy.first, xy.second, 0);
    for (const unsigned char b : Bytes(image))
        EXPECT_EQ(b, 0xFF);
}

TEST(PmpImage, FillRectOfNothing) {
    PmpImage image(16, 4);
    FillRect(image, 5, 1, 5, 3, 0);   // x1 == x0
    FillRect(image, 5, 1, 4, 3, 0);   // x1 < x0
    FillRect(image, 5, 2, 9, 2, 0);   // y1 == y0
    FillRect(image, 5, 3, 9, 1, 0);   // y1 < y0
    FillRect(image, 0, 0, 16, 4, 1);  // background colour changes nothing
    FillRect(image, 20, 0, 30, 4, 0); // wholly right of the image
    FillRect(image, 0, -9, 16, 0, 0); // wholly above it
    for (const unsigned char b : Bytes(image))
        EXPECT_EQ(b, 0xFF);
}

// FillRect is SetPixel over the half-open rectangle, whatever part of it
// lies outside the image.
TEST(PmpImage, FillRectMatchesSetPixelOverRandomRectangles) {
    std::mt19937 random(417);
    for (int round = 0; round < 400; ++round) {
        const int32_t width = std::uniform_int_distribution<int32_t>(1, 70)(random);
        const int32_t height = std::uniform_int_distribution<int32_t>(1, 9)(random);
        std::uniform_int_distribution<int32_t> xs(-20, width + 20);
        std::uniform_int_distribution<int32_t> ys(-4, height + 4);
        PmpImage filled(width, height);
        PmpImage rule(width, height);
        for (int n = 0; n < 4; ++n) {
            const int32_t x0 = xs(random), x1 = xs(random), y0 = ys(random), y1 = ys(random);
            const int32_t value = (n == 3) ? 255 : 0;
            FillRect(filled, x0, y0, x1, y1, value);
            for (int32_t y = y0; y < y1; ++y)
                for (int32_t x = x0; x < x1; ++x)
                    SetPixel(rule, x, y, value);
        }
        ASSERT_EQ(Bytes(filled), Bytes(rule)) << "round " << round << ", " << width << " x " << height;
    }
}

TEST(PmpImage, ExportToDescribesTheBufferAndKeepsIt) {
    PmpImage image(17, 10);
    SetPixel(image, 4, 4, 0);
    PMPImageBuffer buffer;
    std::memset(&buffer, 0xA5, sizeof buffer);
    image.ExportTo(buffer);
    EXPECT_EQ(buffer.data, image.Pixels());
    EXPECT_EQ(buffer.size, 30u);
    EXPECT_EQ(buffer.width, 17);
    EXPECT_EQ(buffer.height, 10);
    EXPECT_EQ(buffer.attribute1, 1);
    EXPECT_EQ(buffer.attribute2, 0);
    ASSERT_NE(image.Pixels(), nullptr);
    EXPECT_TRUE(IsBar(image, 4, 4));
}

// After the detach the buffer outlives the image and belongs to the caller
// (the sanitizer build catches a double release or a read after one).
TEST(PmpImage, DetachHandsTheBufferOver) {
    std::unique_ptr<unsigned char[]> owned;
    {
        auto image = std::make_unique<PmpImage>(9, 2);
        SetPixel(*image, 8, 1, 0);
        const unsigned char *before = image->Pixels();
        owned.reset(image->Detach());
        EXPECT_EQ(owned.get(), before);
        EXPECT_EQ(image->Pixels(), nullptr);
    }
    const unsigned char expected[] = {0xFF, 0xFF, 0xFF, 0x7F};
    EXPECT_EQ(std::memcmp(owned.get(), expected, sizeof expected), 0);
}

} // namespace
