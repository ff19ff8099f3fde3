#include "ApertureSampler.h"

#include <algorithm>
#include <cmath>

#include "RowSums.h"

namespace grading {

namespace {

struct Tap {
    int dx, dy;
    float weight;
};

// Each pixel's share of the disc, from 8 x 8 points within it; the shares add
// up to 1.
std::vector<Tap> DiscTaps(double radius, int reach) {
    std::vector<Tap> taps;
    float total = 0;
    for (int dy = -reach; dy <= reach; ++dy)
        for (int dx = -reach; dx <= reach; ++dx) {
            int inside = 0;
            for (int sy = 0; sy < 8; ++sy)
                for (int sx = 0; sx < 8; ++sx) {
                    const double px = dx - 0.5 + (sx + 0.5) / 8, py = dy - 0.5 + (sy + 0.5) / 8;
                    inside += px * px + py * py <= radius * radius;
                }
            if (inside > 0) {
                taps.push_back({dx, dy, static_cast<float>(inside) / 64.0f});
                total += static_cast<float>(inside) / 64.0f;
            }
        }
    for (Tap &t : taps)
        t.weight /= total;
    return taps;
}

struct Box {
    int32_t x = 0, y = 0, w = 0, h = 0;
};

// The symbol's box with a margin for the quiet zones and the aperture.
Box SymbolBox(const ReflectanceImage &image, const SymbolFrame &frame, int reach) {
    const double margin = 4 * frame.module + reach + 2;
    double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;
    for (const double u : {-margin, frame.width + margin})
        for (const double v : {-margin, frame.height + margin}) {
            x0 = std::min(x0, frame.X(u, v));
            x1 = std::max(x1, frame.X(u, v));
            y0 = std::min(y0, frame.Y(u, v));
            y1 = std::max(y1, frame.Y(u, v));
        }
    Box b;
    b.x = static_cast<int32_t>(std::floor(std::max(x0, -margin)));
    b.y = static_cast<int32_t>(std::floor(std::max(y0, -margin)));
    b.w = static_cast<int32_t>(std::ceil(std::min(x1, image.width + margin))) - b.x + 1;
    b.h = static_cast<int32_t>(std::ceil(std::min(y1, image.height + margin))) - b.y + 1;
    return b;
}

// The box's pixels with reach more on each side, paper outside the image, a
// light-on-dark symbol inverted.
std::vector<float> Padded(const ReflectanceImage &image, bool inverted, const Box &b, int reach, float paper) {
    const int32_t padW = b.w + 2 * reach, padH = b.h + 2 * reach;
    std::vector<float> padded(static_cast<size_t>(padW) * static_cast<size_t>(padH), paper);
    for (int32_t j = 0; j < padH; ++j) {
        const int32_t y = b.y - reach + j;
        if (y < 0 || y >= image.height)
            continue;
        const int32_t xFrom = std::max(0, b.x - reach), xTo = std::min(image.width, b.x - reach + padW);
        float *out = padded.data() + static_cast<size_t>(j) * padW;
        for (int32_t x = xFrom; x < xTo; ++x) {
            const float r = image.At(x, y);
            out[x - (b.x - reach)] = inverted ? 1.0f - r : r;
        }
    }
    return padded;
}

// The padded pixels through the taps, each tap added over whole rows at once.
std::vector<float> FilteredBox(const std::vector<Tap> &taps, const std::vector<float> &padded, const Box &b,
                               int reach) {
    const int32_t padW = b.w + 2 * reach;
    std::vector<float> box(static_cast<size_t>(b.w) * static_cast<size_t>(b.h));
    std::vector<float> weights(taps.size());
    for (size_t k = 0; k < taps.size(); ++k)
        weights[k] = taps[k].weight;
    std::vector<const float *> sources(taps.size());
    for (int32_t j = 0; j < b.h; ++j) {
        for (size_t k = 0; k < taps.size(); ++k)
            sources[k] = padded.data() + static_cast<size_t>(j + reach + taps[k].dy) * padW + (reach + taps[k].dx);
        WeightedRowSum(sources.data(), weights.data(), taps.size(), box.data() + static_cast<size_t>(j) * b.w,
                       static_cast<size_t>(b.w));
    }
    return box;
}

} // namespace

ApertureSampler::ApertureSampler(const ReflectanceImage &image, const SymbolFrame &frame, double diameter, float paper)
    : image(image), frame(frame), paper(paper) {
    if (diameter <= 1.0)
        return;
    filtered = true;
    const double radius = diameter / 2;
    const int reach = static_cast<int>(std::ceil(radius + 0.5));
    const Box b = SymbolBox(image, frame, reach);
    boxX = b.x;
    boxY = b.y;
    boxW = b.w;
    boxH = b.h;
    box = FilteredBox(DiscTaps(radius, reach), Padded(image, frame.inverted, b, reach, paper), b, reach);
}

float ApertureSampler::Pixel(double x, double y) const {
    const double fx = std::floor(x), fy = std::floor(y);
    if (fx < 0 || fy < 0 || fx >= image.width || fy >= image.height)
        return paper;
    const float r = image.At(static_cast<int32_t>(fx), static_cast<int32_t>(fy));
    return frame.inverted ? 1.0f - r : r;
}

float ApertureSampler::Filtered(double x, double y) const {
    // Between the centres of the four nearest pixels.
    const double fx = x - 0.5 - boxX, fy = y - 0.5 - boxY;
    const double ix = std::floor(fx), iy = std::floor(fy);
    if (ix < 0 || iy < 0 || ix + 1 >= boxW || iy + 1 >= boxH)
        return paper;
    const size_t at = static_cast<size_t>(iy) * boxW + static_cast<size_t>(ix);
    const float ax = static_cast<float>(fx - ix), ay = static_cast<float>(fy - iy);
    const float top = box[at] + ax * (box[at + 1] - box[at]);
    const float bottom = box[at + boxW] + ax * (box[at + boxW + 1] - box[at + boxW]);
    return top + ay * (bottom - top);
}

float ApertureSampler::At(double u, double v) const {
    const double x = frame.X(u, v), y = frame.Y(u, v);
    return filtered ? Filtered(x, y) : Pixel(x, y);
}

void ApertureSampler::PixelRow(double x0, double dx, double y, std::vector<float> &line) const {
    const double fy = std::floor(y);
    if (fy < 0 || fy >= image.height) {
        std::fill(line.begin(), line.end(), paper);
        return;
    }
    const float *row = image.r.data() + static_cast<size_t>(fy) * static_cast<size_t>(image.width);
    const int count = static_cast<int>(line.size());
    const double width = image.width;
    // Truncation is the floor where it matters: at and right of 0.
    for (int i = 0; i < count; ++i) {
        const double x = x0 + i * dx;
        if (!(x >= 0 && x < width)) {
            line[i] = paper;
            continue;
        }
        const float r = row[static_cast<size_t>(x)];
        line[i] = frame.inverted ? 1.0f - r : r;
    }
}

void ApertureSampler::FilteredRow(double x0, double dx, double y, std::vector<float> &line) const {
    // The two box rows blended once.
    const double fy = y - 0.5 - boxY, iy = std::floor(fy);
    if (iy < 0 || iy + 1 >= boxH) {
        std::fill(line.begin(), line.end(), paper);
        return;
    }
    const float ay = static_cast<float>(fy - iy);
    const float *top = box.data() + static_cast<size_t>(iy) * boxW, *bottom = top + boxW;
    const int count = static_cast<int>(line.size());
    // Truncation is the floor where it matters: at and right of 0.
    const double last = boxW - 1;
    for (int i = 0; i < count; ++i) {
        const double fx = x0 + i * dx - 0.5 - boxX;
        if (!(fx >= 0 && fx < last)) {
            line[i] = paper;
            continue;
        }
        const auto at = static_cast<size_t>(fx);
        const float ax = static_cast<float>(fx - static_cast<double>(at));
        const float a = top[at] + ay * (bottom[at] - top[at]);
        const float b = top[at + 1] + ay * (bottom[at + 1] - top[at + 1]);
        line[i] = a + ax * (b - a);
    }
}

void ApertureSampler::Line(double u0, double step, int count, double v, std::vector<float> &line) const {
    line.resize(count);
    const double x0 = frame.X(u0, v), y0 = frame.Y(u0, v), dx = step * frame.ux, dy = step * frame.uy;
    // Along an image row, each row looked up once.
    if (dy == 0)
        return filtered ? FilteredRow(x0, dx, y0, line) : PixelRow(x0, dx, y0, line);
    for (int i = 0; i < count; ++i)
        line[i] = filtered ? Filtered(x0 + i * dx, y0 + i * dy) : Pixel(x0 + i * dx, y0 + i * dy);
}

LineGrid ApertureSampler::Grid(double u0, double step, int count) const {
    LineGrid grid;
    grid.u0 = u0;
    grid.step = step;
    grid.count = count;
    // Every line's samples in the same columns: u runs along the image's rows
    // and v moves no sample sideways.
    grid.sameColumns = frame.uy == 0 && frame.vx == 0;
    if (!grid.sameColumns)
        return grid;
    const double x0 = frame.X(u0, 0), dx = step * frame.ux;
    grid.at.assign(static_cast<size_t>(count), -1);
    if (filtered)
        grid.ax.assign(static_cast<size_t>(count), 0);
    grid.first = filtered ? boxW : image.width;
    grid.last = -1;
    // The tests of PixelRow and FilteredRow, sample for sample.
    for (int i = 0; i < count; ++i) {
        if (filtered) {
            const double fx = x0 + i * dx - 0.5 - boxX;
            if (!(fx >= 0 && fx < boxW - 1))
                continue;
            const auto at = static_cast<size_t>(fx);
            grid.at[i] = static_cast<int32_t>(at);
            grid.ax[i] = static_cast<float>(fx - static_cast<double>(at));
        } else {
            const double x = x0 + i * dx;
            if (!(x >= 0 && x < image.width))
                continue;
            grid.at[i] = static_cast<int32_t>(static_cast<size_t>(x));
        }
        grid.first = std::min(grid.first, grid.at[i]);
        grid.last = std::max(grid.last, grid.at[i]);
    }
    if (filtered && grid.last >= grid.first)
        grid.blend.resize(static_cast<size_t>(grid.last - grid.first) + 2);
    return grid;
}

void ApertureSampler::PixelRow(const LineGrid &grid, double y, std::vector<float> &line) const {
    const double fy = std::floor(y);
    if (fy < 0 || fy >= image.height) {
        std::fill(line.begin(), line.end(), paper);
        return;
    }
    const float *row = image.r.data() + static_cast<size_t>(fy) * static_cast<size_t>(image.width);
    for (int i = 0; i < grid.count; ++i) {
        const int32_t at = grid.at[i];
        line[i] = at < 0 ? paper : frame.inverted ? 1.0f - row[at] : row[at];
    }
}

void ApertureSampler::FilteredRow(LineGrid &grid, double y, std::vector<float> &line) const {
    const double fy = y - 0.5 - boxY, iy = std::floor(fy);
    if (iy < 0 || iy + 1 >= boxH) {
        std::fill(line.begin(), line.end(), paper);
        return;
    }
    // The two box rows blended once over the columns read, as FilteredRow
    // blends them at each sample.
    const float ay = static_cast<float>(fy - iy);
    const float *top = box.data() + static_cast<size_t>(iy) * boxW + grid.first, *bottom = top + boxW;
    float *blend = grid.blend.data();
    const size_t columns = grid.blend.size();
    for (size_t j = 0; j < columns; ++j)
        blend[j] = top[j] + ay * (bottom[j] - top[j]);
    for (int i = 0; i < grid.count; ++i) {
        const int32_t at = grid.at[i] - grid.first;
        line[i] = grid.at[i] < 0 ? paper : blend[at] + grid.ax[i] * (blend[at + 1] - blend[at]);
    }
}

void ApertureSampler::Line(LineGrid &grid, double v, std::vector<float> &line) const {
    if (!grid.sameColumns)
        return Line(grid.u0, grid.step, grid.count, v, line);
    line.resize(static_cast<size_t>(grid.count));
    const double y0 = frame.Y(grid.u0, v);
    return filtered ? FilteredRow(grid, y0, line) : PixelRow(grid, y0, line);
}

} // namespace grading
