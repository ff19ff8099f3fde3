#pragma once

// Pages as a scanner sees them: labels pasted onto paper, blurred, with
// seeded noise, and the images that hold no symbol.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "GradingSupport.h"

namespace gradetest {

inline GreyImage Blank(int width, int height, uint8_t value = 255) {
    GreyImage g;
    g.width = width;
    g.height = height;
    g.pixels.assign(static_cast<size_t>(width) * static_cast<size_t>(height), value);
    return g;
}

// label's pixels over page's, its top left corner at x, y.
inline void Paste(GreyImage &page, const GreyImage &label, int x, int y) {
    for (int j = 0; j < label.height && y + j < page.height; ++j)
        for (int i = 0; i < label.width && x + i < page.width; ++i)
            page.Row(y + j)[x + i] = label.Row(j)[i];
}

// Gaussian, sigma in pixels (none at 0), the border repeated.
inline GreyImage Blur(const GreyImage &g, double sigma) {
    if (sigma <= 0)
        return g;
    const int reach = static_cast<int>(std::ceil(3 * sigma));
    std::vector<double> kernel(2 * reach + 1);
    double sum = 0;
    for (int i = -reach; i <= reach; ++i)
        sum += kernel[i + reach] = std::exp(-i * i / (2 * sigma * sigma));
    for (double &k : kernel)
        k /= sum;
    std::vector<double> across(g.pixels.size());
    for (int y = 0; y < g.height; ++y)
        for (int x = 0; x < g.width; ++x) {
            double v = 0;
            for (int i = -reach; i <= reach; ++i)
                v += kernel[i + reach] * g.Row(y)[std::clamp(x + i, 0, g.width - 1)];
            across[static_cast<size_t>(y) * g.width + x] = v;
        }
    GreyImage b = g;
    for (int y = 0; y < g.height; ++y)
        for (int x = 0; x < g.width; ++x) {
            double v = 0;
            for (int i = -reach; i <= reach; ++i)
                v += kernel[i + reach] * across[static_cast<size_t>(std::clamp(y + i, 0, g.height - 1)) * g.width + x];
            b.Row(y)[x] = static_cast<uint8_t>(std::lround(std::clamp(v, 0.0, 255.0)));
        }
    return b;
}

// Uniform in [0, 1) from the generator's own words, the same on every
// platform (the library's distributions are not).
inline double Uniform(std::mt19937 &random) {
    return static_cast<double>(static_cast<uint32_t>(random() >> 8)) / 16777216.0;
}

// Near-Gaussian noise of sigma grey levels: four uniforms summed.
inline GreyImage AddNoise(GreyImage g, double sigma, uint32_t seed) {
    std::mt19937 random(seed);
    for (uint8_t &p : g.pixels) {
        const double n = (Uniform(random) + Uniform(random) + Uniform(random) + Uniform(random) - 2) * std::sqrt(3.0);
        p = static_cast<uint8_t>(std::lround(std::clamp(p + sigma * n, 0.0, 255.0)));
    }
    return g;
}

inline bool HaveZint() {
    return !std::string(PDF417_ZINT_PATH).empty() &&
           std::string(PDF417_ZINT_PATH).find("NOTFOUND") == std::string::npos;
}

// What zint's command line draws for message (no quote in it), with its
// quiet zones, at scale (two pixels a module each).
inline GreyImage Zint(const std::string &message, int scale) {
    const std::string path = TempPath("zint-label.png");
    const std::string command = std::string("'") + PDF417_ZINT_PATH +
                                "' -b 55 --quietzones --scale=" + std::to_string(scale) + " -o '" + path + "' -d '" +
                                message + "' >/dev/null 2>&1";
    if (std::system(command.c_str()) != 0)
        throw std::runtime_error("zint failed: " + command);
    GreyImage g = ReadImageFile(path);
    std::remove(path.c_str());
    return g;
}

} // namespace gradetest
