#include "Threshold.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <utility>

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

// A key of each reflectance whose order as an unsigned number is the
// reflectance's order.
uint32_t OrderKey(float r) {
    uint32_t bits = 0;
    std::memcpy(&bits, &r, sizeof bits);
    return bits & 0x80000000u ? ~bits : bits | 0x80000000u;
}

float FromOrderKey(uint32_t key) {
    const uint32_t bits = key & 0x80000000u ? key & 0x7FFFFFFFu : ~key;
    float r = 0;
    std::memcpy(&r, &bits, sizeof r);
    return r;
}

// Keys counted by one digit, those alone that have the digits known so far;
// in four tallies taken in turn, so that keys alike do not wait for each
// other's count.
class DigitCounts {
public:
    static constexpr size_t kSize = 4096;
    DigitCounts() : tallies(4 * kSize) {}

    const uint32_t *Count(const std::vector<uint32_t> &keys, int shift, uint32_t digits, uint32_t known,
                          uint32_t prefix) {
        std::fill(tallies.begin(), tallies.end(), 0);
        size_t i = 0;
        for (; i + 4 <= keys.size(); i += 4)
            for (size_t t = 0; t < 4; ++t)
                tallies[t * kSize + ((keys[i + t] >> shift) & digits)] += (keys[i + t] & known) == prefix;
        for (; i < keys.size(); ++i)
            tallies[(keys[i] >> shift) & digits] += (keys[i] & known) == prefix;
        for (size_t d = 0; d < kSize; ++d)
            tallies[d] += tallies[kSize + d] + tallies[2 * kSize + d] + tallies[3 * kSize + d];
        return tallies.data();
    }

private:
    std::vector<uint32_t> tallies;
};

// The key that would stand at position k of the keys in order, a digit at a
// time from the top: the keys that share the digits found so far counted by
// their next digit, which is the one whose count takes in position k.
uint32_t Nth(const std::vector<uint32_t> &keys, size_t k, DigitCounts &counts) {
    constexpr std::array<int, 3> kShifts = {20, 8, 0};
    constexpr std::array<uint32_t, 3> kDigits = {0xFFF, 0xFFF, 0xFF};
    uint32_t prefix = 0, known = 0;
    for (size_t level = 0; level < kShifts.size(); ++level) {
        const uint32_t *count = counts.Count(keys, kShifts[level], kDigits[level], known, prefix);
        uint32_t digit = 0;
        while (count[digit] <= k)
            k -= count[digit++];
        prefix |= digit << kShifts[level];
        known |= kDigits[level] << kShifts[level];
    }
    return prefix;
}

// The keys' values with how often each comes, in order, when there are no
// more than kMost of them (a one-bit image, a print of one without blur or
// noise); none otherwise, found out within the first kMost + 1 new values.
std::optional<std::vector<std::pair<uint32_t, uint32_t>>> FewValues(const std::vector<uint32_t> &keys) {
    constexpr size_t kSlots = 256, kMost = 64, kTallies = 4;
    std::array<uint32_t, kSlots> slotKey{};
    std::array<bool, kSlots> used{};
    // Counted in four tallies taken in turn, so that keys alike (most are
    // paper or ink) do not wait for each other's count.
    std::array<std::array<uint32_t, kSlots>, kTallies> tallies{};
    size_t distinct = 0;
    for (size_t i = 0; i < keys.size(); ++i) {
        const uint32_t key = keys[i];
        size_t h = (key * 2654435761u) >> 24;
        while (used[h] && slotKey[h] != key)
            h = (h + 1) % kSlots;
        if (!used[h]) {
            if (++distinct > kMost)
                return std::nullopt;
            used[h] = true;
            slotKey[h] = key;
        }
        ++tallies[i % kTallies][h];
    }
    std::vector<std::pair<uint32_t, uint32_t>> values;
    for (size_t h = 0; h < kSlots; ++h)
        if (used[h])
            values.emplace_back(slotKey[h], tallies[0][h] + tallies[1][h] + tallies[2][h] + tallies[3][h]);
    std::sort(values.begin(), values.end());
    return values;
}

// The key at position k of the keys in order, from their values' counts.
uint32_t NthOfFew(const std::vector<std::pair<uint32_t, uint32_t>> &values, size_t k) {
    for (const auto &[key, count] : values) {
        if (k < count)
            return key;
        k -= count;
    }
    return values.back().first;
}

} // namespace

Extremes ReflectanceExtremes(const ReflectanceImage &image) {
    const size_t step = std::max<size_t>(1, image.r.size() / 65536);
    std::vector<uint32_t> keys;
    keys.reserve(image.r.size() / step + 1);
    for (size_t i = 0; i < image.r.size(); i += step)
        keys.push_back(OrderKey(image.r[i]));
    Extremes e;
    if (keys.empty())
        return e;
    const size_t n = keys.size();
    if (const auto few = FewValues(keys)) {
        e.dark = FromOrderKey(NthOfFew(*few, n / 100));
        e.light = FromOrderKey(NthOfFew(*few, n - 1 - n / 100));
        return e;
    }
    DigitCounts counts;
    e.dark = FromOrderKey(Nth(keys, n / 100, counts));
    e.light = FromOrderKey(Nth(keys, n - 1 - n / 100, counts));
    return e;
}

DarkMask Binarise(const ReflectanceImage &image, float threshold) {
    DarkMask mask{image.width, image.height, {}};
    mask.dark.reserve(image.r.size());
    const float *r = image.r.data();
    // A block at a time through a buffer of its own, which the compiler can
    // see aliases neither the image nor the mask, so that it compares the
    // block's samples at once; the mask written once, not cleared first.
    constexpr size_t kBlock = 64;
    size_t i = 0;
    for (; i + kBlock <= image.r.size(); i += kBlock) {
        uint8_t block[kBlock];
        for (size_t k = 0; k < kBlock; ++k)
            block[k] = r[i + k] < threshold;
        mask.dark.insert(mask.dark.end(), block, block + kBlock);
    }
    for (; i < image.r.size(); ++i)
        mask.dark.push_back(r[i] < threshold);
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
