#include "render/PDF417ImageBuilder.h"

#include <vector>

namespace {

// Division truncated toward zero, as the centring rule asks.
int64_t Truncated(int64_t numerator, int64_t denominator) { return numerator / denominator; }

} // namespace

std::unique_ptr<PmpImage> PDF417ImageBuilder::BuildImage(const std::string &xsequence, int32_t moduleWidth,
                                                         int32_t moduleHeight, int32_t xShave, int32_t yShave,
                                                         int32_t columns, int32_t rows, int32_t imageWidth,
                                                         int32_t imageHeight) const {
    auto image = std::make_unique<PmpImage>(imageWidth, imageHeight);
    const int64_t mw = moduleWidth;
    const int64_t mh = moduleHeight;
    const int64_t left = Truncated(imageWidth - (17 * static_cast<int64_t>(columns) + 73) * mw, 2) + 2 * mw;
    const int64_t top = Truncated(imageHeight - 4 * mw - mh * rows, 2) + 2 * mw;
    const size_t rowBytes = static_cast<size_t>(image->RowBytes());

    // Every pixel row of a symbol row gets the same bars: draw them once into
    // a scratch row, then fold it into each pixel row of the band.  Folding
    // with AND keeps overlapping bands (negative y-shave) exact.
    std::vector<unsigned char> scratch(rowBytes);
    int64_t bandTop = top + yShave;
    int64_t bandBottom = top + mh - yShave;
    size_t pos = 0;
    const size_t end = xsequence.size();
    while (pos < end) {
        std::fill(scratch.begin(), scratch.end(), 0xFF);
        bool anyBar = false;
        int64_t x = left;
        bool bar = true;
        for (; pos < end && xsequence[pos] != '\n'; ++pos) {
            const int64_t w = (xsequence[pos] - '0') * mw;
            if (bar) {
                int64_t x0 = x + xShave;
                int64_t x1 = x + w - xShave;
                x0 = x0 < 0 ? 0 : x0;
                x1 = x1 > imageWidth ? imageWidth : x1;
                if (x1 > x0) {
                    ClearSpan(scratch.data(), x0, x1);
                    anyBar = true;
                }
            }
            x += w;
            bar = !bar;
        }
        ++pos; // the line feed
        const int64_t y0 = bandTop < 0 ? 0 : bandTop;
        const int64_t y1 = bandBottom > imageHeight ? imageHeight : bandBottom;
        if (anyBar) {
            for (int64_t y = y0; y < y1; ++y) {
                unsigned char *row = image->Row(static_cast<int32_t>(y));
                for (size_t i = 0; i < rowBytes; ++i)
                    row[i] &= scratch[i];
            }
        }
        bandTop += mh;
        bandBottom += mh;
    }
    return image;
}
