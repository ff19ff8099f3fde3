#include "PrintModel.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "PrintRule.h"
#include "RowSums.h"

namespace grading {

namespace {

// Each pixel's sub-dots as the low four bits of a byte, bit s for sub-dot s,
// row after row; alike[y] says row y is row y - 1 again.
struct SubDots {
    int32_t width = 0, height = 0;
    std::vector<uint8_t> bits;
    std::vector<bool> alike;

    uint8_t *Row(int32_t y) { return bits.data() + static_cast<size_t>(y) * static_cast<size_t>(width); }
    const uint8_t *Row(int32_t y) const { return bits.data() + static_cast<size_t>(y) * static_cast<size_t>(width); }
};

// Bits s0 to s1 - 1 of the sub-dots from pixel s0 / 4 on, set.
void SetSubDots(uint8_t *row, long s0, long s1) {
    while (s0 < s1 && s0 % kSubDots != 0) {
        row[s0 / kSubDots] |= static_cast<uint8_t>(1u << (s0 % kSubDots));
        ++s0;
    }
    const long whole = (s1 - s0) / kSubDots;
    if (whole > 0) {
        std::memset(row + s0 / kSubDots, (1 << kSubDots) - 1, static_cast<size_t>(whole));
        s0 += whole * kSubDots;
    }
    for (; s0 < s1; ++s0)
        row[s0 / kSubDots] |= static_cast<uint8_t>(1u << (s0 % kSubDots));
}

// The first pixel from x on that is a bar (bar true) or background, or width.
int32_t NextRun(const uint8_t *bits, int32_t x, int32_t width, bool bar) {
    const uint8_t skip = bar ? 0xFF : 0x00; // bytes with none of what is sought
    while (x < width) {
        if (x % 8 == 0 && bits[x / 8] == skip) {
            x += 8;
            continue;
        }
        if (((bits[x / 8] & (0x80u >> (x % 8))) == 0) == bar)
            return x;
        ++x;
    }
    return width;
}

// Each row's bars, grown or shrunk along the row: the rule's GrowRows.  A
// row of the image that repeats the one above is grown once.
SubDots GrowRows(const RasterView &image, double gain) {
    const long ws = long{image.width} * kSubDots;
    const GainSplit split = SplitGain(gain);
    SubDots rows{image.width, image.height,
                 std::vector<uint8_t>(static_cast<size_t>(image.width) * static_cast<size_t>(image.height), 0),
                 std::vector<bool>(static_cast<size_t>(image.height), false)};
    for (int32_t y = 0; y < image.height; ++y) {
        const uint8_t *bits = image.Row(y);
        if (y > 0 && std::memcmp(bits, image.Row(y - 1), image.RowBytes()) == 0) {
            std::memcpy(rows.Row(y), rows.Row(y - 1), static_cast<size_t>(image.width));
            rows.alike[y] = true;
            continue;
        }
        for (int32_t x = NextRun(bits, 0, image.width, true); x < image.width;) {
            const int32_t end = NextRun(bits, x, image.width, false);
            SetSubDots(rows.Row(y), std::max<long>(0, long{x} * kSubDots - split.before),
                       std::min<long>(ws, long{end} * kSubDots + split.after));
            x = NextRun(bits, end, image.width, true);
        }
    }
    return rows;
}

// Which grown rows a sub-row takes (any of them for growth, all for loss),
// and for how many of a pixel row's sub-rows.
struct SubRowGroup {
    long first = 0, last = -1;
    uint16_t weight = 0;
};

// Pixel row y's sub-rows, those that take the same rows together; a sub-row
// whose reach leaves the image in a loss takes none.
int GroupsOf(long y, long h, const GainSplit &split, std::array<SubRowGroup, kSubDots> &groups) {
    const bool grow = split.total >= 0;
    const long hs = h * kSubDots;
    int n = 0;
    for (long ys = y * kSubDots; ys < (y + 1) * kSubDots; ++ys) {
        const long from = grow ? ys - split.after : ys + split.before;
        const long to = grow ? ys + split.before : ys - split.after;
        const long first = std::max<long>(0, (from < 0 ? from - kSubDots + 1 : from) / kSubDots);
        const long last = std::min<long>(h - 1, to / kSubDots);
        if ((!grow && (from < 0 || to >= hs)) || first > last)
            continue;
        if (n > 0 && groups[n - 1].first == first && groups[n - 1].last == last)
            ++groups[n - 1].weight;
        else
            groups[n++] = {first, last, 1};
    }
    return n;
}

// Whether the rows first..last of both groups are the same rows again: each
// row of one either is the other's or repeats it.
bool SameRows(const SubDots &rows, const SubRowGroup &a, const SubRowGroup &b) {
    if (a.weight != b.weight || a.last - a.first != b.last - b.first)
        return false;
    for (long k = 0; k <= a.last - a.first; ++k) {
        const long ra = a.first + k, rb = b.first + k;
        const long low = std::min(ra, rb), high = std::max(ra, rb);
        for (long r = low + 1; r <= high; ++r)
            if (!rows.alike[static_cast<size_t>(r)])
                return false;
    }
    return true;
}

// One group's sub-dots into a pixel row's count: the rows combined a byte at
// a time, each byte's inked sub-dots counted weight times.
void AddGroup(const SubDots &rows, const SubRowGroup &g, bool grow, std::vector<uint8_t> &mask, uint16_t *out) {
    const size_t w = static_cast<size_t>(rows.width);
    const uint8_t *row = rows.Row(static_cast<int32_t>(g.first));
    std::copy(row, row + w, mask.begin());
    for (long y = g.first + 1; y <= g.last; ++y) {
        const uint8_t *next = rows.Row(static_cast<int32_t>(y));
        if (grow)
            for (size_t x = 0; x < w; ++x)
                mask[x] |= next[x];
        else
            for (size_t x = 0; x < w; ++x)
                mask[x] &= next[x];
    }
    // A byte's inked sub-dots are its four low bits added, which vectors do
    // where a table would be looked up a byte at a time.
    const uint8_t *m = mask.data();
    for (size_t x = 0; x < w; ++x) {
        const unsigned inked = (m[x] & 1u) + (m[x] >> 1 & 1u) + (m[x] >> 2 & 1u) + (m[x] >> 3 & 1u);
        out[x] = static_cast<uint16_t>(out[x] + g.weight * inked);
    }
}

// The rule's CoverByRule on the grown rows' bytes: each pixel row's sub-rows
// a group of alike sub-rows at a time; a pixel row whose groups take the same
// rows as the one above is that row's count again.
Coverage Cover(const RasterView &image, const PrintSettings &settings) {
    const SubDots rows = GrowRows(image, settings.gainX);
    const int32_t w = image.width, h = image.height;
    const GainSplit split = SplitGain(settings.gainY);
    Coverage count(static_cast<size_t>(w) * h, 0);
    std::vector<uint8_t> mask(w);
    std::array<SubRowGroup, kSubDots> groups{}, above{};
    int n = 0, nAbove = -1;
    for (int32_t y = 0; y < h; ++y) {
        n = GroupsOf(y, h, split, groups);
        uint16_t *out = count.data() + static_cast<size_t>(y) * w;
        bool again = y > 0 && n == nAbove;
        for (int g = 0; again && g < n; ++g)
            again = SameRows(rows, groups[g], above[g]);
        if (again)
            std::copy(out - w, out, out);
        else
            for (int g = 0; g < n; ++g)
                AddGroup(rows, groups[g], split.total >= 0, mask, out);
        above = groups;
        nAbove = n;
    }
    return count;
}

// Which rows of the image repeat the one above, byte for byte.
std::vector<bool> RepeatedRows(const ReflectanceImage &image) {
    const size_t w = static_cast<size_t>(image.width);
    std::vector<bool> alike(static_cast<size_t>(image.height), false);
    for (int32_t y = 1; y < image.height; ++y) {
        const float *row = image.r.data() + static_cast<size_t>(y) * w;
        alike[static_cast<size_t>(y)] = std::memcmp(row, row - w, w * sizeof(float)) == 0;
    }
    return alike;
}

// Whether rows y0 to y1 all lie in the image and repeat row y0.
bool AllAlike(const std::vector<bool> &alike, int32_t y0, int32_t y1) {
    if (y0 < 0 || y1 >= static_cast<int32_t>(alike.size()))
        return false;
    for (int32_t y = y0 + 1; y <= y1; ++y)
        if (!alike[static_cast<size_t>(y)])
            return false;
    return true;
}

// The rule's blur a row at a time, each pixel's sum in the rule's order:
// along the rows from the row with paper on both sides, then down them from
// the rows above and below, paper beyond the image.  A row that repeats the
// one above, or whose rows within reach all do, repeats its result.
void Blur(ReflectanceImage &image, double sigma, float paper) {
    const std::vector<float> k = GaussianKernel(sigma);
    const size_t taps = k.size(), radius = taps / 2, w = static_cast<size_t>(image.width);
    const int32_t h = image.height;
    const std::vector<bool> alike = RepeatedRows(image);
    std::vector<const float *> sources(taps);
    std::vector<float> padded(w + 2 * radius, paper);
    for (int32_t y = 0; y < h; ++y) {
        float *row = image.r.data() + static_cast<size_t>(y) * w;
        if (alike[static_cast<size_t>(y)]) {
            std::copy(row - w, row, row);
            continue;
        }
        std::copy(row, row + w, padded.begin() + static_cast<std::ptrdiff_t>(radius));
        for (size_t t = 0; t < taps; ++t)
            sources[t] = padded.data() + t;
        WeightedRowSum(sources.data(), k.data(), taps, row, w);
    }
    const std::vector<float> paperRow(w, paper);
    std::vector<float> down(image.r.size());
    const auto reach = static_cast<int32_t>(radius);
    for (int32_t y = 0; y < h; ++y) {
        float *out = down.data() + static_cast<size_t>(y) * w;
        if (AllAlike(alike, y - 1 - reach, y + reach)) {
            std::copy(out - w, out, out);
            continue;
        }
        for (size_t t = 0; t < taps; ++t) {
            const long from = long{y} + static_cast<long>(t) - static_cast<long>(radius);
            sources[t] = from < 0 || from >= h ? paperRow.data() : image.r.data() + static_cast<size_t>(from) * w;
        }
        WeightedRowSum(sources.data(), k.data(), taps, out, w);
    }
    image.r.swap(down);
}

} // namespace

ReflectanceImage SimulatePrint(const RasterView &image, const PrintSettings &settings) {
    std::mt19937 random(settings.seed);
    ReflectanceImage print = Inked(Cover(image, settings), image.width, image.height, settings, random);
    if (settings.blur > 0)
        Blur(print, settings.blur, static_cast<float>(settings.paper));
    AddNoise(print, settings, random);
    return print;
}

} // namespace grading
