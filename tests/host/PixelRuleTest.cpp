// Physical sizes become pixels by one double-precision multiply and add, then
// truncation, on every platform.  The rows are sizes whose product lies just
// below a half pixel: computed in x87 extended precision (a 32-bit x86 build
// without SSE arithmetic) they come out one pixel smaller.

#include <gtest/gtest.h>

#include <string>

#include "support/PluginHost.h"

namespace {

using testhost::Records;

struct SizeCase {
    const char *what;
    double resolution;
    double width;
    double height;
    // 0 where the encoder chooses the size: not checked.
    int32_t expectedWidth;
    int32_t expectedHeight;
};

TEST(PixelRule, ImageSizesRoundTheSameOnEveryPlatform) {
    const SizeCase cases[] = {
        {"2.005 in wide at 300 ppi is 602 pixels", 300.0, 2.005, 0.0, 602, 0},
        {"2.045 in high at 300 ppi is 614 pixels", 300.0, 3.0, 2.045, 900, 614},
        {"2.0075 x 2.0225 in at 600 ppi", 600.0, 2.0075, 2.0225, 1205, 1214},
        {"2.0275 in high at 200 ppi is 406 pixels", 200.0, 0.0, 2.0275, 0, 406},
    };
    for (const SizeCase &c : cases) {
        Records r;
        r.Double("Resolution", c.resolution).Double("Width", c.width).Double("Height", c.height);
        r.Text("errorCorrectionLevel", "1");
        const testhost::Encoded e = testhost::Encode(r, "pixel rule");
        ASSERT_EQ(e.status, PMP_SUCCESS) << c.what;
        if (c.expectedWidth > 0) {
            EXPECT_EQ(e.width, c.expectedWidth) << c.what;
        }
        if (c.expectedHeight > 0) {
            EXPECT_EQ(e.height, c.expectedHeight) << c.what;
        }
    }
}

// The start pattern opens every row with a bar eight modules wide.
int FirstBarWidth(const testhost::Encoded &e, int y) {
    int x = 0;
    while (x < e.width && !testhost::IsBar(e, x, y))
        ++x;
    const int start = x;
    while (x < e.width && testhost::IsBar(e, x, y))
        ++x;
    return x - start;
}

TEST(PixelRule, ModuleWidthRoundsTheSameOnEveryPlatform) {
    // 15 mil at 300 pixels per inch: the product rounds to 4.5 in double
    // precision, so modules are 5 pixels wide, not 4.
    Records r;
    r.Double("Resolution", 300.0).Double("Width", 0.0).Double("Height", 0.0);
    r.Text("errorCorrectionLevel", "1").Double("moduleWidth", 0.015);
    const testhost::Encoded e = testhost::Encode(r, "fifteen mil");
    ASSERT_EQ(e.status, PMP_SUCCESS);
    EXPECT_EQ(FirstBarWidth(e, e.height / 2), 8 * 5);
}

} // namespace
