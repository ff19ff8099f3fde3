#include "PrintModel.h"

#include <algorithm>
#include <array>

#include "PrintRule.h"
#include "RowSums.h"

namespace grading {

namespace {

// Each pixel's sub-dots as the low four bits of a byte, bit s for sub-dot s.
using SubDotRow = std::vector<uint8_t>;

// Bits s0 to s1 - 1 of the sub-dots from pixel s0 / 4 on, set.
void SetSubDots(SubDotRow &row, long s0, long s1) {
    for (long s = s0; s < s1;) {
        const long pixel = s / kSubDots, end = std::min(s1, (pixel + 1) * kSubDots);
        row[static_cast<size_t>(pixel)] |= static_cast<uint8_t>(((1u << (end - s)) - 1) << (s % kSubDots));
        s = end;
    }
}

// Each row's bars, grown or shrunk along the row: the rule's GrowRows, a
// pixel's four sub-dots a byte.
std::vector<SubDotRow> GrowRows(const RasterView &image, double gain) {
    const long ws = long{image.width} * kSubDots;
    const GainSplit split = SplitGain(gain);
    std::vector<SubDotRow> rows(image.height, SubDotRow(image.width, 0));
    for (int32_t y = 0; y < image.height; ++y) {
        const uint8_t *bits = image.Row(y);
        for (int32_t x = 0; x < image.width;) {
            const auto bar = [&](int32_t at) { return (bits[at / 8] & (0x80u >> (at % 8))) == 0; };
            if (!bar(x)) {
                ++x;
                continue;
            }
            int32_t end = x;
            while (end < image.width && bar(end))
                ++end;
            SetSubDots(rows[y], std::max<long>(0, long{x} * kSubDots - split.before),
                       std::min<long>(ws, long{end} * kSubDots + split.after));
            x = end;
        }
    }
    return rows;
}

constexpr std::array<uint8_t, 16> kInked = {0, 1, 1, 2, 1, 2, 2, 3, 1, 2, 2, 3, 2, 3, 3, 4};

// The rule's CoverByRule on the grown rows' bytes: each sub-row the rows
// within the gain's reach across, combined a byte at a time.
Coverage Cover(const RasterView &image, const PrintSettings &settings) {
    const std::vector<SubDotRow> rows = GrowRows(image, settings.gainX);
    const int32_t w = image.width, h = image.height;
    const long hs = long{h} * kSubDots;
    const GainSplit split = SplitGain(settings.gainY);
    const bool grow = split.total >= 0;
    Coverage count(static_cast<size_t>(w) * h, 0);
    SubDotRow mask(w);
    for (long ys = 0; ys < hs; ++ys) {
        const long from = grow ? ys - split.after : ys + split.before;
        const long to = grow ? ys + split.before : ys - split.after;
        const long first = std::max<long>(0, (from < 0 ? from - kSubDots + 1 : from) / kSubDots);
        const long last = std::min<long>(h - 1, to / kSubDots);
        if ((!grow && (from < 0 || to >= hs)) || first > last)
            continue;
        mask = rows[first];
        for (long y = first + 1; y <= last; ++y)
            for (int32_t x = 0; x < w; ++x)
                mask[x] = grow ? (mask[x] | rows[y][x]) : (mask[x] & rows[y][x]);
        uint16_t *out = count.data() + static_cast<size_t>(ys / kSubDots) * w;
        for (int32_t x = 0; x < w; ++x)
            out[x] = static_cast<uint16_t>(out[x] + kInked[mask[x]]);
    }
    return count;
}

// The rule's blur a row at a time, each pixel's sum in the rule's order:
// along the rows from the row with paper on both sides, then down them from
// the rows above and below, paper beyond the image.
void Blur(ReflectanceImage &image, double sigma, float paper) {
    const std::vector<float> k = GaussianKernel(sigma);
    const size_t taps = k.size(), radius = taps / 2, w = static_cast<size_t>(image.width);
    const int32_t h = image.height;
    std::vector<const float *> sources(taps);
    std::vector<float> padded(w + 2 * radius, paper);
    for (int32_t y = 0; y < h; ++y) {
        float *row = image.r.data() + static_cast<size_t>(y) * w;
        std::copy(row, row + w, padded.begin() + static_cast<std::ptrdiff_t>(radius));
        for (size_t t = 0; t < taps; ++t)
            sources[t] = padded.data() + t;
        WeightedRowSum(sources.data(), k.data(), taps, row, w);
    }
    const std::vector<float> paperRow(w, paper);
    std::vector<float> down(image.r.size());
    for (int32_t y = 0; y < h; ++y) {
        for (size_t t = 0; t < taps; ++t) {
            const long from = long{y} + static_cast<long>(t) - static_cast<long>(radius);
            sources[t] = from < 0 || from >= h ? paperRow.data() : image.r.data() + static_cast<size_t>(from) * w;
        }
        WeightedRowSum(sources.data(), k.data(), taps, down.data() + static_cast<size_t>(y) * w, w);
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
