/*
 * Samples an image's reflectance along lines given in a symbol's own u, v coordinates, either
 * pixel by pixel or averaged over a round aperture. For an aperture wider than one pixel the
 * constructor pads the image around the symbol, and box holds each pixel's disc average, filled a
 * row at a time as lines reach it. A caller can read one line directly, or fix the sample columns
 * once with Grid, find the rows of each v with Source and then fill the line. SameSamples compares
 * two such sources without building their lines. The const reading methods still write box, made
 * and sources, so one sampler's reads must not run at the same time.
 */
#include "ApertureSampler.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>

#include "RowSums.h"

namespace grading {

namespace {

// One pixel under the aperture: its offset from the centre pixel and its share of the average.
struct Tap {
    int dx, dy;
    float weight;
};

// Each pixel's share of the disc, from 8 x 8 points within it; the shares add
// up to 1.
std::vector<Tap> DiscTaps(double radius, int reach) {
    // The caller's reach must cover the whole disc, as pixels beyond it are never tried and their
    // share would be lost.
    std::vector<Tap> taps;
    float total = 0;
    for (int dy = -reach; dy <= reach; ++dy)
        for (int dx = -reach; dx <= reach; ++dx) {
            int inside = 0;
            for (int sy = 0; sy < 8; ++sy)
                for (int sx = 0; sx < 8; ++sx) {
                    // The points sit at the centres of eighths of a pixel: for dx = 0 they run
                    // from -0.4375 to 0.4375, evenly about the pixel's centre.
                    const double px = dx - 0.5 + (sx + 0.5) / 8, py = dy - 0.5 + (sy + 0.5) / 8;
                    inside += px * px + py * py <= radius * radius;
                }
            // Pixels the disc misses get no tap, so the weighted sum spends no work on them.
            if (inside > 0) {
                taps.push_back({dx, dy, static_cast<float>(inside) / 64.0f});
                total += static_cast<float>(inside) / 64.0f;
            }
        }
    // Dividing by the sum of the shares, not by the disc's exact area, keeps an even surface at
    // its own reflectance however coarse the 8 x 8 count is.
    for (Tap &t : taps)
        t.weight /= total;
    return taps;
}

// A rectangle in image pixels. x and y may be negative, since the margin can reach past the
// image's edge.
struct Box {
    int32_t x = 0, y = 0, w = 0, h = 0;
};

// The symbol's box with a margin for the quiet zones and the aperture.
Box SymbolBox(const ReflectanceImage &image, const SymbolFrame &frame, int reach) {
    // With modules of 4 pixels and a reach of 2 this is 16 + 2 + 2 = 20 pixels.
    const double margin = 4 * frame.module + reach + 2;
    double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;
    // All four corners are mapped, because in a turned symbol any of them may be the extreme one.
    for (const double u : {-margin, frame.width + margin})
        for (const double v : {-margin, frame.height + margin}) {
            x0 = std::min(x0, frame.X(u, v));
            x1 = std::max(x1, frame.X(u, v));
            y0 = std::min(y0, frame.Y(u, v));
            y1 = std::max(y1, frame.Y(u, v));
        }
    Box b;
    // The box is held to the image plus the margin, which bounds its memory when the frame extends
    // far outside. With a margin of 20 and an image 1000 wide, x stays at or above -20 and the
    // right end at or below 1020.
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
    const int32_t x0 = b.x - reach;
    // The image columns that fall in the padded row. With x0 = -3, padW = 10 and an image 5 wide
    // they are 0 to 5, so a row is 3 of paper, 5 pixels and 2 of paper. The outer max keeps xTo
    // from falling below xFrom when the two don't overlap.
    const int32_t xFrom = std::max(0, x0), xTo = std::max(xFrom, std::min(image.width, x0 + padW));
    // Each pixel written once: paper beside and around the image's part.
    std::vector<float> padded;
    padded.reserve(static_cast<size_t>(padW) * static_cast<size_t>(padH));
    for (int32_t j = 0; j < padH; ++j) {
        const int32_t y = b.y - reach + j;
        if (y < 0 || y >= image.height || xFrom == xTo) {
            padded.insert(padded.end(), static_cast<size_t>(padW), paper);
            continue;
        }
        const float *in = image.r.data() + static_cast<size_t>(y) * static_cast<size_t>(image.width);
        padded.insert(padded.end(), static_cast<size_t>(xFrom - x0), paper);
        // Only pixels are inverted; paper goes in as given, so it must already be in the sense of
        // a dark-on-light symbol.
        if (inverted)
            std::transform(in + xFrom, in + xTo, std::back_inserter(padded), [](float r) { return 1.0f - r; });
        else
            padded.insert(padded.end(), in + xFrom, in + xTo);
        padded.insert(padded.end(), static_cast<size_t>(x0 + padW - xTo), paper);
    }
    return padded;
}

// Which rows of the box repeat the one above: those whose padded rows within
// the taps' reach all repeat the row above, so that their taps read what
// those of the row above did.
std::vector<bool> RepeatedBoxRows(const std::vector<float> &padded, const Box &b, int reach) {
    const int32_t padW = b.w + 2 * reach, padH = b.h + 2 * reach;
    // alike[j] says that padded row j equals row j - 1 byte for byte; row 0 has none above it and
    // stays false.
    std::vector<bool> alike(static_cast<size_t>(padH), false);
    for (int32_t j = 1; j < padH; ++j) {
        const float *row = padded.data() + static_cast<size_t>(j) * padW;
        alike[static_cast<size_t>(j)] = std::memcmp(row, row - padW, static_cast<size_t>(padW) * sizeof(float)) == 0;
    }
    std::vector<bool> repeats(static_cast<size_t>(b.h), false);
    int32_t run = 0; // how many padded rows up to j + 2 reach repeat the one above, in a run
    for (int32_t j = 0; j < b.h; ++j) {
        // Box row j reads padded rows j to j + 2 reach. The first pass counts rows 1 to 2 reach,
        // and each later one adds a single row. With a reach of 2, box row 1 repeats row 0 only if
        // padded rows 1 to 5 are all alike, a run of 5.
        for (int32_t k = j == 0 ? 1 : j + 2 * reach; k <= j + 2 * reach; ++k)
            run = alike[static_cast<size_t>(k)] ? run + 1 : 0;
        repeats[static_cast<size_t>(j)] = j > 0 && run >= 2 * reach + 1;
    }
    return repeats;
}

} // namespace

// Fills row j of box, by copying the row above or by summing the padded rows under the taps.
void ApertureSampler::MakeBoxRow(int32_t j) const {
    float *out = box.data() + static_cast<size_t>(j) * boxW;
    // A row that repeats one made already is that row again.
    if (boxRepeats[static_cast<size_t>(j)] && made[static_cast<size_t>(j) - 1]) {
        std::copy(out - boxW, out, out);
    } else {
        const int32_t padW = boxW + 2 * reach;
        // Each source points at the pixel its tap reads for the row's first column; the sum then
        // moves all of them along together. The added reach turns box coordinates into padded
        // ones, so offsets down to -reach stay inside.
        for (size_t k = 0; k < taps.size(); ++k)
            sources[k] = padded.data() + static_cast<size_t>(j + reach + taps[k].dy) * padW + (reach + taps[k].dx);
        WeightedRowSum(sources.data(), weights.data(), taps.size(), out, static_cast<size_t>(boxW));
    }
    made[static_cast<size_t>(j)] = true;
}

// Makes the two rows a blend between top and top + 1 needs, if they are in the box and not yet
// made. The upper comes first, so that the lower can be copied from it when it repeats.
void ApertureSampler::MakeBoxRows(int32_t top) const {
    for (const int32_t j : {top, top + 1})
        if (j >= 0 && j < boxH && !made[static_cast<size_t>(j)])
            MakeBoxRow(j);
}

// An aperture of one pixel or less returns before any box is set up, and samples then take the
// pixel they fall in.
ApertureSampler::ApertureSampler(const ReflectanceImage &image, const SymbolFrame &frame, double diameter, float paper)
    : image(image), frame(frame), paper(paper) {
    if (diameter <= 1.0)
        return;
    filtered = true;
    const double radius = diameter / 2;
    // A pixel extends half a pixel from its centre, so the disc can touch pixels up to radius +
    // 0.5 away: a diameter of 2 gives 1.5, rounded up to 2.
    const int reach = static_cast<int>(std::ceil(radius + 0.5));
    const Box b = SymbolBox(image, frame, reach);
    boxX = b.x;
    boxY = b.y;
    boxW = b.w;
    boxH = b.h;
    this->reach = reach;
    for (const Tap &t : DiscTaps(radius, reach)) {
        taps.push_back({t.dx, t.dy});
        weights.push_back(t.weight);
    }
    sources.resize(taps.size());
    // Inversion happens here, once, so values read from box are not inverted again, while those
    // read straight from the image are inverted at each read.
    padded = Padded(image, frame.inverted, b, reach, paper);
    boxRepeats = RepeatedBoxRows(padded, b, reach);
    box.resize(static_cast<size_t>(b.w) * static_cast<size_t>(b.h));
    made.assign(static_cast<size_t>(b.h), false);
    // Rows are made as lines first read them; lines across the image's rows
    // read them anywhere, so they are all made at once.
    if (frame.uy != 0 || frame.vx != 0)
        for (int32_t j = 0; j < boxH; ++j)
            MakeBoxRow(j);
}

// The pixel that holds the point, with no blending; a point outside the image reads as paper.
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
    // This must come before box is read, as a row not yet made holds no averages.
    MakeBoxRows(static_cast<int32_t>(iy));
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
        // Each position is worked out from x0 rather than by adding dx repeatedly, so rounding
        // errors don't build up along the line.
        const double x = x0 + i * dx;
        // Written as a negated test so that a NaN position also reads as paper instead of being
        // converted to an index.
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
    MakeBoxRows(static_cast<int32_t>(iy));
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
        // Blended down first, then across. The grid's FilteredRow keeps the same order, so that
        // both round alike.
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

namespace {

// Whether the grid's samples inside are one after another, a column apart
// with one share of the right column (a module of four pixels, say).
void FindRun(LineGrid &grid) {
    // For columns -1, -1, 5, 6, 7, -1 the run is from = 2, to = 5. For 5, 5, 6 it breaks at the
    // second 5, and the samples inside after it leave the grid without a run.
    int from = 0;
    while (from < grid.count && grid.at[from] < 0)
        ++from;
    int to = from;
    while (to < grid.count && grid.at[to] == grid.at[from] + (to - from) &&
           (grid.ax.empty() || grid.ax[to] == grid.ax[from]))
        ++to;
    for (int i = to; i < grid.count; ++i)
        if (grid.at[i] >= 0)
            return;
    grid.run = to > from;
    grid.from = from;
    grid.to = to;
}

} // namespace

// Works out the sample columns that every line of this start, step and count shares. On a turned
// frame it returns with only those three values set, and Line then samples each point by itself.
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
    // first starts past the last column and last before column 0, so first > last marks a grid
    // with no sample inside.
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
    // The 2 counts the last column itself and its right neighbour: samples in columns 5 to 8 need
    // 5 to 9, which is 8 - 5 + 2 = 5.
    if (filtered && grid.last >= grid.first)
        grid.blend.resize(static_cast<size_t>(grid.last - grid.first) + 2);
    FindRun(grid);
    return grid;
}

// Finds the rows behind the line at v; a null top means the whole line is paper. It takes y from
// u0 alone, so the grid must have sameColumns set. The pointers lead into the image or into box,
// which keeps its size after construction.
LineSource ApertureSampler::Source(const LineGrid &grid, double v) const {
    LineSource source;
    const double y = frame.Y(grid.u0, v);
    if (!filtered) {
        const double fy = std::floor(y);
        if (fy >= 0 && fy < image.height)
            source.top = source.bottom = image.r.data() + static_cast<size_t>(fy) * static_cast<size_t>(image.width);
        return source;
    }
    const double fy = y - 0.5 - boxY, iy = std::floor(fy);
    if (iy < 0 || iy + 1 >= boxH)
        return source;
    source.ay = static_cast<float>(fy - iy);
    MakeBoxRows(static_cast<int32_t>(iy));
    source.top = box.data() + static_cast<size_t>(iy) * boxW;
    source.bottom = source.top + boxW;
    return source;
}

// True means both sources give the same line on this grid. False promises nothing: lines with
// different weights, for instance, are called different without being blended.
bool ApertureSampler::SameSamples(const LineGrid &grid, const LineSource &a, const LineSource &b) const {
    if (a.top == nullptr || b.top == nullptr)
        return a.top == b.top;
    // The columns the grid's samples read, and for a blend the one right of them.
    const size_t from = static_cast<size_t>(std::max(0, grid.first));
    // A grid with no sample inside compares zero columns, so any two lines that both have rows
    // count as the same.
    const size_t count = grid.last < grid.first ? 0 : static_cast<size_t>(grid.last - grid.first) + (filtered ? 2 : 1);
    const auto same = [&](const float *p, const float *q) {
        return p == q || (filtered && RepeatsBetween(p, q)) ||
               std::memcmp(p + from, q + from, count * sizeof(float)) == 0;
    };
    if (!filtered)
        return same(a.top, b.top);
    // Two rows alike blend to that row whatever the weight.
    const bool flatA = same(a.top, a.bottom), flatB = same(b.top, b.bottom);
    if (flatA && flatB)
        return same(a.top, b.top);
    return !flatA && !flatB && a.ay == b.ay && same(a.top, b.top) && same(a.bottom, b.bottom);
}

// Both pointers must be row starts in box. Rows 3 and 6 are alike if rows 4, 5 and 6 each repeat
// the one above, which spares comparing their contents.
bool ApertureSampler::RepeatsBetween(const float *p, const float *q) const {
    const auto rowOf = [&](const float *row) {
        return static_cast<size_t>(row - box.data()) / static_cast<size_t>(boxW);
    };
    const size_t low = std::min(rowOf(p), rowOf(q)), high = std::max(rowOf(p), rowOf(q));
    for (size_t j = low + 1; j <= high; ++j)
        if (!boxRepeats[j])
            return false;
    return true;
}

void ApertureSampler::PixelRow(const LineGrid &grid, const LineSource &source, std::vector<float> &line) const {
    if (source.top == nullptr) {
        std::fill(line.begin(), line.end(), paper);
        return;
    }
    const float *row = source.top;
    // A run reads neighbouring pixels in order, so they can be copied as a block; an inverted
    // symbol needs each value changed and takes the loop below.
    if (grid.run && !frame.inverted) {
        std::fill(line.begin(), line.begin() + grid.from, paper);
        std::copy(row + grid.at[grid.from], row + grid.at[grid.from] + (grid.to - grid.from), line.begin() + grid.from);
        std::fill(line.begin() + grid.to, line.end(), paper);
        return;
    }
    for (int i = 0; i < grid.count; ++i) {
        const int32_t at = grid.at[i];
        line[i] = at < 0 ? paper : frame.inverted ? 1.0f - row[at] : row[at];
    }
}

void ApertureSampler::FilteredRow(LineGrid &grid, const LineSource &source, std::vector<float> &line) const {
    if (source.top == nullptr) {
        std::fill(line.begin(), line.end(), paper);
        return;
    }
    // The two box rows blended once over the columns read, as FilteredRow
    // blends them at each sample.
    const float ay = source.ay;
    // Blend column 0 stands for column grid.first, hence the subtraction wherever a sample's
    // column is looked up. The grid owns this buffer, so two lines must not be filled through one
    // grid at once.
    const float *top = source.top + grid.first, *bottom = source.bottom + grid.first;
    float *blend = grid.blend.data();
    const size_t columns = grid.blend.size();
    for (size_t j = 0; j < columns; ++j)
        blend[j] = top[j] + ay * (bottom[j] - top[j]);
    if (grid.run) {
        // The same sums as below, sample after sample from one column on.
        const float ax = grid.ax[grid.from];
        const float *b = blend + (grid.at[grid.from] - grid.first);
        std::fill(line.begin(), line.begin() + grid.from, paper);
        for (int i = 0; i < grid.to - grid.from; ++i)
            line[grid.from + i] = b[i] + ax * (b[i + 1] - b[i]);
        std::fill(line.begin() + grid.to, line.end(), paper);
        return;
    }
    for (int i = 0; i < grid.count; ++i) {
        const int32_t at = grid.at[i] - grid.first;
        line[i] = grid.at[i] < 0 ? paper : blend[at] + grid.ax[i] * (blend[at + 1] - blend[at]);
    }
}

void ApertureSampler::Line(LineGrid &grid, double v, std::vector<float> &line) const {
    if (!grid.sameColumns)
        return Line(grid.u0, grid.step, grid.count, v, line);
    Line(grid, Source(grid, v), line);
}

void ApertureSampler::Line(LineGrid &grid, const LineSource &source, std::vector<float> &line) const {
    // PixelRow and FilteredRow rely on this size, as they fill the line without resizing it.
    line.resize(static_cast<size_t>(grid.count));
    return filtered ? FilteredRow(grid, source, line) : PixelRow(grid, source, line);
}

} // namespace grading
