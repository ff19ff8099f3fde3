#include "PrintGrowth.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "EdgeFit.h"
#include "GradeReport.h"
#include "IdealSymbol.h"
#include "Reflectance.h"

namespace grading {

namespace {

// Enough rows to average out noise and defects, spread over the symbol.
constexpr int kRowsFitted = 8;
// Enough bars a row for its growth and blur, wherever they fall: a few
// characters' worth, a different stretch of each row.
constexpr size_t kBarsFitted = 24;
// Enough row boundaries for the growth across, the outer two among them.
constexpr int kBoundariesFitted = 16;
// Along the rows pixels are gathered a quarter pixel a bin: a scan turned
// ever so little samples every phase of an edge.  Across them a bin is a
// whole pixel, so that a line of it holds a pixel of every column: a
// narrower one, where the frame is all but square to the image, would hold
// the ends of some pixel rows alone.
constexpr double kBinsPerPixelAlong = 4;
constexpr double kBinsPerPixelAcross = 1;
// What a pixel sees along a profile: its own width, whichever way it is turned.
constexpr double kPixelBox = 1;
constexpr double kMinSigma = 0.02;
// A fit starts from at least this blur, so that edges a pixel from where it
// puts them still pull it their way.
constexpr double kStartSigma = 0.5;
// A row whose blur reaches a band this little changes none of its pixels.
constexpr double kNegligibleShare = 1e-4;
// Pixels this far round the symbol, in X, take in its blurred edges.
constexpr double kAround = 3;
// Bars this many modules past a stretch of a row still reach into it, grown
// and blurred: the widest bar and six sigmas of the most blur.
constexpr double kReachModules = 14;
// A fit that leaves more than this share of the contrast unexplained is not
// of a grown and blurred symbol.
constexpr double kWorstResidual = 0.3;

using Rows = std::vector<std::vector<IdealBar>>;

struct Span {
    double from = 0, to = 0;
    bool Holds(double t) const { return t >= from && t < to; }
};

// The part of a slab from <= t < to of a coordinate t0 + x * dt along an
// image row that lies in x0 <= x < x1, a pixel wider on each side than
// rounding needs.
void Clip(double t0, double dt, const Span &s, double &x0, double &x1) {
    if (dt == 0) {
        if (!s.Holds(t0))
            x1 = x0;
        return;
    }
    double a = (s.from - t0) / dt, b = (s.to - t0) / dt;
    if (a > b)
        std::swap(a, b);
    x0 = std::max(x0, std::floor(a) - 1);
    x1 = std::min(x1, std::ceil(b) + 1);
}

// Pixels gathered by where they lie along a profile.
class Bins {
public:
    Bins(const Span &span, double perPixel)
        : from(span.from), perPixel(perPixel), sumAt(static_cast<size_t>((span.to - span.from) * perPixel) + 1),
          sumR(sumAt.size()), count(sumAt.size()) {}

    // Pixels x0 <= x < x1 of a row, at t0 + x * dt along the profile and
    // all inside it.  Where they lie is monotonic in x: a stretch whose ends
    // share a bin is summed as one, one that spans about a bin a pixel is
    // taken pixel by pixel, and one between is halved.
    void AddRun(const float *row, int32_t x0, int32_t x1, double t0, double dt, bool inverted) {
        constexpr int32_t kShort = 8;
        const size_t first = Index(t0 + x0 * dt), last = Index(t0 + (x1 - 1) * dt);
        const size_t bins = (first < last ? last - first : first - last) + 1;
        if (bins == 1) {
            const double n = x1 - x0;
            sumAt[first] += n * t0 + dt * (x0 + x1 - 1) * n / 2;
            sumR[first] += inverted ? n - Sum(row, x0, x1) : Sum(row, x0, x1);
            count[first] += n;
        } else if (bins * kShort >= static_cast<size_t>(x1 - x0)) {
            for (int32_t x = x0; x < x1; ++x) {
                const double t = t0 + x * dt;
                const size_t i = Index(t);
                sumAt[i] += t;
                sumR[i] += inverted ? 1.0 - row[x] : static_cast<double>(row[x]);
                count[i] += 1;
            }
        } else {
            const int32_t middle = x0 + (x1 - x0) / 2;
            AddRun(row, x0, middle, t0, dt, inverted);
            AddRun(row, middle, x1, t0, dt, inverted);
        }
    }

    std::vector<ProfilePoint> Points() const {
        std::vector<ProfilePoint> points;
        for (size_t i = 0; i < count.size(); ++i)
            if (count[i] > 0)
                points.push_back({sumAt[i] / count[i], sumR[i] / count[i], count[i]});
        return points;
    }

private:
    size_t Index(double t) const {
        const auto i = static_cast<int64_t>((t - from) * perPixel);
        return static_cast<size_t>(std::clamp<int64_t>(i, 0, static_cast<int64_t>(sumAt.size()) - 1));
    }

    // Four sums at once: a long row is not one chain of additions.
    static double Sum(const float *row, int32_t x0, int32_t x1) {
        double s[4] = {0, 0, 0, 0};
        int32_t x = x0;
        for (; x + 4 <= x1; x += 4)
            for (int k = 0; k < 4; ++k)
                s[k] += row[x + k];
        for (; x < x1; ++x)
            s[0] += row[x];
        return (s[0] + s[1]) + (s[2] + s[3]);
    }

    double from, perPixel;
    std::vector<double> sumAt, sumR, count;
};

// Which way a profile runs through the frame.
enum class Along { U, V };

// Every pixel whose centre lies in the frame's box us x vs, binned by its u
// or its v.  Along an image row both are affine in x, so each row is walked
// only where the box crosses it.
void Gather(const ReflectanceImage &image, const SymbolFrame &f, const Span &us, const Span &vs, Along along,
            Bins &bins) {
    double y0 = 1e300, y1 = -1e300;
    for (const double u : {us.from, us.to})
        for (const double v : {vs.from, vs.to}) {
            y0 = std::min(y0, f.Y(u, v));
            y1 = std::max(y1, f.Y(u, v));
        }
    const auto yFrom = static_cast<int32_t>(std::max(0.0, std::floor(y0)));
    const auto yTo = static_cast<int32_t>(std::min<double>(image.height, std::ceil(y1) + 1));
    const double det = f.ux * f.vy - f.vx * f.uy;
    const double dudx = f.vy / det, dvdx = -f.uy / det;
    for (int32_t y = yFrom; y < yTo; ++y) {
        const double dy = y + 0.5 - f.originY, dx0 = 0.5 - f.originX;
        const double u0 = (dx0 * f.vy - f.vx * dy) / det, v0 = (f.ux * dy - f.uy * dx0) / det;
        double left = 0, right = image.width;
        Clip(u0, dudx, us, left, right);
        Clip(v0, dvdx, vs, left, right);
        const auto inside = [&](int32_t x) { return us.Holds(u0 + x * dudx) && vs.Holds(v0 + x * dvdx); };
        auto x0 = static_cast<int32_t>(left), x1 = static_cast<int32_t>(right);
        while (x0 < x1 && !inside(x0))
            ++x0;
        while (x1 > x0 && !inside(x1 - 1))
            --x1;
        if (x0 >= x1)
            continue;
        const float *row = image.r.data() + static_cast<size_t>(y) * static_cast<size_t>(image.width);
        if (along == Along::U)
            bins.AddRun(row, x0, x1, u0, dudx, f.inverted);
        else
            bins.AddRun(row, x0, x1, v0, dvdx, f.inverted);
    }
}

// The rows' place, height and growth across them, in pixels of v.
struct RowsAcross {
    double top = 0, pitch = 1, gain = 0, sigma = 1;
    double Top(int r) const { return top + r * pitch; }
};

// Bars of a row, in order, from first to just before last.
struct BarRange {
    const IdealBar *first = nullptr, *last = nullptr;
};

BarRange AllOf(const std::vector<IdealBar> &bars) { return {bars.data(), bars.data() + bars.size()}; }

// The bars that reach into the modules from .. to.
BarRange Near(const std::vector<IdealBar> &bars, double from, double to) {
    const IdealBar *first = std::partition_point(bars.data(), bars.data() + bars.size(),
                                                 [&](const IdealBar &b) { return b.end < from; });
    const IdealBar *last = std::partition_point(first, bars.data() + bars.size(),
                                                [&](const IdealBar &b) { return b.begin <= to; });
    return {first, last};
}

// The grown bars of a row, merged where they meet, as edges weighted by the
// share of the row the profile sees.
void RowEdges(const BarRange &bars, const EdgeModel &m, double weight, std::vector<ModelEdge> &out) {
    bool open = false;
    double beginNominal = 0, endNominal = 0;
    const auto close = [&] {
        if (open) {
            out.push_back({beginNominal, -0.5, weight});
            out.push_back({endNominal, 0.5, -weight});
        }
    };
    for (const IdealBar *b = bars.first; b != bars.last; ++b) {
        if (m.pitch * (b->end - b->begin) + m.gain <= 0)
            continue;
        if (open && m.pitch * b->begin - m.gain / 2 <= m.pitch * endNominal + m.gain / 2) {
            endNominal = std::max<double>(endNominal, b->end);
            continue;
        }
        close();
        open = true;
        beginNominal = b->begin;
        endNominal = b->end;
    }
    close();
}

// Where two rows' grown bars meet across their boundary: grown across, the
// band there that the rows' sum counts twice, taken off; shrunk, the gap the
// sum opens in a bar that goes on from one row into the next, filled.  Either
// way as edges weighted so, for a gain across of either sign.
void OverlapEdges(const BarRange &a, const BarRange &b, const EdgeModel &m, double weight,
                  std::vector<ModelEdge> &out) {
    const IdealBar *j = b.first;
    const double slack = std::fabs(m.gain) / m.pitch + 1;
    for (const IdealBar *x = a.first; x != a.last; ++x)
        for (const IdealBar *k = j; k != b.last && k->begin <= x->end + slack; ++k) {
            if (k->end < x->begin - slack) {
                j = k + 1;
                continue;
            }
            const int from = std::max(x->begin, k->begin), to = std::min(x->end, k->end);
            if (m.pitch * (to - from) + m.gain > 0) {
                out.push_back({static_cast<double>(from), -0.5, -weight});
                out.push_back({static_cast<double>(to), 0.5, weight});
            }
        }
}

double Phi(double z) { return 0.5 * std::erfc(-z / std::sqrt(2.0)); }

// How much of what a band of lines sees comes from the grown row q, and from
// the overlap of rows q and q + 1: each mean over the band.
struct BandShares {
    double rows[3] = {0, 0, 0};  // rows r - 1, r, r + 1
    double overlaps[2] = {0, 0}; // of rows r - 1 and r, of r and r + 1
};

BandShares SharesOf(const RowsAcross &across, int r, const Span &band) {
    BandShares s;
    constexpr int kSteps = 16;
    const double half = across.gain / 2, sigma = across.sigma;
    for (int k = 0; k < kSteps; ++k) {
        const double v = band.from + (k + 0.5) * (band.to - band.from) / kSteps;
        for (int d = -1; d <= 1; ++d) {
            const int q = r + d;
            s.rows[d + 1] += (Phi((v - across.Top(q) + half) / sigma) - Phi((v - across.Top(q + 1) - half) / sigma)) /
                             kSteps;
        }
        for (int d = 0; d < 2; ++d) {
            const double boundary = across.Top(r + d);
            s.overlaps[d] += (Phi((v - boundary + half) / sigma) - Phi((v - boundary - half) / sigma)) / kSteps;
        }
    }
    return s;
}

// The middle half of row r, or its middle line where that holds no pixel.
Span BandOf(const RowsAcross &across, int r) {
    const double top = across.Top(r), pitch = across.pitch;
    if (pitch >= 4)
        return {top + pitch / 4, top + 3 * pitch / 4};
    return {top + pitch / 2 - 0.5, top + pitch / 2 + 0.5};
}

struct Geometry {
    const ReflectanceImage &image;
    const SymbolFrame &frame;
    const Rows &rows;
    double module;  // of the frame, pixels
    double modules; // a row's, start to stop
};

// The stretch of a row the k-th of n rows' fits sees, in modules: the whole
// row where it has few bars, else kBarsFitted of them from the middle of the
// space before to the middle of the space after.
struct Stretch {
    double from = 0, to = 0;
    BarRange bars; // the row's wholly inside
};

Stretch StretchOf(const Geometry &g, int r, int k, int n) {
    const std::vector<IdealBar> &bars = g.rows[static_cast<size_t>(r)];
    if (bars.size() <= kBarsFitted)
        return {-kAround, g.modules + kAround, AllOf(bars)};
    const size_t first = static_cast<size_t>(k) * (bars.size() - kBarsFitted) / static_cast<size_t>(std::max(n - 1, 1));
    const size_t last = first + kBarsFitted;
    Stretch s;
    s.from = first == 0 ? -kAround : (bars[first - 1].end + bars[first].begin) / 2.0;
    s.to = last == bars.size() ? g.modules + kAround : (bars[last - 1].end + bars[last].begin) / 2.0;
    s.bars = {bars.data() + first, bars.data() + last};
    return s;
}

// Row r's middle band over the k-th of n stretches, as the rows' geometry
// across places it.
struct RowView {
    int row = 0;
    Stretch stretch;
    Span band;
    std::vector<ProfilePoint> points;
};

RowView ViewOf(const Geometry &g, const RowsAcross &across, int r, int k, int n) {
    RowView view;
    view.row = r;
    view.stretch = StretchOf(g, r, k, n);
    view.band = BandOf(across, r);
    const Span us{view.stretch.from * g.module, view.stretch.to * g.module};
    Bins bins(us, kBinsPerPixelAlong);
    Gather(g.image, g.frame, us, view.band, Along::U, bins);
    view.points = bins.Points();
    return view;
}

// The paper's and the ink's reflectance along a profile: first its
// quantiles, then the means of what lies near each, where noise averages out.
struct Levels {
    double paper = 1, contrast = 1;
};

Levels LevelsOf(const std::vector<ProfilePoint> &points) {
    std::vector<double> r;
    r.reserve(points.size());
    for (const ProfilePoint &p : points)
        r.push_back(p.reflectance);
    const auto high = r.begin() + static_cast<std::ptrdiff_t>(r.size() * 98 / 100);
    std::nth_element(r.begin(), high, r.end());
    const auto low = r.begin() + static_cast<std::ptrdiff_t>(r.size() * 2 / 100);
    std::nth_element(r.begin(), low, high);
    Levels quantiles{*high, *high - *low};
    if (!(quantiles.contrast > 0))
        return quantiles;
    double light = 0, lightWeight = 0, dark = 0, darkWeight = 0;
    for (const ProfilePoint &p : points) {
        const double d = (quantiles.paper - p.reflectance) / quantiles.contrast;
        if (d < 0.15) {
            light += p.weight * p.reflectance;
            lightWeight += p.weight;
        } else if (d > 0.85) {
            dark += p.weight * p.reflectance;
            darkWeight += p.weight;
        }
    }
    if (!(lightWeight > 0) || !(darkWeight > 0) || !(light / lightWeight > dark / darkWeight))
        return quantiles;
    return {light / lightWeight, light / lightWeight - dark / darkWeight};
}

// A fit's start from the profile itself, so that it settles in a few steps:
// the bars where the frame puts them; how much they grew from how much ink
// there is (blur moves ink, it adds none); the blur from how long the
// profile lies between paper and ink, but enough for edges a pixel out to
// find their place.
EdgeModel FirstGuess(const RowView &view, double module) {
    EdgeModel m;
    m.pitch = module;
    m.sigma = std::max(0.5, module / 4);
    const BarRange &bars = view.stretch.bars;
    if (view.points.empty() || bars.first == bars.last)
        return m;
    const Levels levels = LevelsOf(view.points);
    m.paper = levels.paper;
    m.contrast = levels.contrast;
    if (!(m.contrast > 0))
        return m;
    double weight = 0, ink = 0, between = 0;
    for (const ProfilePoint &p : view.points) {
        const double d = (m.paper - p.reflectance) / m.contrast;
        weight += p.weight;
        ink += p.weight * d;
        between += d > 0.25 && d < 0.75 ? p.weight : 0;
    }
    const double length = module * (view.stretch.to - view.stretch.from) / weight; // a pixel's share
    double widths = 0;
    for (const IdealBar *b = bars.first; b != bars.last; ++b)
        widths += b->end - b->begin;
    const auto count = static_cast<double>(bars.last - bars.first);
    m.gain = std::clamp((ink * length - module * widths) / count, -0.5 * module, 0.9 * module);
    // A blurred step lies between a quarter and three quarters for 1.35 sigmas.
    const double spread = between * length / (2 * count * 1.349);
    m.sigma = std::clamp(std::sqrt(std::max(0.0, spread * spread - kPixelBox * kPixelBox / 12)), kStartSigma, module);
    return m;
}

// Fits a row's view, its neighbours' growth into it included, from start.
EdgeFitResult FitRow(const Geometry &g, const RowsAcross &across, const RowView &view, const EdgeModel &start) {
    const int r = view.row;
    const BandShares shares = SharesOf(across, r, view.band);
    const int last = static_cast<int>(g.rows.size()) - 1;
    BarRange near[3];
    for (int d = -1; d <= 1; ++d) {
        const int row = r + d;
        if (row >= 0 && row <= last)
            near[d + 1] = Near(g.rows[static_cast<size_t>(row)], view.stretch.from - kReachModules,
                               view.stretch.to + kReachModules);
    }
    const auto edges = [&](const EdgeModel &m, std::vector<ModelEdge> &out) {
        for (int d = -1; d <= 1; ++d)
            if (r + d >= 0 && r + d <= last && shares.rows[d + 1] > kNegligibleShare)
                RowEdges(near[d + 1], m, shares.rows[d + 1], out);
        if (r > 0 && std::fabs(shares.overlaps[0]) > kNegligibleShare)
            OverlapEdges(near[0], near[1], m, shares.overlaps[0], out);
        if (r < last && std::fabs(shares.overlaps[1]) > kNegligibleShare)
            OverlapEdges(near[1], near[2], m, shares.overlaps[1], out);
    };
    return FitEdges(view.points, edges, start, kPixelBox, kMinSigma);
}

// A fit that found the symbol it was started on: finite, of the frame's
// module give or take a tenth, and growth and blur within a few modules.
bool Plausible(const EdgeFitResult &fit, double module) {
    const EdgeModel &m = fit.model;
    for (const double v : {m.offset, m.pitch, m.gain, m.sigma, m.paper, m.contrast, fit.rms})
        if (!std::isfinite(v))
            return false;
    return std::fabs(m.pitch - module) <= module / 10 && std::fabs(m.gain) < 2 * m.pitch && m.sigma < 5 * m.pitch &&
           std::fabs(m.offset) < 5 * m.pitch && m.contrast > 0.03 && fit.rms <= kWorstResidual * m.contrast;
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// n of count, spread evenly; all where there are no more.
std::vector<int> Spread(int count, int n) {
    std::vector<int> chosen;
    n = std::min(count, n);
    chosen.reserve(static_cast<size_t>(std::max(n, 0)));
    for (int k = 0; k < n; ++k)
        chosen.push_back(n == count ? k : static_cast<int>((k + 0.5) * count / n));
    return chosen;
}

// The medians of models, parameter by parameter.
EdgeModel MedianOf(const std::vector<EdgeModel> &models) {
    const auto median = [&](double EdgeModel::*p) {
        std::vector<double> v;
        v.reserve(models.size());
        for (const EdgeModel &m : models)
            v.push_back(m.*p);
        return Median(std::move(v));
    };
    return {median(&EdgeModel::offset), median(&EdgeModel::pitch), median(&EdgeModel::gain),
            median(&EdgeModel::sigma),  median(&EdgeModel::paper), median(&EdgeModel::contrast)};
}

std::vector<int> RowsToFit(const Geometry &g) { return Spread(static_cast<int>(g.rows.size()), kRowsFitted); }

// The rows as the frame places them, before any fit: their first guesses'
// median, for the first fit across.
EdgeModel FirstLook(const Geometry &g, const RowsAcross &across) {
    const std::vector<int> chosen = RowsToFit(g);
    const int n = static_cast<int>(chosen.size());
    std::vector<EdgeModel> guesses;
    guesses.reserve(chosen.size());
    for (int k = 0; k < n; ++k)
        guesses.push_back(FirstGuess(ViewOf(g, across, chosen[static_cast<size_t>(k)], k, n), g.module));
    return MedianOf(guesses);
}

// The growth along the rows: the median of the rows' fits, none where too
// few fit.  The rows were printed alike: each is fitted from the last fit
// that was plausible, and from its own look where that one does not fit.
std::optional<EdgeModel> FitAlong(const Geometry &g, const RowsAcross &across) {
    const std::vector<int> chosen = RowsToFit(g);
    const int n = static_cast<int>(chosen.size());
    std::vector<EdgeModel> fits;
    for (int k = 0; k < n; ++k) {
        const RowView view = ViewOf(g, across, chosen[static_cast<size_t>(k)], k, n);
        EdgeFitResult fit = FitRow(g, across, view, fits.empty() ? FirstGuess(view, g.module) : fits.back());
        if (!Plausible(fit, g.module) && !fits.empty())
            fit = FitRow(g, across, view, FirstGuess(view, g.module));
        if (Plausible(fit, g.module))
            fits.push_back(fit.model);
    }
    if (2 * fits.size() < chosen.size() || fits.empty())
        return std::nullopt;
    return MedianOf(fits);
}

// Whole rows' mean reflectance, line by line across them, near a spread of
// the rows' boundaries: the outer two and enough between.
struct AcrossProfile {
    Span us;
    std::vector<ProfilePoint> points;
};

AcrossProfile ProfileAcross(const Geometry &g, const EdgeModel &along, const RowsAcross &start) {
    AcrossProfile p;
    p.us = {along.offset - along.gain / 2 - 5 * along.sigma - 1,
            along.offset + along.pitch * g.modules + along.gain / 2 + 5 * along.sigma + 1};
    const int rows = static_cast<int>(g.rows.size());
    const Span vs = {start.Top(0) - kAround * g.module, start.Top(rows) + kAround * g.module};
    Bins bins(vs, kBinsPerPixelAcross);
    std::vector<int> boundaries = Spread(rows - 1, kBoundariesFitted - 2);
    for (int &b : boundaries)
        b += 1;
    boundaries.insert(boundaries.begin(), 0);
    boundaries.push_back(rows);
    for (const int b : boundaries) {
        const Span window{b == 0 ? vs.from : start.Top(b) - start.pitch / 2,
                          b == rows ? vs.to : start.Top(b) + start.pitch / 2};
        Gather(g.image, g.frame, p.us, window, Along::V, bins);
    }
    p.points = bins.Points();
    return p;
}

// The growth across the rows from whole rows' mean reflectance: each row's
// bars add their grown widths, wherever blur moves them.
std::optional<RowsAcross> FitAcross(const Geometry &g, const AcrossProfile &profile, const EdgeModel &along,
                                    const RowsAcross &start) {
    const int rows = static_cast<int>(g.rows.size());
    const double length = profile.us.to - profile.us.from;
    std::vector<double> inked(rows), overlap(rows > 0 ? rows - 1 : 0);
    std::vector<ModelEdge> edges;
    for (int r = 0; r < rows; ++r) {
        edges.clear();
        RowEdges(AllOf(g.rows[r]), along, 1, edges);
        for (size_t k = 0; k + 1 < edges.size(); k += 2)
            inked[r] += along.pitch * (edges[k + 1].nominal - edges[k].nominal) + along.gain;
        if (r + 1 < rows) {
            edges.clear();
            OverlapEdges(AllOf(g.rows[r]), AllOf(g.rows[r + 1]), along, 1, edges);
            for (size_t k = 0; k + 1 < edges.size(); k += 2)
                overlap[r] += along.pitch * (edges[k + 1].nominal - edges[k].nominal) + along.gain;
        }
    }
    const auto source = [&](const EdgeModel &, std::vector<ModelEdge> &out) {
        for (int r = 0; r < rows; ++r) {
            out.push_back({static_cast<double>(r), -0.5, inked[r] / length});
            out.push_back({static_cast<double>(r + 1), 0.5, -inked[r] / length});
        }
        for (int r = 0; r + 1 < rows; ++r) {
            out.push_back({static_cast<double>(r + 1), -0.5, -overlap[r] / length});
            out.push_back({static_cast<double>(r + 1), 0.5, overlap[r] / length});
        }
    };
    const EdgeModel first{start.top, start.pitch, start.gain, start.sigma, along.paper, along.contrast};
    const EdgeFitResult fit = FitEdges(profile.points, source, first, kPixelBox, kMinSigma);
    const EdgeModel &m = fit.model;
    // Its pitch is a row's, offset and gain in rows' terms.
    if (!Plausible(fit, start.pitch))
        return std::nullopt;
    return RowsAcross{m.offset, m.pitch, m.gain, m.sigma};
}

std::string Printf(const char *format, double value) {
    char buffer[200];
    std::snprintf(buffer, sizeof buffer, format, value);
    return buffer;
}

// Pixels a printer dot, or why the dot figures cannot be given.
void DotsOf(const Resolutions &resolutions, PrintGrowth &growth) {
    if (!resolutions.printer) {
        growth.pixelsPerDot = 1;
    } else if (!resolutions.scan) {
        growth.dotsProblem = "the scan's resolution is unknown: give it to have the figures in printer dots";
        return;
    } else {
        growth.pixelsPerDot = *resolutions.scan / *resolutions.printer;
    }
    if (!ResolvesDots(growth.pixelsPerDot))
        growth.dotsProblem = Printf("figures in printer dots need a scan of at least 2 pixels a dot, and this one "
                                    "has %.2f: give the printer's resolution",
                                    growth.pixelsPerDot);
}

} // namespace

PrintGrowth MeasurePrintGrowth(const ReflectanceImage &image, const GradeReport &report,
                               const Resolutions &resolutions) {
    PrintGrowth growth;
    const Rows rows = IdealRows(report);
    if (rows.empty()) {
        growth.problem = "the symbol did not decode";
        return growth;
    }
    const SymbolFrame &f = report.frame;
    const Geometry g{image, f, rows, f.module, static_cast<double>(RowModules(report.columns))};
    // Each axis's growth reaches into the other's profiles: across from a
    // first look along, along where that places the rows, across again
    // from what was found along.
    RowsAcross across{0, f.height / report.rows, 0, std::max(0.5, f.module / 4)};
    const EdgeModel look = FirstLook(g, across);
    across.sigma = look.sigma;
    const AcrossProfile profile = ProfileAcross(g, look, across);
    std::optional<RowsAcross> first = FitAcross(g, profile, look, across);
    std::optional<EdgeModel> along = first ? FitAlong(g, *first) : std::nullopt;
    std::optional<RowsAcross> fitted = along ? FitAcross(g, profile, *along, *first) : std::nullopt;
    if (!fitted) {
        growth.problem = "the scan does not match the decoded symbol grown and blurred";
        return growth;
    }
    across = *fitted;
    // Growth of the ink: of the spaces where the bars are light.
    const double sign = f.inverted ? -1 : 1;
    const double module = along->pitch;
    const double blurPx = along->sigma;
    growth.measured = true;
    growth.alongX = sign * along->gain / module;
    growth.acrossX = sign * across.gain / module;
    growth.blurX = blurPx / module;
    const double light = along->paper, dark = along->paper - along->contrast;
    // Reflectances as a verifier gives them, whatever noise took the fit past.
    growth.ink = std::clamp(f.inverted ? 1 - light : dark, 0.0, 1.0);
    growth.paper = std::clamp(f.inverted ? 1 - dark : light, 0.0, 1.0);
    DotsOf(resolutions, growth);
    if (growth.dotsProblem.empty()) {
        growth.alongDots = sign * along->gain / growth.pixelsPerDot;
        growth.acrossDots = sign * across.gain / growth.pixelsPerDot;
        growth.blurDots = blurPx / growth.pixelsPerDot;
    }
    return growth;
}

void AddPrintGrowth(GradeReport &report, const ReflectanceImage &image, const Resolutions &resolutions) {
    if (report.found)
        report.growth = MeasurePrintGrowth(image, report, resolutions);
}

} // namespace grading
