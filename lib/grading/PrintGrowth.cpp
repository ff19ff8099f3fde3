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
constexpr double kBinsPerPixel = 4;
// What a pixel sees along a profile: its own width, whichever way it is turned.
constexpr double kPixelBox = 1;
constexpr double kMinSigma = 0.02;
// A row whose blur reaches a band this little changes none of its pixels.
constexpr double kNegligibleShare = 1e-4;
// Pixels this far round the symbol, in X, take in its blurred edges.
constexpr double kAround = 3;
// A fit that leaves more than this share of the contrast unexplained is not
// of a grown and blurred symbol.
constexpr double kWorstResidual = 0.3;

using Rows = std::vector<std::vector<IdealBar>>;

struct Span {
    double from = 0, to = 0;
    bool Holds(double t) const { return t >= from && t < to; }
};

// Every pixel whose centre lies in the frame's box us x vs, with its (u, v)
// and its reflectance, bars dark.
template <typename Visit>
void ForEachPixel(const ReflectanceImage &image, const SymbolFrame &f, const Span &us, const Span &vs,
                  const Visit &visit) {
    double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;
    for (const double u : {us.from, us.to})
        for (const double v : {vs.from, vs.to}) {
            x0 = std::min(x0, f.X(u, v));
            x1 = std::max(x1, f.X(u, v));
            y0 = std::min(y0, f.Y(u, v));
            y1 = std::max(y1, f.Y(u, v));
        }
    const auto xFrom = static_cast<int32_t>(std::max(0.0, std::floor(x0)));
    const auto yFrom = static_cast<int32_t>(std::max(0.0, std::floor(y0)));
    const auto xTo = static_cast<int32_t>(std::min<double>(image.width, std::ceil(x1) + 1));
    const auto yTo = static_cast<int32_t>(std::min<double>(image.height, std::ceil(y1) + 1));
    const double det = f.ux * f.vy - f.vx * f.uy;
    for (int32_t y = yFrom; y < yTo; ++y)
        for (int32_t x = xFrom; x < xTo; ++x) {
            const double dx = x + 0.5 - f.originX, dy = y + 0.5 - f.originY;
            const double u = (dx * f.vy - f.vx * dy) / det, v = (f.ux * dy - f.uy * dx) / det;
            if (!us.Holds(u) || !vs.Holds(v))
                continue;
            const float r = image.At(x, y);
            visit(u, v, f.inverted ? 1.0 - r : static_cast<double>(r));
        }
}

// Pixels gathered by where they lie along a profile, a quarter pixel a bin.
class Bins {
public:
    explicit Bins(const Span &span)
        : from(span.from), sumAt(static_cast<size_t>((span.to - span.from) * kBinsPerPixel) + 1), sumR(sumAt.size()),
          count(sumAt.size()) {}
    void Add(double at, double r) {
        const auto i = static_cast<size_t>(std::max(0.0, (at - from) * kBinsPerPixel));
        if (i >= sumAt.size())
            return;
        sumAt[i] += at;
        sumR[i] += r;
        count[i] += 1;
    }
    std::vector<ProfilePoint> Points() const {
        std::vector<ProfilePoint> points;
        for (size_t i = 0; i < count.size(); ++i)
            if (count[i] > 0)
                points.push_back({sumAt[i] / count[i], sumR[i] / count[i], count[i]});
        return points;
    }

private:
    double from;
    std::vector<double> sumAt, sumR, count;
};

// The rows' place, height and growth across them, in pixels of v.
struct RowsAcross {
    double top = 0, pitch = 1, gain = 0, sigma = 1;
    double Top(int r) const { return top + r * pitch; }
};

// The grown bars of a row, merged where they meet, as edges weighted by the
// share of the row the profile sees.
void RowEdges(const std::vector<IdealBar> &bars, const EdgeModel &m, double weight, std::vector<ModelEdge> &out) {
    bool open = false;
    double beginNominal = 0, endNominal = 0;
    const auto close = [&] {
        if (open) {
            out.push_back({beginNominal, -0.5, weight});
            out.push_back({endNominal, 0.5, -weight});
        }
    };
    for (const IdealBar &b : bars) {
        if (m.pitch * (b.end - b.begin) + m.gain <= 0)
            continue;
        if (open && m.pitch * b.begin - m.gain / 2 <= m.pitch * endNominal + m.gain / 2) {
            endNominal = std::max<double>(endNominal, b.end);
            continue;
        }
        close();
        open = true;
        beginNominal = b.begin;
        endNominal = b.end;
    }
    close();
}

// Where two rows' grown bars meet across their boundary: grown across, the
// band there that the rows' sum counts twice, taken off; shrunk, the gap the
// sum opens in a bar that goes on from one row into the next, filled.  Either
// way as edges weighted so, for a gain across of either sign.
void OverlapEdges(const std::vector<IdealBar> &a, const std::vector<IdealBar> &b, const EdgeModel &m, double weight,
                  std::vector<ModelEdge> &out) {
    size_t j = 0;
    const double slack = std::fabs(m.gain) / m.pitch + 1;
    for (const IdealBar &x : a)
        for (size_t k = j; k < b.size() && b[k].begin <= x.end + slack; ++k) {
            if (b[k].end < x.begin - slack) {
                j = k + 1;
                continue;
            }
            const int from = std::max(x.begin, b[k].begin), to = std::min(x.end, b[k].end);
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

Span AlongSpan(const Geometry &g) { return {-kAround * g.module, (g.modules + kAround) * g.module}; }

// Reflectance quantiles of a profile, for a fit's first paper and ink.
EdgeModel FirstGuess(const std::vector<ProfilePoint> &points, double module) {
    std::vector<double> r;
    r.reserve(points.size());
    for (const ProfilePoint &p : points)
        r.push_back(p.reflectance);
    std::sort(r.begin(), r.end());
    EdgeModel m;
    m.pitch = module;
    m.sigma = std::max(0.5, module / 4);
    m.paper = r.empty() ? 1 : r[r.size() * 98 / 100];
    m.contrast = r.empty() ? 1 : m.paper - r[r.size() * 2 / 100];
    return m;
}

// Fits row r's middle band, its neighbours' growth into it included.
EdgeFitResult FitRow(const Geometry &g, const RowsAcross &across, int r, const EdgeModel *start) {
    const Span band = BandOf(across, r);
    Bins bins(AlongSpan(g));
    ForEachPixel(g.image, g.frame, AlongSpan(g), band,
                 [&](double u, double, double reflectance) { bins.Add(u, reflectance); });
    const std::vector<ProfilePoint> points = bins.Points();
    const BandShares shares = SharesOf(across, r, band);
    const int last = static_cast<int>(g.rows.size()) - 1;
    const auto edges = [&](const EdgeModel &m, std::vector<ModelEdge> &out) {
        for (int d = -1; d <= 1; ++d)
            if (r + d >= 0 && r + d <= last && shares.rows[d + 1] > kNegligibleShare)
                RowEdges(g.rows[r + d], m, shares.rows[d + 1], out);
        if (r > 0 && std::fabs(shares.overlaps[0]) > kNegligibleShare)
            OverlapEdges(g.rows[r - 1], g.rows[r], m, shares.overlaps[0], out);
        if (r < last && std::fabs(shares.overlaps[1]) > kNegligibleShare)
            OverlapEdges(g.rows[r], g.rows[r + 1], m, shares.overlaps[1], out);
    };
    return FitEdges(points, edges, start ? *start : FirstGuess(points, g.module), kPixelBox, kMinSigma);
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

std::vector<int> RowsToFit(int rows) {
    std::vector<int> chosen;
    const int n = std::min(rows, kRowsFitted);
    chosen.reserve(static_cast<size_t>(std::max(n, 0)));
    for (int k = 0; k < n; ++k)
        chosen.push_back(n == rows ? k : static_cast<int>((k + 0.5) * rows / n));
    return chosen;
}

// The growth along the rows: the median of the rows' fits, none where too few fit.
std::optional<EdgeModel> FitAlong(const Geometry &g, const RowsAcross &across, const std::optional<EdgeModel> &start) {
    std::vector<double> gain, sigma, paper, contrast;
    const std::vector<int> chosen = RowsToFit(static_cast<int>(g.rows.size()));
    std::vector<double> offsets, pitches;
    for (const int r : chosen) {
        const EdgeFitResult fit = FitRow(g, across, r, start ? &*start : nullptr);
        const EdgeModel &m = fit.model;
        if (!Plausible(fit, g.module))
            continue;
        gain.push_back(m.gain);
        sigma.push_back(m.sigma);
        paper.push_back(m.paper);
        contrast.push_back(m.contrast);
        offsets.push_back(m.offset);
        pitches.push_back(m.pitch);
    }
    if (2 * gain.size() < chosen.size() || gain.empty())
        return std::nullopt;
    return EdgeModel{Median(offsets), Median(pitches), Median(gain), Median(sigma), Median(paper), Median(contrast)};
}

// The growth across the rows from whole rows' mean reflectance, line by
// line: each row's bars add their grown widths, wherever blur moves them.
std::optional<RowsAcross> FitAcross(const Geometry &g, const EdgeModel &along, const RowsAcross &start) {
    const Span us = {along.offset - along.gain / 2 - 5 * along.sigma - 1,
                     along.offset + along.pitch * g.modules + along.gain / 2 + 5 * along.sigma + 1};
    const int rows = static_cast<int>(g.rows.size());
    const Span vs = {start.Top(0) - kAround * g.module, start.Top(rows) + kAround * g.module};
    Bins bins(vs);
    ForEachPixel(g.image, g.frame, us, vs, [&](double, double v, double reflectance) { bins.Add(v, reflectance); });
    const double length = us.to - us.from;
    std::vector<double> inked(rows), overlap(rows > 0 ? rows - 1 : 0);
    std::vector<ModelEdge> edges;
    for (int r = 0; r < rows; ++r) {
        edges.clear();
        RowEdges(g.rows[r], along, 1, edges);
        for (size_t k = 0; k + 1 < edges.size(); k += 2)
            inked[r] += along.pitch * (edges[k + 1].nominal - edges[k].nominal) + along.gain;
        if (r + 1 < rows) {
            edges.clear();
            OverlapEdges(g.rows[r], g.rows[r + 1], along, 1, edges);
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
    const EdgeFitResult fit = FitEdges(bins.Points(), source, first, kPixelBox, kMinSigma);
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
    RowsAcross across{0, f.height / report.rows, 0, std::max(0.5, f.module / 4)};
    std::optional<EdgeModel> along;
    // Each axis's growth reaches into the other's profiles: twice round.
    for (int round = 0; round < 2; ++round) {
        along = FitAlong(g, across, along);
        if (!along)
            break;
        if (round == 0)
            across.sigma = along->sigma;
        const std::optional<RowsAcross> fitted = FitAcross(g, *along, across);
        if (!fitted) {
            along.reset();
            break;
        }
        across = *fitted;
    }
    if (!along) {
        growth.problem = "the scan does not match the decoded symbol grown and blurred";
        return growth;
    }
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
