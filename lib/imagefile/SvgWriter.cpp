/*
 * Draws a one-bit raster as SVG: a white ground, then a black rectangle for each run of bar
 * pixels. Equal neighbouring rows are first gathered into a band, so that a run is written once
 * with the band's height. The text is built whole in memory and reaches the sink in one write.
 */
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "ImageWriters.h"

namespace {

// The first pixel at or after x that is a bar (or, with bar false, background);
// width when there is none.  Whole bytes without one are skipped at once.
int32_t FindPixel(const uint8_t *row, int32_t width, int32_t x, bool bar) {
    while (x < width) {
        const int bit = x % 8;
        // Bars are clear bits, so a search for them inverts the byte; the mask removes the high
        // bits that this sets.
        const unsigned wanted = (bar ? ~static_cast<unsigned>(row[x / 8]) : row[x / 8]) & 0xFFu;
        // Row byte 0xF3 searched for a bar from x = 2: wanted is 0x0C and ahead 0x30, whose 26
        // leading zeros less 24 give 2, so pixel 4. A match in the padding is held to width by the
        // min below.
        const unsigned ahead = (wanted << bit) & 0xFFu;
        if (ahead != 0)
            return std::min(width, x + (__builtin_clz(ahead) - 24));
        x += 8 - bit;
    }
    return width;
}

// In inches when the resolution is known (ppi > 0), else in pixels.
std::string Length(int32_t pixels, double ppi) {
    // Written as a negation so that NaN also falls back to pixels.
    if (!(ppi > 0.0))
        return std::to_string(pixels);
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "%.6gin", pixels / ppi);
    return buffer;
}

} // namespace

void WriteSvg(ByteSink &out, const RasterView &image, std::optional<double> ppi) {
    const double resolution = ppi.value_or(0.0);
    const std::string w = std::to_string(image.width);
    const std::string h = std::to_string(image.height);
    std::string svg = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                      "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" width=\"" +
                      Length(image.width, resolution) + "\" height=\"" + Length(image.height, resolution) +
                      "\" viewBox=\"0 0 " + w + " " + h + "\" shape-rendering=\"crispEdges\">\n<rect width=\"" + w +
                      "\" height=\"" + h + "\" fill=\"#fff\"/>\n<g fill=\"#000\">\n";
    const size_t rowBytes = image.RowBytes();
    for (int32_t top = 0; top < image.height;) {
        int32_t bottom = top + 1;
        while (bottom < image.height && std::memcmp(image.Row(bottom), image.Row(top), rowBytes) == 0)
            ++bottom;
        const std::string y = std::to_string(top);
        const std::string bandHeight = std::to_string(bottom - top);
        for (int32_t x = FindPixel(image.Row(top), image.width, 0, true); x < image.width;) {
            // x stands on a bar, so end lies beyond it and the loop moves on; a bar that reaches
            // the edge ends at width.
            const int32_t end = FindPixel(image.Row(top), image.width, x, false);
            svg.append("<rect x=\"").append(std::to_string(x)).append("\" y=\"").append(y);
            svg.append("\" width=\"").append(std::to_string(end - x)).append("\" height=\"").append(bandHeight);
            svg.append("\"/>\n");
            x = FindPixel(image.Row(top), image.width, end, true);
        }
        top = bottom;
    }
    svg += "</g>\n</svg>\n";
    out.Write(svg.data(), svg.size());
}
