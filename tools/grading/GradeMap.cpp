/*
 * Draws the graded image as an RGB picture in which each codeword's cell is coloured by its
 * result. The reflectances first become a grey background; then each codeword's cell, given in the
 * symbol's own u and v, is mapped to pixels through the report's frame and blended over it. The
 * report must come from this same image, or the cells land in the wrong place.
 */
#include "GradeMap.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "ImageWriters.h"

namespace grading {

void WriteGradeMap(ByteSink &out, const ReflectanceImage &image, const GradeReport &report, std::optional<double> ppi) {
    const int32_t w = image.width, h = image.height;
    std::vector<uint8_t> rgb(static_cast<size_t>(w) * static_cast<size_t>(h) * 3);
    for (size_t i = 0; i < image.r.size(); ++i) {
        // Clamped first because noise or light can push a value outside 0 to 1, and the cast would
        // wrap it. 0.5 becomes 127.5 and rounds to 128.
        const uint8_t g = static_cast<uint8_t>(std::lround(std::clamp(image.r[i], 0.0f, 1.0f) * 255));
        rgb[3 * i] = rgb[3 * i + 1] = rgb[3 * i + 2] = g;
    }
    const SymbolFrame &f = report.frame;
    auto tint = [&](double u0, double u1, double v0, double v1, const uint8_t colour[3], bool cross) {
        // Every pixel whose centre falls in the codeword's cell, by walking the cell finely.
        const double step = 0.5;
        // Half steps leave no holes when the symbol is turned or skewed, but visit a pixel several
        // times, and each visit blends it again. Changing the step therefore changes the strength
        // of the tint.
        for (double v = v0; v < v1; v += step)
            for (double u = u0; u < u1; u += step) {
                const long x = std::lround(std::floor(f.X(u, v))), y = std::lround(std::floor(f.Y(u, v)));
                if (x < 0 || y < 0 || x >= w || y >= h)
                    continue;
                uint8_t *p = &rgb[(static_cast<size_t>(y) * w + x) * 3];
                // du and dv run from 0 to 1 over the cell, so the cross follows its diagonals
                // whatever its shape.
                const double du = (u - u0) / (u1 - u0), dv = (v - v0) / (v1 - v0);
                const bool onCross = cross && (std::fabs(du - dv) < 0.04 || std::fabs(du + dv - 1) < 0.04);
                // A darker rim, so that neighbouring cells of one grade stay apart.
                const bool onRim = u - u0 < 1 || u1 - u <= 1 || v - v0 < 1 || v1 - v <= 1;
                for (int c = 0; c < 3; ++c)
                    p[c] = onCross || onRim ? static_cast<uint8_t>(colour[c] / 2)
                                            : static_cast<uint8_t>((p[c] + colour[c]) / 2);
            }
    };
    static const uint8_t kGreen[3] = {40, 200, 60}, kAmber[3] = {250, 170, 20}, kRed[3] = {230, 30, 30};
    if (report.found && report.columns > 0) {
        const double width = 17 * f.module;
        for (const CodewordResult &c : report.codewords) {
            // The cast also turns a negative row into a huge number, so it is skipped as well.
            if (static_cast<size_t>(c.row) >= report.rowResults.size())
                continue;
            const RowResult &row = report.rowResults[c.row];
            if (row.bottom <= row.top)
                continue;
            // Without a measured place the cell is worked out: the start pattern and the left row
            // indicator, 17 modules each, come before column 0. At 3 pixels a module, column 0
            // runs from 102 to 153.
            const double u0 = c.right > c.left ? c.left : (2 + c.column) * width;
            const double u1 = c.right > c.left ? c.right : u0 + width;
            const uint8_t *colour = c.read < 0 || c.grade == 0 ? kRed : c.grade >= 3 ? kGreen : kAmber;
            tint(u0, u1, row.top, row.bottom, colour, c.read < 0);
        }
    }
    WriteRgbPng(out, w, h, rgb.data(), ppi);
}

} // namespace grading
