#pragma once

// A print and scan made apart from the grader's own print model: the
// symbol's bars as exact rectangles in printer dots, grown per axis, blurred
// by a Gaussian on a grid fine enough for it, area-sampled onto a scanner's
// pixels, with noise, rounded to eight bits as a scanner delivers them.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "GreyImage.h"
#include "Raster.h"

namespace gradetest {

// The symbol's modules, row by row: true where dark.
using ModuleRows = std::vector<std::vector<bool>>;

// The module rows of a symbol drawn one pixel a module, rows 3 high.
inline ModuleRows ModuleRowsOf(const Raster &r) {
    int x0 = r.width, x1 = -1, y0 = r.height, y1 = -1;
    const RasterView v = r.View();
    const auto dark = [&](int x, int y) { return !(v.Row(y)[x / 8] & (0x80u >> (x % 8))); };
    for (int y = 0; y < r.height; ++y)
        for (int x = 0; x < r.width; ++x)
            if (dark(x, y)) {
                x0 = std::min(x0, x);
                x1 = std::max(x1, x);
                y0 = std::min(y0, y);
                y1 = std::max(y1, y);
            }
    ModuleRows rows;
    for (int y = y0 + 1; y < y1; y += 3) {
        std::vector<bool> row;
        for (int x = x0; x <= x1; ++x)
            row.push_back(dark(x, y));
        rows.push_back(row);
    }
    return rows;
}

struct PrintAndScan {
    int dotsPerModule = 3;
    int rowHeightModules = 3;
    int quietModules = 2;
    double gainX = 0, gainY = 0; // dots added to each bar's width and height
    double blur = 0;             // sigma, dots
    int pixelsPerDot = 2;
    double ink = 0.08, paper = 0.85;
    double noise = 0; // sigma of the scanner's noise, reflectance
    uint32_t seed = 1;
};

class ScanSimulator {
public:
    ScanSimulator(const ModuleRows &rows, const PrintAndScan &p) : rows(rows), p(p) {}

    GreyImage Scan() const {
        // Fine enough that the blur spans two cells.
        const int fine = p.blur > 0 ? std::clamp(static_cast<int>(std::ceil(2 / (p.blur * p.pixelsPerDot))), 1, 8) : 1;
        const double cellsPerDot = static_cast<double>(p.pixelsPerDot) * fine;
        const int widthDots = (static_cast<int>(rows.front().size()) + 2 * p.quietModules) * p.dotsPerModule;
        const int heightDots = (static_cast<int>(rows.size()) * p.rowHeightModules + 2 * p.quietModules) *
                               p.dotsPerModule;
        const int w = static_cast<int>(widthDots * cellsPerDot), h = static_cast<int>(heightDots * cellsPerDot);
        std::vector<float> cover(static_cast<size_t>(w) * h, 0.0f);
        const std::vector<std::vector<Box>> bars = Bars();
        // Ink is spread or lost at the edges of what is inked: grown, the
        // union of the grown bars, each box less where boxes of rows next to
        // each other overlap (those of one row never meet while the gain is
        // under a space, nor those two rows apart under a row's height);
        // shrunk across, no gap opens where a bar goes on into the next row.
        for (size_t r = 0; r < bars.size(); ++r)
            for (const Box &b : bars[r]) {
                AddBox(cover, w, h, b, cellsPerDot, 1);
                if (r + 1 < bars.size())
                    for (const Box &c : bars[r + 1]) {
                        if (const std::optional<Box> both = Overlap(b, c))
                            AddBox(cover, w, h, *both, cellsPerDot, -1);
                        const Box gap{std::max(b.x0, c.x0), b.y1, std::min(b.x1, c.x1), c.y0};
                        if (gap.x1 > gap.x0 && gap.y1 > gap.y0)
                            AddBox(cover, w, h, gap, cellsPerDot, 1);
                    }
            }
        if (p.blur > 0)
            Blur(cover, w, h, p.blur * cellsPerDot);
        return Sampled(cover, w, h, fine);
    }

private:
    struct Box {
        double x0, y0, x1, y1; // dots
    };

    static std::optional<Box> Overlap(const Box &a, const Box &b) {
        const Box o{std::max(a.x0, b.x0), std::max(a.y0, b.y0), std::min(a.x1, b.x1), std::min(a.y1, b.y1)};
        if (o.x1 <= o.x0 || o.y1 <= o.y0)
            return std::nullopt;
        return o;
    }

    // Each row's runs of dark modules, grown by half the gain on each side.
    std::vector<std::vector<Box>> Bars() const {
        std::vector<std::vector<Box>> boxes(rows.size());
        const double d = p.dotsPerModule;
        for (size_t r = 0; r < rows.size(); ++r) {
            const double top = (p.quietModules + static_cast<double>(r) * p.rowHeightModules) * d;
            const double bottom = top + p.rowHeightModules * d;
            for (size_t m = 0; m < rows[r].size();) {
                if (!rows[r][m]) {
                    ++m;
                    continue;
                }
                size_t end = m;
                while (end < rows[r].size() && rows[r][end])
                    ++end;
                const double x0 = (p.quietModules + static_cast<double>(m)) * d,
                             x1 = (p.quietModules + static_cast<double>(end)) * d;
                if (x1 - x0 + p.gainX > 0 && bottom - top + p.gainY > 0)
                    boxes[r].push_back({x0 - p.gainX / 2, top - p.gainY / 2, x1 + p.gainX / 2, bottom + p.gainY / 2});
                m = end;
            }
        }
        return boxes;
    }

    // The box's exact area in each cell, added or taken off.
    static void AddBox(std::vector<float> &cover, int w, int h, const Box &b, double cellsPerDot, int sign) {
        const double x0 = b.x0 * cellsPerDot, x1 = b.x1 * cellsPerDot;
        const double y0 = b.y0 * cellsPerDot, y1 = b.y1 * cellsPerDot;
        const int i0 = std::max(0, static_cast<int>(std::floor(x0))), i1 = std::min(w, static_cast<int>(std::ceil(x1)));
        const int j0 = std::max(0, static_cast<int>(std::floor(y0))), j1 = std::min(h, static_cast<int>(std::ceil(y1)));
        for (int j = j0; j < j1; ++j) {
            const double fy = std::min<double>(j + 1, y1) - std::max<double>(j, y0);
            for (int i = i0; i < i1; ++i) {
                const double fx = std::min<double>(i + 1, x1) - std::max<double>(i, x0);
                cover[static_cast<size_t>(j) * w + i] += static_cast<float>(sign * fx * fy);
            }
        }
    }

    // Separable, the kernel sampled at cell centres and normalised; whole
    // rows at a time, outside the image bare paper.
    static void Blur(std::vector<float> &cover, int w, int h, double sigma) {
        const int reach = static_cast<int>(std::ceil(5 * sigma));
        std::vector<float> k(2 * reach + 1);
        double sum = 0;
        for (int i = -reach; i <= reach; ++i)
            sum += k[i + reach] = static_cast<float>(std::exp(-0.5 * i * i / (sigma * sigma)));
        for (float &v : k)
            v = static_cast<float>(v / sum);
        std::vector<float> out(cover.size());
        std::vector<float> acc(w);
        for (int y = 0; y < h; ++y) {
            const float *row = cover.data() + static_cast<size_t>(y) * w;
            std::fill(acc.begin(), acc.end(), 0.0f);
            for (int t = -reach; t <= reach; ++t) {
                const float kt = k[t + reach];
                for (int x = std::max(0, -t); x < std::min(w, w - t); ++x)
                    acc[x] += kt * row[x + t];
            }
            std::copy(acc.begin(), acc.end(), out.begin() + static_cast<ptrdiff_t>(y) * w);
        }
        for (int y = 0; y < h; ++y) {
            std::fill(acc.begin(), acc.end(), 0.0f);
            for (int t = std::max(-reach, -y); t <= std::min(reach, h - 1 - y); ++t) {
                const float *row = out.data() + static_cast<size_t>(y + t) * w;
                const float kt = k[t + reach];
                for (int x = 0; x < w; ++x)
                    acc[x] += kt * row[x];
            }
            std::copy(acc.begin(), acc.end(), cover.begin() + static_cast<ptrdiff_t>(y) * w);
        }
    }

    GreyImage Sampled(const std::vector<float> &cover, int w, int h, int fine) const {
        GreyImage g;
        g.width = w / fine;
        g.height = h / fine;
        g.pixels.resize(static_cast<size_t>(g.width) * g.height);
        std::mt19937 random(p.seed);
        std::normal_distribution<double> noise(0, p.noise > 0 ? p.noise : 1);
        for (int y = 0; y < g.height; ++y)
            for (int x = 0; x < g.width; ++x) {
                double c = 0;
                for (int j = 0; j < fine; ++j)
                    for (int i = 0; i < fine; ++i)
                        c += cover[static_cast<size_t>(y * fine + j) * static_cast<size_t>(w) +
                                   static_cast<size_t>(x * fine + i)];
                c /= fine * fine;
                double r = p.paper - (p.paper - p.ink) * c;
                if (p.noise > 0)
                    r += noise(random);
                g.Row(y)[x] = static_cast<uint8_t>(std::lround(255 * std::clamp(r, 0.0, 1.0)));
            }
        return g;
    }

    const ModuleRows &rows;
    PrintAndScan p;
};

} // namespace gradetest
