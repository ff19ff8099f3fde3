#include "SymbolLocator.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "SymbolCharacters.h"

namespace grading {

namespace {

// A pattern edge seen on one scan line, in image coordinates.
struct Hit {
    double x, y;
    double module; // along the scan line
};

struct Direction {
    double ux, uy; // the scan's direction
};
constexpr std::array<Direction, 4> kDirections = {{{1, 0}, {0, 1}, {-1, 0}, {0, -1}}};

struct Hits {
    std::vector<Hit> start, stop;
};

template <size_t N> bool Matches(const int32_t *runs, const std::array<uint8_t, N> &pattern, double &module) {
    int32_t total = 0;
    for (size_t i = 0; i < N; ++i)
        total += runs[i];
    int modules = 0;
    for (const uint8_t w : pattern)
        modules += w;
    const double scale = static_cast<double>(modules) / total;
    // Edge-to-similar-edge widths: what spreading ink leaves as it was.
    for (size_t i = 0; i + 2 < N; ++i) {
        const double e = (runs[i] + runs[i + 1]) * scale;
        if (std::fabs(e - (pattern[i] + pattern[i + 1])) > 0.6)
            return false;
    }
    // The module from the first bar's leading edge to the last bar's, which
    // gain leaves alone.
    const size_t lastBar = N % 2 == 1 ? N - 1 : N - 2;
    int32_t span = 0;
    int spanModules = 0;
    for (size_t i = 0; i < lastBar; ++i) {
        span += runs[i];
        spanModules += pattern[i];
    }
    module = static_cast<double>(span) / spanModules;
    return total >= modules; // at least a pixel a module
}

// One scan line's runs, first run dark or light as firstDark says.  Both
// scan directions and both polarities are looked for; hits go to the
// direction's list, with the edge's position along the line (counted from
// the line's first pixel) turned into image coordinates by place.
template <typename Place>
void FindPatterns(const std::vector<int32_t> &runs, bool firstDark, std::array<std::array<Hits, 2>, 4> &hits,
                  int forward, int backward, const Place &place) {
    const size_t n = runs.size();
    std::vector<int32_t> starts(n + 1, 0);
    for (size_t i = 0; i < n; ++i)
        starts[i + 1] = starts[i] + runs[i];
    std::vector<int32_t> reversed(runs.rbegin(), runs.rend());
    for (int pass = 0; pass < 2; ++pass) {
        const std::vector<int32_t> &r = pass == 0 ? runs : reversed;
        const int direction = pass == 0 ? forward : backward;
        // Run i of the reversed list is run n-1-i.
        for (size_t i = 0; i + 8 <= n; ++i) {
            const size_t original = pass == 0 ? i : n - 1 - i;
            const bool dark = (original % 2 == 0) == firstDark;
            const int polarity = dark ? 0 : 1;
            double module = 0;
            const bool quietBefore = i == 0 || r[i - 1] >= 1.2 * (r[i] / 8.0);
            if (quietBefore && Matches(&r[i], kStartWidths, module)) {
                const int32_t along = pass == 0 ? starts[i] : starts[original + 1];
                hits[direction][polarity].start.push_back(place(direction, along, module));
            }
            if (i + 9 <= n && Matches(&r[i], kStopWidths, module) && (i + 9 == n || r[i + 9] >= 1.2 * module)) {
                const size_t lastOriginal = pass == 0 ? i + 8 : n - 1 - (i + 8);
                const int32_t along = pass == 0 ? starts[i + 9] : starts[lastOriginal];
                hits[direction][polarity].stop.push_back(place(direction, along, module));
            }
        }
    }
}

double Median(std::vector<double> v) {
    if (v.empty())
        return 0;
    std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
    return v[v.size() / 2];
}

// Groups of start hits that lie apart: more than one is more than one symbol.
int CountGroups(const std::vector<Hit> &hits, double ux, double uy, double module) {
    std::vector<std::pair<double, double>> p; // (along, across)
    p.reserve(hits.size());
    for (const Hit &h : hits)
        p.push_back({h.x * ux + h.y * uy, -h.x * uy + h.y * ux});
    std::sort(p.begin(), p.end());
    // Apart along the rows: a gap of more than a start pattern's width.
    std::vector<std::vector<double>> columns(1);
    for (size_t i = 0; i < p.size(); ++i) {
        if (i > 0 && p[i].first - p[i - 1].first > 17 * module)
            columns.emplace_back();
        columns.back().push_back(p[i].second);
    }
    int groups = 0;
    const size_t least = std::max<size_t>(3, hits.size() / 5);
    for (std::vector<double> &c : columns) {
        std::sort(c.begin(), c.end());
        size_t run = 1;
        for (size_t i = 1; i <= c.size(); ++i) {
            if (i == c.size() || c[i] - c[i - 1] > 4 * module) {
                if (run >= least)
                    ++groups;
                run = 1;
            } else {
                ++run;
            }
        }
    }
    return groups;
}

// Start and stop patterns on this many scan lines make a symbol found.
constexpr size_t kEnoughHits = 8;

} // namespace

Located LocateSymbol(const ReflectanceImage &image) {
    Located result;
    const int32_t w = image.width, h = image.height;
    if (w < 8 || h < 1) {
        result.problem = "the image is too small to hold a PDF417 symbol";
        return result;
    }
    // Binarise halfway between the darkest and lightest few percent.
    std::vector<float> sample;
    const size_t step = std::max<size_t>(1, image.r.size() / 65536);
    for (size_t i = 0; i < image.r.size(); i += step)
        sample.push_back(image.r[i]);
    const auto lowAt = sample.begin() + static_cast<std::ptrdiff_t>(sample.size() / 100);
    const auto highAt = sample.end() - 1 - static_cast<std::ptrdiff_t>(sample.size() / 100);
    std::nth_element(sample.begin(), lowAt, sample.end());
    const float low = *lowAt;
    std::nth_element(sample.begin(), highAt, sample.end());
    const float high = *highAt;
    if (high - low < 0.1f) {
        result.problem = "no PDF417 symbol found: the image has no contrast";
        return result;
    }
    const float threshold = (low + high) / 2;

    std::array<std::array<Hits, 2>, 4> hits;
    std::vector<int32_t> runs;
    auto lineRuns = [&](int32_t count, auto value) {
        runs.clear();
        const bool firstDark = value(0) < threshold;
        bool dark = firstDark;
        int32_t run = 0;
        for (int32_t i = 0; i < count; ++i) {
            const bool d = value(i) < threshold;
            if (d != dark) {
                runs.push_back(run);
                run = 0;
                dark = d;
            }
            ++run;
        }
        runs.push_back(run);
        return firstDark;
    };
    for (int32_t y = 0; y < h; ++y) {
        const bool firstDark = lineRuns(w, [&](int32_t x) { return image.At(x, y); });
        FindPatterns(runs, firstDark, hits, 0, 2, [&](int, int32_t along, double module) {
            return Hit{static_cast<double>(along), y + 0.5, module};
        });
    }
    // A symbol across the rows leaves the columns nothing to find: they are
    // scanned only when the rows found no symbol of their own.
    size_t alongRows = 0;
    for (const int d : {0, 2})
        for (int p = 0; p < 2; ++p)
            alongRows = std::max(alongRows, std::min(hits[d][p].start.size(), hits[d][p].stop.size()));
    for (int32_t x = 0; x < w && alongRows < kEnoughHits; ++x) {
        const bool firstDark = lineRuns(h, [&](int32_t y) { return image.At(x, y); });
        FindPatterns(runs, firstDark, hits, 1, 3, [&](int, int32_t along, double module) {
            return Hit{x + 0.5, static_cast<double>(along), module};
        });
    }

    int bestDirection = -1, bestPolarity = 0;
    size_t bestScore = 0, bestAny = 0;
    for (int d = 0; d < 4; ++d)
        for (int p = 0; p < 2; ++p) {
            const Hits &hh = hits[d][p];
            const size_t score = std::min(hh.start.size(), hh.stop.size());
            bestAny = std::max({bestAny, hh.start.size(), hh.stop.size()});
            if (score > bestScore) {
                bestScore = score;
                bestDirection = d;
                bestPolarity = p;
            }
        }
    if (bestScore < 3) {
        result.problem = bestAny >= 3 ? "only part of a PDF417 symbol: a start or stop pattern without the other "
                                        "(is the symbol cut off at the border?)"
                                      : "no PDF417 symbol found";
        return result;
    }
    const Hits &chosen = hits[bestDirection][bestPolarity];
    const Direction scan = kDirections[bestDirection];
    std::vector<double> modules;
    for (const Hit &hit : chosen.start)
        modules.push_back(hit.module);
    const double scanModule = Median(modules);
    // Both patterns apart: a blot across one of them does not make two symbols.
    if (CountGroups(chosen.start, scan.ux, scan.uy, scanModule) > 1 &&
        CountGroups(chosen.stop, scan.ux, scan.uy, scanModule) > 1) {
        result.problem = "more than one PDF417 symbol in the image: crop it to the one to grade";
        return result;
    }

    // The start edge as a line: position along the scan against position across.
    auto fit = [&](const std::vector<Hit> &points, double &slope) {
        std::vector<double> a, c;
        for (const Hit &hit : points) {
            a.push_back(hit.x * scan.ux + hit.y * scan.uy);
            c.push_back(-hit.x * scan.uy + hit.y * scan.ux);
        }
        // Least squares, refitted without what lies a module or more off.
        std::vector<bool> use(a.size(), true);
        double intercept = Median(a);
        slope = 0;
        for (int round = 0; round < 3; ++round) {
            double n = 0, sc = 0, sa = 0, scc = 0, sca = 0;
            for (size_t i = 0; i < a.size(); ++i)
                if (use[i]) {
                    n += 1;
                    sc += c[i];
                    sa += a[i];
                    scc += c[i] * c[i];
                    sca += c[i] * a[i];
                }
            const double det = n * scc - sc * sc;
            if (n < 2 || std::fabs(det) < 1e-9)
                break;
            slope = (n * sca - sc * sa) / det;
            intercept = (sa - slope * sc) / n;
            for (size_t i = 0; i < a.size(); ++i)
                use[i] = std::fabs(a[i] - (intercept + slope * c[i])) < 1.5 * scanModule;
        }
    };
    double startSlope = 0, stopSlope = 0;
    fit(chosen.start, startSlope);
    fit(chosen.stop, stopSlope);
    const double nStart = static_cast<double>(chosen.start.size()), nStop = static_cast<double>(chosen.stop.size());
    const double slope = (startSlope * nStart + stopSlope * nStop) / (nStart + nStop);
    const double angle = std::atan(slope);
    if (std::fabs(angle) > 10 * M_PI / 180) {
        result.problem = "the symbol is skewed by more than 10 degrees";
        return result;
    }
    SymbolFrame &f = result.frame;
    // v along the start edge; u square to it, pointing along the scan.
    const double across_x = -scan.uy, across_y = scan.ux;
    const double norm = std::sqrt(1 + slope * slope);
    f.vx = (slope * scan.ux + across_x) / norm;
    f.vy = (slope * scan.uy + across_y) / norm;
    f.ux = f.vy;
    f.uy = -f.vx;
    f.module = scanModule * std::cos(angle);
    f.inverted = bestPolarity == 1;
    f.quarterTurns = bestDirection;
    f.skewDegrees = angle * 180 / M_PI;
    std::vector<double> startU, stopU;
    double top = 1e300, bottom = -1e300;
    for (const Hit &hit : chosen.start) {
        startU.push_back(hit.x * f.ux + hit.y * f.uy);
        const double v = hit.x * f.vx + hit.y * f.vy;
        top = std::min(top, v);
        bottom = std::max(bottom, v);
    }
    for (const Hit &hit : chosen.stop) {
        stopU.push_back(hit.x * f.ux + hit.y * f.uy);
        const double v = hit.x * f.vx + hit.y * f.vy;
        top = std::min(top, v);
        bottom = std::max(bottom, v);
    }
    const double u0 = Median(startU), u1 = Median(stopU);
    if (u1 - u0 < 34 * f.module) {
        result.problem = "no PDF417 symbol found: the stop pattern does not follow the start pattern";
        return result;
    }
    top -= 0.5;
    bottom += 0.5;
    f.originX = u0 * f.ux + top * f.vx;
    f.originY = u0 * f.uy + top * f.vy;
    f.width = u1 - u0;
    f.height = bottom - top;
    result.found = true;
    return result;
}

} // namespace grading
