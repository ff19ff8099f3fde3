#include "Threshold.h"

#include <algorithm>

namespace grading {

namespace {

constexpr int32_t kTile = 32; // pixels a side
constexpr int32_t kReach = 2; // tiles on each side whose contrast a tile borrows

struct TileSpread {
    float low = 1e30f, high = -1e30f;
};

struct TileGrid {
    int32_t across = 0, down = 0;
    std::vector<TileSpread> spreads;
    std::vector<float> thresholds;
};

TileGrid Spreads(const ReflectanceImage &image) {
    TileGrid grid;
    grid.across = (image.width + kTile - 1) / kTile;
    grid.down = (image.height + kTile - 1) / kTile;
    grid.spreads.resize(static_cast<size_t>(grid.across) * static_cast<size_t>(grid.down));
    for (int32_t y = 0; y < image.height; ++y) {
        const float *row = image.r.data() + static_cast<size_t>(y) * static_cast<size_t>(image.width);
        TileSpread *tiles = grid.spreads.data() + static_cast<size_t>(y / kTile) * static_cast<size_t>(grid.across);
        for (int32_t tx = 0; tx < grid.across; ++tx) {
            const int32_t x0 = tx * kTile, x1 = std::min(image.width, x0 + kTile);
            float low = tiles[tx].low, high = tiles[tx].high;
            for (int32_t x = x0; x < x1; ++x) {
                low = std::min(low, row[x]);
                high = std::max(high, row[x]);
            }
            tiles[tx] = {low, high};
        }
    }
    return grid;
}

// The spread that paper's own noise gives a tile: most of a page is paper, so
// twice what a quarter of the tiles stay within is more than noise reaches.
float NoiseSpread(const std::vector<TileSpread> &spreads) {
    std::vector<float> widths;
    widths.reserve(spreads.size());
    for (const TileSpread &s : spreads)
        widths.push_back(s.high - s.low);
    const auto quarter = widths.begin() + static_cast<std::ptrdiff_t>(widths.size() / 4);
    std::nth_element(widths.begin(), quarter, widths.end());
    return 2 * *quarter;
}

// Each tile's threshold: the mean midpoint of the tiles with contrast within
// kReach of it, or -1 (nothing dark) where there are none.
void Thresholds(TileGrid &grid) {
    const float least = std::max(kMinContrast, NoiseSpread(grid.spreads));
    // Sums over the tiles above and left of each corner, for the windows' means.
    const size_t stride = static_cast<size_t>(grid.across) + 1;
    std::vector<double> sum(stride * (static_cast<size_t>(grid.down) + 1), 0.0);
    std::vector<int32_t> count(sum.size(), 0);
    for (int32_t ty = 0; ty < grid.down; ++ty)
        for (int32_t tx = 0; tx < grid.across; ++tx) {
            const TileSpread &s = grid.spreads[static_cast<size_t>(ty) * grid.across + tx];
            const bool contrast = s.high - s.low >= least;
            const size_t at = (ty + 1) * stride + tx + 1;
            sum[at] = (contrast ? (s.low + s.high) / 2.0 : 0.0) + sum[at - 1] + sum[at - stride] - sum[at - stride - 1];
            count[at] = (contrast ? 1 : 0) + count[at - 1] + count[at - stride] - count[at - stride - 1];
        }
    grid.thresholds.resize(grid.spreads.size());
    for (int32_t ty = 0; ty < grid.down; ++ty)
        for (int32_t tx = 0; tx < grid.across; ++tx) {
            const size_t x0 = std::max(0, tx - kReach), x1 = std::min(grid.across, tx + kReach + 1);
            const size_t y0 = std::max(0, ty - kReach), y1 = std::min(grid.down, ty + kReach + 1);
            const int32_t n = count[y1 * stride + x1] - count[y0 * stride + x1] - count[y1 * stride + x0] +
                              count[y0 * stride + x0];
            const double s = sum[y1 * stride + x1] - sum[y0 * stride + x1] - sum[y1 * stride + x0] +
                             sum[y0 * stride + x0];
            grid.thresholds[static_cast<size_t>(ty) * grid.across + tx] = n > 0 ? static_cast<float>(s / n) : -1.0f;
        }
}

} // namespace

Extremes ReflectanceExtremes(const ReflectanceImage &image) {
    std::vector<float> sample;
    const size_t step = std::max<size_t>(1, image.r.size() / 65536);
    sample.reserve(image.r.size() / step + 1);
    for (size_t i = 0; i < image.r.size(); i += step)
        sample.push_back(image.r[i]);
    Extremes e;
    if (sample.empty())
        return e;
    const auto darkAt = sample.begin() + static_cast<std::ptrdiff_t>(sample.size() / 100);
    const auto lightAt = sample.end() - 1 - static_cast<std::ptrdiff_t>(sample.size() / 100);
    std::nth_element(sample.begin(), darkAt, sample.end());
    e.dark = *darkAt;
    // What lies past the dark percentile is no lower than it: the light one
    // is found among those alone.
    std::nth_element(lightAt > darkAt ? darkAt + 1 : sample.begin(), lightAt, sample.end());
    e.light = *lightAt;
    return e;
}

DarkMask Binarise(const ReflectanceImage &image, float threshold) {
    DarkMask mask{image.width, image.height, std::vector<uint8_t>(image.r.size())};
    for (size_t i = 0; i < image.r.size(); ++i)
        mask.dark[i] = image.r[i] < threshold;
    return mask;
}

DarkMask BinariseLocally(const ReflectanceImage &image) {
    TileGrid grid = Spreads(image);
    Thresholds(grid);
    DarkMask mask{image.width, image.height, std::vector<uint8_t>(image.r.size())};
    for (int32_t y = 0; y < image.height; ++y) {
        const size_t at = static_cast<size_t>(y) * static_cast<size_t>(image.width);
        const float *row = image.r.data() + at;
        uint8_t *out = mask.dark.data() + at;
        const float *thresholds = grid.thresholds.data() + static_cast<size_t>(y / kTile) * grid.across;
        for (int32_t tx = 0; tx < grid.across; ++tx) {
            const float t = thresholds[tx];
            for (int32_t x = tx * kTile, x1 = std::min(image.width, x + kTile); x < x1; ++x)
                out[x] = row[x] < t;
        }
    }
    return mask;
}

} // namespace grading
