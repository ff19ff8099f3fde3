#include "GradeMap.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "ImageWriters.h"

namespace grading {

namespace {

struct Colour {
    uint8_t r, g, b;
    Colour Dark() const {
        return {static_cast<uint8_t>(r / 2), static_cast<uint8_t>(g / 2), static_cast<uint8_t>(b / 2)};
    }
};

constexpr Colour kGreen{40, 200, 60}, kAmber{250, 170, 20}, kRed{230, 30, 30};

// One codeword's cell in the symbol's own coordinates (u along the row, v
// down), coloured by its grade.
struct Cell {
    double u0, u1, v0, v1;
    Colour colour;
    bool unread;
};

std::vector<Cell> Cells(const GradeReport &report) {
    std::vector<Cell> cells;
    if (!report.found || report.columns <= 0)
        return cells;
    const double width = 17 * report.frame.module;
    for (const CodewordResult &c : report.codewords) {
        if (static_cast<size_t>(c.row) >= report.rowResults.size())
            continue;
        const RowResult &row = report.rowResults[c.row];
        if (row.bottom <= row.top)
            continue;
        const double u0 = c.right > c.left ? c.left : (2 + c.column) * width;
        const double u1 = c.right > c.left ? c.right : u0 + width;
        const Colour colour = c.read < 0 || c.grade == 0 ? kRed : c.grade >= 3 ? kGreen : kAmber;
        cells.push_back({u0, u1, row.top, row.bottom, colour, c.read < 0});
    }
    return cells;
}

// Every pixel whose centre falls in the cell, by walking the cell finely; a
// darker rim keeps neighbouring cells of one grade apart.  Each point the
// walk takes tints its pixel again: darkened to half the colour on the rim
// or the cross, else halfway to the colour.
void Tint(std::vector<uint8_t> &rgb, int32_t w, int32_t h, const SymbolFrame &f, const Cell &cell) {
    const double step = 0.5;
    const uint8_t colour[3] = {cell.colour.r, cell.colour.g, cell.colour.b};
    for (double v = cell.v0; v < cell.v1; v += step)
        for (double u = cell.u0; u < cell.u1; u += step) {
            const long x = std::lround(std::floor(f.X(u, v))), y = std::lround(std::floor(f.Y(u, v)));
            if (x < 0 || y < 0 || x >= w || y >= h)
                continue;
            uint8_t *p = &rgb[(static_cast<size_t>(y) * w + x) * 3];
            const double du = (u - cell.u0) / (cell.u1 - cell.u0), dv = (v - cell.v0) / (cell.v1 - cell.v0);
            const bool onCross = cell.unread && (std::fabs(du - dv) < 0.04 || std::fabs(du + dv - 1) < 0.04);
            const bool onRim = u - cell.u0 < 1 || cell.u1 - u <= 1 || v - cell.v0 < 1 || cell.v1 - v <= 1;
            for (int c = 0; c < 3; ++c)
                p[c] = onCross || onRim ? static_cast<uint8_t>(colour[c] / 2)
                                        : static_cast<uint8_t>((p[c] + colour[c]) / 2);
        }
}

// The points of one axis of a walk (first to before last in steps of a
// half, added up as the walk adds them) by the pixel each falls in: where
// each pixel's points begin, and the last of them on the rim (-1: none).
struct WalkedPixels {
    long first = 0;              // the pixel of the first point
    std::vector<size_t> begin;   // pixel first + k's points from begin[k] to begin[k + 1]
    std::vector<long> lastOnRim; // its last point on the rim
};

template <typename PixelOf> void Walk(double from, double to, const PixelOf &pixelOf, WalkedPixels &walked) {
    walked.begin.clear();
    walked.lastOnRim.clear();
    size_t i = 0;
    for (double at = from; at < to; at += 0.5, ++i) {
        const long pixel = pixelOf(at);
        if (i == 0)
            walked.first = pixel;
        while (walked.first + static_cast<long>(walked.begin.size()) <= pixel) {
            walked.begin.push_back(i);
            walked.lastOnRim.push_back(-1);
        }
        if (at - from < 1 || to - at <= 1)
            walked.lastOnRim.back() = static_cast<long>(i);
    }
    walked.begin.push_back(i);
}

// value taken halfway to colour, rounding down, halvings times: each step
// takes value - colour to half of it, rounded down, so that many halve it
// once by 2^halvings.
uint8_t TowardColour(int value, int colour, size_t halvings) {
    const int gap = value - colour, shift = static_cast<int>(std::min<size_t>(halvings, 16));
    const int halved = gap >= 0 ? gap >> shift : -((-gap + (1 << shift) - 1) >> shift);
    return static_cast<uint8_t>(colour + halved);
}

// Tint's walk of a read cell in a frame square to the image, a pixel at a
// time: a point's column follows from u alone and its row from v alone, so
// a pixel's points are its columns' points on each of its rows' points, in
// that order.  Its colour is half the colour after its last point on the
// rim, then halved toward the colour once for each point after it; or, with
// no point on the rim, halved toward the colour once for each point.
void TintSquare(std::vector<uint8_t> &rgb, int32_t w, int32_t h, const SymbolFrame &f, const Cell &cell,
                WalkedPixels &across, WalkedPixels &down) {
    Walk(
        cell.u0, cell.u1, [&](double u) { return std::lround(std::floor(f.X(u, 0))); }, across);
    Walk(
        cell.v0, cell.v1, [&](double v) { return std::lround(std::floor(f.Y(0, v))); }, down);
    const uint8_t colour[3] = {cell.colour.r, cell.colour.g, cell.colour.b};
    for (size_t ky = 0; ky + 1 < down.begin.size(); ++ky) {
        const long y = down.first + static_cast<long>(ky);
        const size_t rows = down.begin[ky + 1] - down.begin[ky];
        if (y < 0 || y >= h || rows == 0)
            continue;
        for (size_t kx = 0; kx + 1 < across.begin.size(); ++kx) {
            const long x = across.first + static_cast<long>(kx);
            const size_t columns = across.begin[kx + 1] - across.begin[kx];
            if (x < 0 || x >= w || columns == 0)
                continue;
            // The last point on the rim, counted from the pixel's first: on
            // its last row, at its last column on the rim or, that row being
            // on the rim, its last column; else on the last rim row, which
            // has no column on the rim either.
            long last = -1;
            if (across.lastOnRim[kx] >= 0 || down.lastOnRim[ky] == static_cast<long>(down.begin[ky + 1]) - 1)
                last = static_cast<long>((rows - 1) * columns) +
                       (down.lastOnRim[ky] == static_cast<long>(down.begin[ky + 1]) - 1
                            ? static_cast<long>(columns) - 1
                            : across.lastOnRim[kx] - static_cast<long>(across.begin[kx]));
            else if (down.lastOnRim[ky] >= 0)
                last = (down.lastOnRim[ky] - static_cast<long>(down.begin[ky])) * static_cast<long>(columns) +
                       static_cast<long>(columns) - 1;
            const size_t halvings = rows * columns - static_cast<size_t>(last + 1);
            uint8_t *p = &rgb[(static_cast<size_t>(y) * w + x) * 3];
            for (int c = 0; c < 3; ++c)
                p[c] = TowardColour(last >= 0 ? colour[c] / 2 : p[c], colour[c], halvings);
        }
    }
}

class StringSink : public ByteSink {
public:
    void Write(const void *data, size_t size) override { bytes.append(static_cast<const char *>(data), size); }
    std::string bytes;
};

std::string Base64(const std::string &bytes) {
    static constexpr char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    for (size_t i = 0; i < bytes.size(); i += 3) {
        const size_t n = std::min<size_t>(3, bytes.size() - i);
        uint32_t group = 0;
        for (size_t k = 0; k < 3; ++k)
            group = group << 8 | (k < n ? static_cast<uint8_t>(bytes[i + k]) : 0u);
        for (size_t k = 0; k < 4; ++k)
            out += k <= n ? kDigits[(group >> (18 - 6 * k)) & 63] : '=';
    }
    return out;
}

std::string Hex(const Colour &c) {
    char b[8];
    std::snprintf(b, sizeof b, "#%02x%02x%02x", c.r, c.g, c.b);
    return b;
}

// In inches when the resolution is known, else in pixels.
std::string Length(int32_t pixels, std::optional<double> ppi) {
    char b[40];
    if (ppi && *ppi > 0)
        std::snprintf(b, sizeof b, "%.6gin", pixels / *ppi);
    else
        std::snprintf(b, sizeof b, "%d", pixels);
    return b;
}

std::string Point(const SymbolFrame &f, double u, double v) {
    char b[64];
    std::snprintf(b, sizeof b, "%.2f,%.2f", f.X(u, v), f.Y(u, v));
    return b;
}

std::string CellShapes(const SymbolFrame &f, const Cell &c) {
    std::string s = "<polygon fill=\"" + Hex(c.colour) + "\" stroke=\"" + Hex(c.colour.Dark()) + "\" points=\"" +
                    Point(f, c.u0, c.v0) + " " + Point(f, c.u1, c.v0) + " " + Point(f, c.u1, c.v1) + " " +
                    Point(f, c.u0, c.v1) + "\"/>\n";
    if (c.unread)
        s += "<path fill=\"none\" stroke=\"" + Hex(c.colour.Dark()) + "\" d=\"M" + Point(f, c.u0, c.v0) + "L" +
             Point(f, c.u1, c.v1) + "M" + Point(f, c.u1, c.v0) + "L" + Point(f, c.u0, c.v1) + "\"/>\n";
    return s;
}

} // namespace

namespace {

std::vector<uint8_t> MapPixels(const ReflectanceImage &image, const GradeReport &report, bool byWalk) {
    std::vector<uint8_t> rgb(static_cast<size_t>(image.width) * static_cast<size_t>(image.height) * 3);
    for (size_t i = 0; i < image.r.size(); ++i)
        rgb[3 * i] = rgb[3 * i + 1] = rgb[3 * i + 2] = GreyOf(image.r[i]);
    const SymbolFrame &f = report.frame;
    const bool square = !byWalk && f.ux == 1 && f.uy == 0 && f.vx == 0 && f.vy == 1;
    WalkedPixels across, down;
    for (const Cell &cell : Cells(report)) {
        if (square && !cell.unread)
            TintSquare(rgb, image.width, image.height, f, cell, across, down);
        else
            Tint(rgb, image.width, image.height, f, cell);
    }
    return rgb;
}

} // namespace

std::vector<uint8_t> GradeMapPixels(const ReflectanceImage &image, const GradeReport &report) {
    return MapPixels(image, report, false);
}

std::vector<uint8_t> GradeMapPixelsByWalk(const ReflectanceImage &image, const GradeReport &report) {
    return MapPixels(image, report, true);
}

void WriteGradeMap(ByteSink &out, const ReflectanceImage &image, const GradeReport &report, std::optional<double> ppi) {
    const std::vector<uint8_t> rgb = GradeMapPixels(image, report);
    WriteRgbPng(out, image.width, image.height, rgb.data(), ppi);
}

void WriteGradeMapSvg(ByteSink &out, const ReflectanceImage &image, const GradeReport &report,
                      std::optional<double> ppi) {
    StringSink png;
    WriteGreyPng(png, ToGrey(image));
    const std::string w = std::to_string(image.width), h = std::to_string(image.height);
    std::string svg = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                      "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" width=\"" +
                      Length(image.width, ppi) + "\" height=\"" + Length(image.height, ppi) + "\" viewBox=\"0 0 " + w +
                      " " + h + "\">\n<image width=\"" + w + "\" height=\"" + h +
                      "\" style=\"image-rendering:pixelated\" href=\"data:image/png;base64," + Base64(png.bytes) +
                      "\"/>\n<g fill-opacity=\"0.5\" stroke-width=\"1\">\n";
    for (const Cell &cell : Cells(report))
        svg += CellShapes(report.frame, cell);
    svg += "</g>\n</svg>\n";
    out.Write(svg.data(), svg.size());
}

} // namespace grading
