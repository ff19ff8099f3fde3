#include "ScanProfile.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <optional>

#include "Grades.h"
#include "RowSums.h"
#include "SymbolCharacters.h"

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

namespace {

struct Element {
    bool bar;
    double begin, end; // u of its edges
    float low, high;   // its lowest and highest reflectance
    float ern;         // highest peak minus lowest valley inside it
};

// threshold(i) is sample i's threshold.
template <typename Threshold>
std::vector<Element> Elements(const std::vector<float> &p, double u0, double step, const Threshold &threshold) {
    std::vector<Element> elements;
    const size_t n = p.size();
    size_t begin = 0;
    auto edgeAt = [&](size_t i) { // between samples i-1 and i
        const double a = p[i - 1] - threshold(i - 1), b = p[i] - threshold(i);
        const double t = a == b ? 0.5 : a / (a - b);
        return u0 + (static_cast<double>(i - 1) + t) * step;
    };
    double beginU = u0;
    for (size_t i = 1; i <= n; ++i) {
        if (i < n && (p[i] < threshold(i)) == (p[begin] < threshold(begin)))
            continue;
        Element e;
        e.bar = p[begin] < threshold(begin);
        e.begin = beginU;
        e.end = i < n ? edgeAt(i) : u0 + static_cast<double>(n - 1) * step;
        e.low = *std::min_element(p.begin() + begin, p.begin() + i);
        e.high = *std::max_element(p.begin() + begin, p.begin() + i);
        // Non-uniformity: for a bar, the highest inner peak above its
        // darkest point; for a space, the mirror.
        float ern = 0;
        for (size_t k = begin + 1; k + 1 < i; ++k) {
            if (e.bar && p[k] >= p[k - 1] && p[k] > p[k + 1])
                ern = std::max(ern, p[k] - e.low);
            if (!e.bar && p[k] <= p[k - 1] && p[k] < p[k + 1])
                ern = std::max(ern, e.high - p[k]);
        }
        e.ern = ern;
        elements.push_back(e);
        begin = i;
        if (i < n)
            beginU = e.end;
    }
    return elements;
}

float Reflectance(const Element &e) { return e.bar ? e.low : e.high; }

// A character from element first on, against its own width in modules; its
// reference edge widths are ref when known (start and stop), else looked up.
CharacterScan ReadCharacter(const std::vector<Element> &el, size_t first, size_t count, int modules,
                            const uint8_t *reference, int cluster) {
    CharacterScan c;
    c.left = el[first].begin;
    c.right = count == 8 ? el[first + 8].begin : el[first + count - 1].end;
    const double width = c.right - c.left;
    if (width <= 0)
        return c;
    const size_t pairs = count - 2;
    std::array<uint8_t, 7> rounded{};
    double margin = 1;
    for (size_t i = 0; i < pairs; ++i) {
        const double e = (el[first + i + 2].begin - el[first + i].begin) * modules / width;
        const double n = reference ? reference[i] : std::max(2.0, std::round(e));
        rounded[i] = static_cast<uint8_t>(std::min(15.0, n));
        margin = std::min(margin, 1 - 2 * std::fabs(e - n));
    }
    float ecmin = 1, ern = 0;
    for (size_t i = 0; i < count; ++i) {
        const Element &e = el[first + i];
        ern = std::max(ern, e.ern);
        if (first + i > 0)
            ecmin = std::min(ecmin, std::fabs(Reflectance(e) - Reflectance(el[first + i - 1])));
    }
    c.ecmin = ecmin;
    c.defects = ern;
    if (reference) {
        c.decodability = std::max(0.0, margin);
        c.codeword = margin > 0 ? 0 : -1;
        return c;
    }
    EdgeWidths e;
    std::copy(rounded.begin(), rounded.begin() + 6, e.begin());
    const std::optional<int> k = ClusterOf(e);
    if (!k)
        return c;
    c.cluster = *k;
    const std::optional<int> cw = CodewordOf(*k, e);
    if (cw && (cluster < 0 || cluster == *k)) {
        c.codeword = *cw;
        c.decodability = std::max(0.0, margin);
    }
    return c;
}

constexpr uint8_t kStartEdges[6] = {9, 2, 2, 2, 2, 2};
constexpr uint8_t kStopEdges[7] = {8, 2, 4, 4, 2, 2, 3};

int ScanParameterGrade(const ProfileScan &s, double ecmin, double defects, double decodability, bool decoded) {
    if (!decoded || s.sc <= 0)
        return 0;
    return std::min({SymbolContrastGrade(s.sc), ReflectanceGrade(s.rmin, s.rmax), EdgeContrastGrade(ecmin),
                     ModulationGrade(ecmin / s.sc), DefectsGrade(defects / s.sc), DecodabilityGrade(decodability)});
}

} // namespace

int CharacterGrade(const ProfileScan &scan, const CharacterScan &c) {
    return ScanParameterGrade(scan, c.ecmin, c.defects, c.decodability, c.codeword >= 0);
}

namespace {

// Halfway between the local extremes over two modules (eight samples) each
// side, where they are far enough apart to be an edge; else the global one.
std::vector<float> LocalThreshold(const std::vector<float> &p, float global, float sc) {
    const size_t n = p.size(), reach = 5;
    std::vector<float> t(n, global);
    for (size_t i = 0; i < n; ++i) {
        const size_t a = i < reach ? 0 : i - reach, b = std::min(n, i + reach + 1);
        const auto [low, high] = std::minmax_element(p.begin() + static_cast<std::ptrdiff_t>(a),
                                                     p.begin() + static_cast<std::ptrdiff_t>(b));
        if (*high - *low >= sc / 4)
            t[i] = (*low + *high) / 2;
    }
    return t;
}

} // namespace

namespace {

// The profile's elements at the global threshold or at local ones.
std::vector<Element> ElementsOf(const std::vector<float> &profile, double u0, double step, const ProfileScan &s,
                                Edges edges) {
    const float global = static_cast<float>(s.threshold);
    if (edges == Edges::Local) {
        const std::vector<float> local = LocalThreshold(profile, global, static_cast<float>(s.sc));
        return Elements(profile, u0, step, [&](size_t i) { return local[i]; });
    }
    return Elements(profile, u0, step, [global](size_t) { return global; });
}

// The first and the last bar, as element indices; last <= first + 17 when
// too few bars lie between them to be a symbol row.
std::pair<size_t, size_t> OuterBars(const std::vector<Element> &el) {
    size_t firstBar = 0, lastBar = el.size();
    while (firstBar < el.size() && !el[firstBar].bar)
        ++firstBar;
    while (lastBar > firstBar && !el[lastBar - 1].bar)
        --lastBar;
    return {firstBar, lastBar};
}

// Edge contrast, modulation and defects over the whole profile, quiet zones
// included; returns the largest element non-uniformity.
float ProfileWide(const std::vector<Element> &el, ProfileScan &s) {
    float ecmin = 1, ern = 0;
    for (size_t i = 0; i < el.size(); ++i) {
        ern = std::max(ern, el[i].ern);
        if (i > 0)
            ecmin = std::min(ecmin, std::fabs(Reflectance(el[i]) - Reflectance(el[i - 1])));
    }
    s.ecmin = ecmin;
    s.mod = ecmin / s.sc;
    s.defects = ern / s.sc;
    return ern;
}

// The start, each character from the bar nearest where it should begin, and
// the stop; whether all of them decoded, with the lowest decodability.
bool ReadRow(const std::vector<Element> &el, size_t firstBar, size_t lastBar, int columns, int cluster,
             ProfileScan &s) {
    const double module = (s.lastBar - s.firstBar) / (17 * columns + 69);
    std::vector<size_t> bars;
    for (size_t i = firstBar; i <= lastBar; ++i)
        if (el[i].bar)
            bars.push_back(i);
    auto nearestBar = [&](double u) -> std::optional<size_t> {
        const auto it = std::lower_bound(bars.begin(), bars.end(), u,
                                         [&](size_t i, double value) { return el[i].begin < value; });
        std::optional<size_t> best;
        double distance = 2 * module;
        for (auto j = it == bars.begin() ? it : it - 1; j != bars.end() && j <= it; ++j)
            if (std::fabs(el[*j].begin - u) < distance) {
                distance = std::fabs(el[*j].begin - u);
                best = *j;
            }
        return best;
    };
    s.start = ReadCharacter(el, firstBar, 8, 17, kStartEdges, -1);
    bool decoded = s.edgesOk && s.start.codeword == 0;
    double decodability = s.start.decodability;
    for (int k = 0; k < columns + 2; ++k) {
        const std::optional<size_t> b = nearestBar(s.firstBar + 17.0 * (k + 1) * module);
        if (b && *b + 8 <= lastBar)
            s.characters[k] = ReadCharacter(el, *b, 8, 17, nullptr, cluster);
        decoded = decoded && s.characters[k].codeword >= 0;
        decodability = std::min(decodability, s.characters[k].decodability);
    }
    const std::optional<size_t> stopBar = nearestBar(s.lastBar - 18 * module);
    if (stopBar && *stopBar + 8 == lastBar)
        s.stop = ReadCharacter(el, *stopBar, 9, 18, kStopEdges, -1);
    s.decodability = std::min(decodability, s.stop.decodability);
    return decoded && s.stop.codeword == 0;
}

// The start and stop patterns' grades, with their quiet zones.
void GradeStartAndStop(const std::vector<Element> &el, size_t firstBar, size_t lastBar, ProfileScan &s) {
    auto quietZone = [&](size_t i) { return i < el.size() && !el[i].bar ? el[i].ern : 0.0f; };
    const double startDefects = std::max<double>(s.start.defects, firstBar > 0 ? quietZone(firstBar - 1) : 0);
    const double stopDefects = std::max<double>(s.stop.defects, quietZone(lastBar + 1));
    s.startGrade = ScanParameterGrade(s, s.start.ecmin, startDefects, s.start.decodability, s.start.codeword == 0);
    s.stopGrade = ScanParameterGrade(s, s.stop.ecmin, stopDefects, s.stop.decodability, s.stop.codeword == 0);
}

} // namespace

ProfileScan AnalyseProfile(const std::vector<float> &profile, double u0, double step, int columns, int cluster,
                           Edges edges) {
    ProfileScan s;
    s.characters.resize(columns + 2);
    if (profile.size() < 4)
        return s;
    s.rmin = *std::min_element(profile.begin(), profile.end());
    s.rmax = *std::max_element(profile.begin(), profile.end());
    s.sc = s.rmax - s.rmin;
    s.threshold = s.rmin + s.sc / 2;
    if (s.sc < 0.05)
        return s;
    const std::vector<Element> el = ElementsOf(profile, u0, step, s, edges);
    auto [firstBar, lastBar] = OuterBars(el);
    if (lastBar <= firstBar + 17)
        return s;
    --lastBar;
    s.firstBar = el[firstBar].begin;
    s.lastBar = el[lastBar].end;
    s.edgesOk = lastBar - firstBar + 1 == 8 * static_cast<size_t>(columns) + 33;
    const float ern = ProfileWide(el, s);
    const bool decoded = ReadRow(el, firstBar, lastBar, columns, cluster, s);
    s.grade = ScanParameterGrade(s, s.ecmin, ern, s.decodability, decoded);
    GradeStartAndStop(el, firstBar, lastBar, s);
    return s;
}

RowProfiles::RowProfiles(const ApertureSampler &sampler, const SymbolFrame &frame, int columns, Edges edges)
    : sampler(sampler), u0(-2 * frame.module), step(frame.module / 4),
      count(static_cast<int>((frame.width + 4 * frame.module) / step) + 1), columns(columns), edges(edges) {}

const ProfileScan &RowProfiles::At(double v, int cluster) {
    sampler.Line(u0, step, count, v, line);
    // Bytes, not values: a repeat must be the very same input.
    const bool repeat = cluster == analysedCluster && line.size() == analysed.size() &&
                        std::memcmp(line.data(), analysed.data(), line.size() * sizeof(float)) == 0;
    if (!repeat) {
        scan = AnalyseProfile(line, u0, step, columns, cluster, edges);
        analysed.swap(line);
        analysedCluster = cluster;
    }
    return scan;
}

} // namespace grading
