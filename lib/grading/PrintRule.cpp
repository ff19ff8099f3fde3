/*
 * Turns bars into a simulated print in plain steps: rows are grown or shrunk along their length,
 * then combined across, and the dark sub-dots of each pixel are counted. Counts become
 * reflectance, which is blurred and then given noise. One random generator serves the voids first
 * and the noise after, so the order of the steps and the number of draws both shape the result.
 */
#include "PrintRule.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace grading {

namespace {

// A clear bit is a bar, and the highest bit of a byte is its leftmost pixel.
bool IsBar(const RasterView &image, int32_t x, int32_t y) { return (image.Row(y)[x / 8] & (0x80u >> (x % 8))) == 0; }

// Each row's bars, grown or shrunk along the row, in sub-dots.
std::vector<std::vector<uint8_t>> GrowRows(const RasterView &image, double gain) {
    const int32_t w = image.width * kSubDots;
    const GainSplit split = SplitGain(gain);
    std::vector<std::vector<uint8_t>> rows(image.height, std::vector<uint8_t>(w, 0));
    for (int32_t y = 0; y < image.height; ++y) {
        for (int32_t x = 0; x < image.width;) {
            if (!IsBar(image, x, y)) {
                ++x;
                continue;
            }
            // The gain applies to a whole run of bar pixels; a loss taken from each pixel would
            // cut gaps inside a wide bar.
            int32_t end = x;
            while (end < image.width && IsBar(image, end, y))
                ++end;
            // A loss makes before and after negative, which moves both ends inward. With a loss of
            // 3 sub-dots (-2 and -1), a one-dot bar at x = 2 shrinks from 8..12 to 10..11; with a
            // loss of 4, a meets b and the bar vanishes.
            const long a = std::max<long>(0, long{x} * kSubDots - split.before),
                       b = std::min<long>(w, long{end} * kSubDots + split.after);
            for (long s = a; s < b; ++s)
                rows[y][s] = 1;
            x = end;
        }
    }
    return rows;
}

// Each sub-row takes the grown rows within the gain's reach across: any of
// them dark for growth, every one for loss.
Coverage CoverByRule(const RasterView &image, const PrintSettings &settings) {
    const std::vector<std::vector<uint8_t>> rows = GrowRows(image, settings.gainX);
    const int32_t w = image.width, h = image.height, ws = w * kSubDots, hs = h * kSubDots;
    const GainSplit split = SplitGain(settings.gainY);
    const long up = split.before, down = split.after;
    Coverage count(static_cast<size_t>(w) * h, 0);
    std::vector<uint8_t> mask(ws);
    for (long ys = 0; ys < hs; ++ys) {
        const bool grow = split.total >= 0;
        // A bar spreads upward by up, so seen from ys its source lies up to that far below, and
        // the reverse for down. With both at 1, sub-row 4 reaches 3 to 5 and takes rows 0 and 1,
        // while sub-row 5 reaches 4 to 6 and takes row 1 alone.
        const long from = grow ? ys - down : ys + up;
        const long to = grow ? ys + up : ys - down;
        const long first = std::max<long>(0, (from < 0 ? from - kSubDots + 1 : from) / kSubDots);
        const long last = std::min<long>(h - 1, to / kSubDots);
        if (!grow && (from < 0 || to >= hs))
            continue; // the reach leaves the image: no bar survives
        if (first > last)
            continue;
        std::copy(rows[first].begin(), rows[first].end(), mask.begin());
        for (long y = first + 1; y <= last; ++y)
            for (int32_t xs = 0; xs < ws; ++xs)
                mask[xs] = grow ? (mask[xs] | rows[y][xs]) : (mask[xs] & rows[y][xs]);
        // The sub-rows of one pixel row add into the same counts, so a fully dark pixel ends at
        // 16.
        uint16_t *out = count.data() + static_cast<size_t>(ys / kSubDots) * w;
        for (int32_t x = 0; x < w; ++x) {
            int n = 0;
            for (int s = 0; s < kSubDots; ++s)
                n += mask[x * kSubDots + s];
            out[x] = static_cast<uint16_t>(out[x] + n);
        }
    }
    return count;
}

// Separable, with paper beyond the edges.
void BlurByRule(ReflectanceImage &image, double sigma, float paper) {
    const std::vector<float> k = GaussianKernel(sigma);
    const int radius = static_cast<int>(k.size() / 2);
    const int32_t w = image.width, h = image.height;
    std::vector<float> line;
    for (int32_t y = 0; y < h; ++y) {
        // A copy, because the sums overwrite the row while later pixels still need its unblurred
        // values.
        line.assign(image.r.begin() + static_cast<size_t>(y) * w, image.r.begin() + static_cast<size_t>(y + 1) * w);
        for (int32_t x = 0; x < w; ++x) {
            // Float sums depend on their order, so adding from -radius upward is part of the
            // result.
            float s = 0;
            for (int i = -radius; i <= radius; ++i) {
                const int32_t xx = x + i;
                s += k[i + radius] * (xx < 0 || xx >= w ? paper : line[xx]);
            }
            image.r[static_cast<size_t>(y) * w + x] = s;
        }
    }
    for (int32_t x = 0; x < w; ++x) {
        line.resize(h);
        for (int32_t y = 0; y < h; ++y)
            line[y] = image.r[static_cast<size_t>(y) * w + x];
        for (int32_t y = 0; y < h; ++y) {
            float s = 0;
            for (int i = -radius; i <= radius; ++i) {
                const int32_t yy = y + i;
                s += k[i + radius] * (yy < 0 || yy >= h ? paper : line[yy]);
            }
            image.r[static_cast<size_t>(y) * w + x] = s;
        }
    }
}

} // namespace

GainSplit SplitGain(double gainDots) {
    GainSplit g;
    g.total = std::lround(gainDots * kSubDots);
    g.before = g.total >= 0 ? g.total / 2 : -((-g.total + 1) / 2);
    g.after = g.total - g.before;
    return g;
}

// sigma must be above zero, as it is a divisor. A sigma of 0.5 gives radius 2 and 5 weights;
// dividing by their sum keeps an even area at its own reflectance.
std::vector<float> GaussianKernel(double sigma) {
    const int radius = static_cast<int>(std::ceil(3 * sigma));
    std::vector<float> k(2 * radius + 1);
    float sum = 0;
    for (int i = -radius; i <= radius; ++i)
        sum += k[i + radius] = static_cast<float>(std::exp(-0.5 * i * i / (sigma * sigma)));
    for (float &v : k)
        v /= sum;
    return k;
}

ReflectanceImage Inked(const Coverage &count, int32_t width, int32_t height, const PrintSettings &settings,
                       std::mt19937 &random) {
    ReflectanceImage print;
    print.width = width;
    print.height = height;
    print.r.resize(count.size());
    const float paper = static_cast<float>(settings.paper), ink = static_cast<float>(settings.ink);
    // A pixel's reflectance by how many of its sub-dots are inked.
    const auto shade = [paper, ink](uint32_t inked) {
        // With ink 0.05 and paper 0.85, 8 inked sub-dots of 16 give 0.45.
        return paper - static_cast<float>(inked) / static_cast<float>(kSubDots * kSubDots) * (paper - ink);
    };
    if (settings.voids <= 0) {
        for (size_t i = 0; i < count.size(); ++i)
            print.r[i] = shade(count[i]);
        return print;
    }
    // A void leaves a mostly inked pixel unprinted.
    std::uniform_real_distribution<float> chance(0, 1);
    constexpr uint16_t kHalf = kSubDots * kSubDots / 2;
    // A number is drawn only for a pixel with more than 8 sub-dots inked, so the count of draws
    // depends on the image, and later noise starts from the state they leave.
    for (size_t i = 0; i < count.size(); ++i)
        print.r[i] = shade(count[i] > kHalf && chance(random) < settings.voids ? 0 : count[i]);
    return print;
}

void AddNoise(ReflectanceImage &print, const PrintSettings &settings, std::mt19937 &random) {
    if (settings.noise <= 0)
        return;
    std::normal_distribution<float> noise(0, static_cast<float>(settings.noise));
    for (float &r : print.r)
        r = std::clamp(r + noise(random), 0.0f, 1.0f);
}

ReflectanceImage SimulatePrintByRule(const RasterView &image, const PrintSettings &settings) {
    std::mt19937 random(settings.seed);
    ReflectanceImage print = Inked(CoverByRule(image, settings), image.width, image.height, settings, random);
    if (settings.blur > 0)
        BlurByRule(print, settings.blur, static_cast<float>(settings.paper));
    // Noise follows the blur, which would otherwise smooth it; voids come before and are softened.
    AddNoise(print, settings, random);
    return print;
}

} // namespace grading
