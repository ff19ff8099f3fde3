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

// The positions a walk from first to before last in steps of step takes, as
// the walk adds them up.
std::vector<double> Walk(double first, double last, double step) {
    std::vector<double> at;
    for (double p = first; p < last; p += step)
        at.push_back(p);
    return at;
}

// Every pixel whose centre falls in the cell, by walking the cell finely; a
// darker rim keeps neighbouring cells of one grade apart.  Each point the
// walk takes tints its pixel again.  In a frame square to the image, a
// point's column follows from u alone and its row from v alone.
void Tint(std::vector<uint8_t> &rgb, int32_t w, int32_t h, const SymbolFrame &f, const Cell &cell) {
    const double step = 0.5;
    const uint8_t colour[3] = {cell.colour.r, cell.colour.g, cell.colour.b};
    const std::vector<double> us = Walk(cell.u0, cell.u1, step), vs = Walk(cell.v0, cell.v1, step);
    const bool square = f.ux == 1 && f.uy == 0 && f.vx == 0 && f.vy == 1;
    std::vector<long> xs(us.size());
    std::vector<bool> rimU(us.size());
    for (size_t i = 0; i < us.size(); ++i) {
        xs[i] = std::lround(std::floor(f.X(us[i], 0)));
        rimU[i] = us[i] - cell.u0 < 1 || cell.u1 - us[i] <= 1;
    }
    for (const double v : vs) {
        const bool rimV = v - cell.v0 < 1 || cell.v1 - v <= 1;
        const double dv = (v - cell.v0) / (cell.v1 - cell.v0);
        const long rowY = std::lround(std::floor(f.Y(0, v)));
        for (size_t i = 0; i < us.size(); ++i) {
            const double u = us[i];
            const long x = square ? xs[i] : std::lround(std::floor(f.X(u, v)));
            const long y = square ? rowY : std::lround(std::floor(f.Y(u, v)));
            if (x < 0 || y < 0 || x >= w || y >= h)
                continue;
            uint8_t *p = &rgb[(static_cast<size_t>(y) * w + x) * 3];
            bool dark = rimU[i] || rimV;
            if (!dark && cell.unread) {
                const double du = (u - cell.u0) / (cell.u1 - cell.u0);
                dark = std::fabs(du - dv) < 0.04 || std::fabs(du + dv - 1) < 0.04;
            }
            for (int c = 0; c < 3; ++c)
                p[c] = dark ? static_cast<uint8_t>(colour[c] / 2) : static_cast<uint8_t>((p[c] + colour[c]) / 2);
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

std::vector<uint8_t> GradeMapPixels(const ReflectanceImage &image, const GradeReport &report) {
    std::vector<uint8_t> rgb(static_cast<size_t>(image.width) * static_cast<size_t>(image.height) * 3);
    for (size_t i = 0; i < image.r.size(); ++i)
        rgb[3 * i] = rgb[3 * i + 1] = rgb[3 * i + 2] = GreyOf(image.r[i]);
    for (const Cell &cell : Cells(report))
        Tint(rgb, image.width, image.height, report.frame, cell);
    return rgb;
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
