#include "SymbolLocator.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numeric>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "PatternScan.h"
#include "SymbolGroups.h"

namespace grading {

namespace {

// Measured skew may overshoot the true one by this much, in degrees.
constexpr double kSkewTolerance = 0.5;
// Symbols listed by place when more than one is found.
constexpr size_t kListed = 8;

// Hits this far off an edge's line, in modules, are not the edge's.
constexpr double kOffEdge = 1.5;
// Lines tried for an edge's first round, at most.
constexpr size_t kTrialLines = 32;

// Hits in scan coordinates: a along the scan, c across it.
struct ScanPoints {
    std::vector<double> a, c;
};

ScanPoints InScanCoordinates(const std::vector<PatternHit> &points, const Direction &scan) {
    ScanPoints p;
    p.a.reserve(points.size());
    p.c.reserve(points.size());
    for (const PatternHit &hit : points) {
        p.a.push_back(hit.x * scan.ux + hit.y * scan.uy);
        p.c.push_back(-hit.x * scan.uy + hit.y * scan.ux);
    }
    return p;
}

// Which hits lie within kOffEdge modules of the line a = intercept + slope c.
size_t Near(const ScanPoints &p, double intercept, double slope, double scanModule, std::vector<bool> &use) {
    size_t n = 0;
    for (size_t i = 0; i < p.a.size(); ++i) {
        use[i] = std::fabs(p.a[i] - (intercept + slope * p.c[i])) < kOffEdge * scanModule;
        n += use[i] ? 1 : 0;
    }
    return n;
}

// The hits near the line through two of them, half the edge apart across the
// scan, that the most hits lie near: look-alikes of the pattern inside the
// data cannot pull it as they pull a least-squares line through every hit.
// All of them when no two lie on different lines.
std::vector<bool> EdgeConsensus(const ScanPoints &p, double scanModule) {
    const size_t n = p.a.size();
    std::vector<bool> best(n, true), use(n);
    std::vector<size_t> order(n);
    std::iota(order.begin(), order.end(), size_t{0});
    std::sort(order.begin(), order.end(), [&](size_t i, size_t j) { return p.c[i] < p.c[j]; });
    const size_t half = n / 2, trials = std::min(half, kTrialLines);
    size_t most = 0;
    for (size_t t = 0; t < trials; ++t) {
        const size_t i = order[t * (n - half) / trials], j = order[t * (n - half) / trials + half];
        if (p.c[j] - p.c[i] < 1)
            continue;
        const double slope = (p.a[j] - p.a[i]) / (p.c[j] - p.c[i]);
        if (const size_t near = Near(p, p.a[i] - slope * p.c[i], slope, scanModule, use); near > most) {
            most = near;
            best = use;
        }
    }
    return best;
}

// A pattern edge: its lean, position along the scan against position
// across, by least squares over the hits near the consensus line, refitted
// without what lies kOffEdge modules or more off; and the hits it rests on.
struct EdgeLine {
    double slope = 0;
    std::vector<PatternHit> hits;
};

EdgeLine FitEdge(const std::vector<PatternHit> &points, const Direction &scan, double scanModule) {
    const ScanPoints p = InScanCoordinates(points, scan);
    std::vector<bool> use = EdgeConsensus(p, scanModule), fitted = use;
    EdgeLine line;
    for (int round = 0; round < 3; ++round) {
        double n = 0, sc = 0, sa = 0, scc = 0, sca = 0;
        for (size_t i = 0; i < p.a.size(); ++i)
            if (use[i]) {
                n += 1;
                sc += p.c[i];
                sa += p.a[i];
                scc += p.c[i] * p.c[i];
                sca += p.c[i] * p.a[i];
            }
        const double det = n * scc - sc * sc;
        if (n < 2 || std::fabs(det) < 1e-9)
            break;
        line.slope = (n * sca - sc * sa) / det;
        fitted = use;
        Near(p, (sa - line.slope * sc) / n, line.slope, scanModule, use);
    }
    for (size_t i = 0; i < points.size(); ++i)
        if (fitted[i])
            line.hits.push_back(points[i]);
    return line;
}

double MedianModule(const std::vector<PatternHit> &hits) {
    std::vector<double> modules;
    modules.reserve(hits.size());
    for (const PatternHit &hit : hits)
        modules.push_back(hit.module);
    return MedianOf(std::move(modules));
}

// The frame's axes for edges of this slope: v along the start edge, u
// square to it, pointing along the scan.
SymbolFrame Axes(double slope, const Direction &scan, double scanModule) {
    SymbolFrame f;
    const double angle = std::atan(slope);
    const double across_x = -scan.uy, across_y = scan.ux;
    const double norm = std::sqrt(1 + slope * slope);
    f.vx = (slope * scan.ux + across_x) / norm;
    f.vy = (slope * scan.uy + across_y) / norm;
    f.ux = f.vy;
    f.uy = -f.vx;
    f.module = scanModule * std::cos(angle);
    f.skewDegrees = angle * 180 / M_PI;
    return f;
}

// The frame's origin and size from where the edges' hits lie along its axes;
// false when the stop edge does not lie a symbol's width ahead.
bool Extent(SymbolFrame &f, const std::vector<PatternHit> &start, const std::vector<PatternHit> &stop) {
    std::vector<double> startU, stopU;
    startU.reserve(start.size());
    stopU.reserve(stop.size());
    double top = 1e300, bottom = -1e300;
    for (const PatternHit &hit : start) {
        startU.push_back(hit.x * f.ux + hit.y * f.uy);
        const double v = hit.x * f.vx + hit.y * f.vy;
        top = std::min(top, v);
        bottom = std::max(bottom, v);
    }
    for (const PatternHit &hit : stop) {
        stopU.push_back(hit.x * f.ux + hit.y * f.uy);
        const double v = hit.x * f.vx + hit.y * f.vy;
        top = std::min(top, v);
        bottom = std::max(bottom, v);
    }
    const double u0 = MedianOf(std::move(startU)), u1 = MedianOf(std::move(stopU));
    if (u1 - u0 < 34 * f.module)
        return false;
    top -= 0.5;
    bottom += 0.5;
    f.originX = u0 * f.ux + top * f.vx;
    f.originY = u0 * f.uy + top * f.vy;
    f.width = u1 - u0;
    f.height = bottom - top;
    return true;
}

// The frame from the start and stop edges' hits, seen along the scan of
// direction.
Located FitFrame(const std::vector<PatternHit> &start, const std::vector<PatternHit> &stop, int direction,
                 int polarity) {
    Located result;
    const Direction scan = kDirections[direction];
    const double scanModule = MedianModule(start);
    const EdgeLine startEdge = FitEdge(start, scan, scanModule), stopEdge = FitEdge(stop, scan, scanModule);
    const double nStart = static_cast<double>(startEdge.hits.size()), nStop = static_cast<double>(stopEdge.hits.size());
    const double slope = (startEdge.slope * nStart + stopEdge.slope * nStop) / (nStart + nStop);
    const double skew = std::fabs(std::atan(slope)) * 180 / M_PI;
    if (skew > kMaxSkewDegrees + kSkewTolerance) {
        char problem[120];
        std::snprintf(problem, sizeof problem, "the symbol is skewed by %.1f degrees, more than the %.0f it may be",
                      skew, kMaxSkewDegrees);
        result.problem = problem;
        return result;
    }
    result.frame = Axes(slope, scan, scanModule);
    result.frame.inverted = polarity == 1;
    result.frame.quarterTurns = direction;
    if (!Extent(result.frame, startEdge.hits, stopEdge.hits)) {
        result.problem = "no PDF417 symbol found: the stop pattern does not follow the start pattern";
        return result;
    }
    result.found = true;
    return result;
}

std::vector<PatternHit> Pick(const std::vector<PatternHit> &hits, const std::vector<size_t> &which) {
    std::vector<PatternHit> picked;
    picked.reserve(which.size());
    for (const size_t i : which)
        picked.push_back(hits[i]);
    return picked;
}

// The candidate's box with room for its quiet zones as the grade measures
// them and for the aperture, within the image.
PixelBox Surroundings(const SymbolCandidate &s, int32_t width, int32_t height) {
    const double margin = 12 * s.module + 4;
    return {static_cast<int32_t>(std::max(0.0, std::floor(s.x0 - margin))),
            static_cast<int32_t>(std::max(0.0, std::floor(s.y0 - margin))),
            static_cast<int32_t>(std::min<double>(width, std::ceil(s.x1 + margin))),
            static_cast<int32_t>(std::min<double>(height, std::ceil(s.y1 + margin)))};
}

bool Inside(const PatternHit &h, const PixelBox &box) {
    return h.x >= box.x0 && h.x <= box.x1 && h.y >= box.y0 && h.y <= box.y1;
}

// Whether hits of the symbol's own direction and polarity lie outside its
// surroundings: marks that would pull its frame out of place.
bool StraysAround(const SymbolCandidate &s, const HitTable &hits, const PixelBox &around) {
    const PatternHits &own = hits[s.direction][s.polarity];
    const auto outside = [&](const PatternHit &h) { return !Inside(h, around); };
    return std::any_of(own.start.begin(), own.start.end(), outside) ||
           std::any_of(own.stop.begin(), own.stop.end(), outside);
}

std::string Many(const SymbolSurvey &survey) {
    std::string text = "more than one PDF417 symbol in the image: " + std::to_string(survey.symbols.size()) +
                       " found, at";
    for (size_t i = 0; i < survey.symbols.size() && i < kListed; ++i) {
        const SymbolCandidate &s = survey.symbols[i];
        char place[96];
        std::snprintf(place, sizeof place, "%s (%.0f, %.0f)-(%.0f, %.0f)", i == 0 ? "" : ",", std::floor(s.x0),
                      std::floor(s.y0), std::ceil(s.x1), std::ceil(s.y1));
        text += place;
    }
    if (survey.symbols.size() > kListed)
        text += " and " + std::to_string(survey.symbols.size() - kListed) + " more";
    return text + "; crop it to the one to grade";
}

bool Whole(const PixelBox &box, const ReflectanceImage &image) {
    return box.x0 == 0 && box.y0 == 0 && box.x1 == image.width && box.y1 == image.height;
}

// The one symbol of the survey placed in the image: in its surroundings when
// they are less than the image.
Located Place(const SymbolCandidate &s, const HitTable &hits, const ReflectanceImage &image) {
    const PatternHits &own = hits[s.direction][s.polarity];
    Located located = FitFrame(Pick(own.start, s.start), Pick(own.stop, s.stop), s.direction, s.polarity);
    const PixelBox around = Surroundings(s, image.width, image.height);
    if (located.found && !Whole(around, image))
        located.region = around;
    return located;
}

// The patterns one mask shows, sorted into symbols.
struct Scan {
    HitTable hits;
    SymbolSurvey survey;
};

Scan ScanMask(const DarkMask &mask) {
    HitTable hits = ScanForPatterns(mask);
    SymbolSurvey survey = SurveySymbols(hits, mask);
    return {std::move(hits), std::move(survey)};
}

Located Refused(std::string problem) {
    Located located;
    located.problem = std::move(problem);
    return located;
}

// The symbol at the image's one threshold: framed by every hit of its
// direction and polarity, unless some lie beyond its surroundings.
Located AtOneThreshold(const Scan &scan, const ReflectanceImage &image) {
    if (scan.survey.symbols.size() > 1)
        return Refused(Many(scan.survey));
    const SymbolCandidate &s = scan.survey.symbols.front();
    if (StraysAround(s, scan.hits, Surroundings(s, image.width, image.height)))
        return Place(s, scan.hits, image);
    const PatternHits &own = scan.hits[s.direction][s.polarity];
    return FitFrame(own.start, own.stop, s.direction, s.polarity);
}

// The symbol at each part's own threshold: framed by its own hits alone.
Located AtLocalThresholds(const Scan &scan, const ReflectanceImage &image) {
    if (scan.survey.symbols.size() > 1)
        return Refused(Many(scan.survey));
    return Place(scan.survey.symbols.front(), scan.hits, image);
}

// Where the image holds more than one symbol's surroundings, what the rest
// holds at thresholds of its own: a label fainter or more blurred than the
// one the image's threshold found.
std::optional<std::string> MoreAtLocalThresholds(const SymbolSurvey &survey, const ReflectanceImage &image) {
    if (survey.symbols.size() != 1 || Whole(Surroundings(survey.symbols.front(), image.width, image.height), image))
        return std::nullopt;
    const Scan local = ScanMask(BinariseLocally(image));
    if (local.survey.symbols.size() > 1)
        return Many(local.survey);
    return std::nullopt;
}

// Why neither threshold found a symbol.
std::string NotFound(const std::optional<Scan> &global, const Scan &local, bool anyContrast) {
    if ((global && global->survey.partial) || local.survey.partial)
        return "only part of a PDF417 symbol: a start or stop pattern without the other "
               "(is the symbol cut off at the border?)";
    for (const SymbolSurvey *s : {global ? &global->survey : nullptr, &local.survey})
        if (s != nullptr && !s->problem.empty())
            return s->problem;
    return anyContrast ? "no PDF417 symbol found" : "no PDF417 symbol found: the image has no contrast";
}

} // namespace

Located LocateSymbol(const ReflectanceImage &image) {
    if (image.width < 8 || image.height < 1)
        return Refused("the image is too small to hold a PDF417 symbol");
    const Extremes extremes = ReflectanceExtremes(image);
    // One threshold halfway between the darkest and lightest few percent
    // first: what an image of a symbol and its quiet zones needs.
    std::optional<Scan> global;
    if (extremes.HasContrast()) {
        global = ScanMask(Binarise(image, (extremes.dark + extremes.light) / 2));
        if (!global->survey.symbols.empty()) {
            if (const std::optional<std::string> more = MoreAtLocalThresholds(global->survey, image))
                return Refused(*more);
            Located located = AtOneThreshold(*global, image);
            located.extremes = extremes;
            return located;
        }
    }
    // Then each part of the image at a threshold of its own: a label on a page.
    const DarkMask mask = BinariseLocally(image);
    const Scan local = ScanMask(mask);
    if (!local.survey.symbols.empty()) {
        Located located = AtLocalThresholds(local, image);
        located.extremes = extremes;
        return located;
    }
    const bool anyContrast = extremes.HasContrast() ||
                             std::find(mask.dark.begin(), mask.dark.end(), 1) != mask.dark.end();
    return Refused(NotFound(global, local, anyContrast));
}

} // namespace grading
