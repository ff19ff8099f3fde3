#include "SymbolGroups.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <optional>

namespace grading {

namespace {

// An edge is hits on at least this many lines; a symbol is found on as few.
constexpr size_t kLeastEdgeHits = 3;
// A start or stop edge this long that faces nothing is part of a symbol.
constexpr size_t kPartialEdgeHits = 8;
// How far an edge may lean from one line to the next: tan 31 degrees, well
// past any skew a symbol is read at, so that one skewed further is still
// found and said to be.
constexpr double kEdgeLean = 0.6;
// Edges nearer than this, in modules, are the same pattern's.
constexpr double kApart = 8;
// Pairs of edges compared, at most: far more than any page holds, and a
// bound on the time an image made of patterns alone can take.
constexpr size_t kMostComparisons = size_t{1} << 24;

class Sets {
public:
    explicit Sets(size_t n) : parent(n) { std::iota(parent.begin(), parent.end(), size_t{0}); }
    size_t Root(size_t i) {
        while (parent[i] != i)
            i = parent[i] = parent[parent[i]];
        return i;
    }
    void Join(size_t a, size_t b) { parent[Root(a)] = Root(b); }

private:
    std::vector<size_t> parent;
};

// The hits of one pattern edge, fitted with a line a = intercept + slope c
// in scan coordinates (a along the scan, c across it).
struct Edge {
    bool stop = false;
    std::vector<size_t> hits;
    double module = 0;
    double intercept = 0, slope = 0;
    double cLow = 0, cHigh = 0;
};

struct ScanPoint {
    double a, c;
};

ScanPoint ToScan(const PatternHit &h, const Direction &d) {
    return {h.x * d.ux + h.y * d.uy, -h.x * d.uy + h.y * d.ux};
}

// Two hits on lines gap apart are the same edge's when their modules agree
// and their places differ by no more than a lean and a module or so.
bool SameEdge(const PatternHit &h, const PatternHit &g, double gap, double apart) {
    const double most = std::max(h.module, g.module), least = std::min(h.module, g.module);
    const double module = (h.module + g.module) / 2;
    return most <= 1.5 * least && gap <= 4 * module && apart <= 1.5 * module + kEdgeLean * gap;
}

// Joins the hits of one list that are one edge's: those on neighbouring
// lines, and those further apart that the pattern's outer bar joins.
class EdgeJoiner {
public:
    EdgeJoiner(const std::vector<PatternHit> &hits, const DarkMask &mask, int direction, int polarity, bool stop)
        : hits(hits), mask(mask), columns(direction % 2 == 1), barDark(polarity == 0),
          // The quiet zone's side: before a start pattern, after a stop pattern.
          outward((direction < 2) == stop ? 1 : -1), sets(hits.size()) {
        IndexLines();
    }

    Sets &Join() {
        JoinNeighbours();
        JoinAlongBars();
        return sets;
    }

private:
    struct Line {
        int32_t at;
        size_t begin, end; // into order
        double mostModule;
    };

    int32_t LineOf(const PatternHit &h) const { return static_cast<int32_t>(columns ? h.x : h.y); }
    double Place(const PatternHit &h) const { return columns ? h.y : h.x; }
    int32_t LineCount() const { return columns ? mask.width : mask.height; }
    int32_t PlaceCount() const { return columns ? mask.height : mask.width; }
    bool Bar(int32_t line, int32_t place) const {
        const uint8_t dark = columns ? mask.Row(place)[line] : mask.Row(line)[place];
        return (dark != 0) == barDark;
    }

    // Each line's hits by place, and which of lines holds each image line.
    void IndexLines() {
        order.resize(hits.size());
        std::iota(order.begin(), order.end(), size_t{0});
        lineAt.assign(static_cast<size_t>(LineCount()), -1);
        for (size_t i = 0; i < hits.size();) {
            size_t j = i;
            double most = 0;
            for (; j < hits.size() && LineOf(hits[j]) == LineOf(hits[i]); ++j)
                most = std::max(most, hits[j].module);
            std::sort(order.begin() + static_cast<std::ptrdiff_t>(i), order.begin() + static_cast<std::ptrdiff_t>(j),
                      [&](size_t p, size_t q) { return Place(hits[p]) < Place(hits[q]); });
            lineAt[static_cast<size_t>(LineOf(hits[i]))] = static_cast<int32_t>(lines.size());
            lines.push_back({LineOf(hits[i]), i, j, most});
            i = j;
        }
    }

    // Calls f with each hit of line whose place lies within reach of place.
    template <typename F> void Near(const Line &line, double place, double reach, const F &f) const {
        const auto from = order.begin() + static_cast<std::ptrdiff_t>(line.begin);
        const auto to = order.begin() + static_cast<std::ptrdiff_t>(line.end);
        const auto below = [&](size_t q, double v) { return Place(hits[q]) < v; };
        for (auto it = std::lower_bound(from, to, place - reach, below); it != to && Place(hits[*it]) <= place + reach;
             ++it)
            f(*it);
    }

    void JoinNeighbours() {
        for (size_t k = 0; k < lines.size(); ++k)
            for (size_t back = k; back-- > 0;) {
                const double gap = lines[k].at - lines[back].at;
                if (gap > 5 * lines[k].mostModule + 1)
                    break;
                for (size_t p = lines[k].begin; p < lines[k].end; ++p) {
                    const PatternHit &h = hits[order[p]];
                    Near(lines[back], Place(h), 2 * h.module + kEdgeLean * gap, [&](size_t q) {
                        if (SameEdge(h, hits[q], gap, std::fabs(Place(hits[q]) - Place(h))))
                            sets.Join(order[p], q);
                    });
                }
            }
    }

    // Whether the boundary between quiet zone and outer bar lies at place (a
    // pixel edge) on line: bar inside it, and quiet for reach pixels outside
    // or up to the image's edge.
    bool Boundary(int32_t line, int32_t place, int32_t reach) const {
        const int32_t inside = outward < 0 ? place : place - 1;
        if (inside < 0 || inside >= PlaceCount() || !Bar(line, inside))
            return false;
        for (int32_t k = 1; k <= reach; ++k) {
            const int32_t outside = inside + outward * k;
            if (outside < 0 || outside >= PlaceCount())
                break;
            if (Bar(line, outside))
                return false;
        }
        return true;
    }

    // From each group of neighbours' last hit, the boundary followed down the
    // lines to the next hit on it: one edge whose patterns the scans could not
    // read between, where a quiet zone across it (two symbols stacked) would
    // have ended the boundary.
    void JoinAlongBars() {
        std::vector<size_t> last(hits.size(), hits.size());
        for (size_t i = 0; i < hits.size(); ++i) {
            size_t &l = last[sets.Root(i)];
            if (l == hits.size() || LineOf(hits[i]) > LineOf(hits[l]))
                l = i;
        }
        for (const size_t from : last)
            if (from < hits.size())
                Follow(from);
    }

    void Follow(size_t from) {
        const PatternHit &h = hits[from];
        const int32_t reach = std::max<int32_t>(1, static_cast<int32_t>(std::lround(h.module)));
        auto place = static_cast<int32_t>(Place(h));
        int misses = 0;
        for (int32_t line = LineOf(h) + 1; line < LineCount(); ++line) {
            if (const int32_t at = lineAt[static_cast<size_t>(line)]; at >= 0) {
                bool joined = false;
                Near(lines[static_cast<size_t>(at)], place, 1.5 * h.module + 1, [&](size_t q) {
                    if (!joined && SameEdge(h, hits[q], 1, 0)) {
                        sets.Join(from, q);
                        joined = true;
                    }
                });
                if (joined)
                    return;
            }
            // The boundary's next place: where it was, or a pixel or two aside.
            bool found = false;
            for (int32_t step = 0; step <= 2 && !found; ++step)
                for (const int32_t side : {step, -step})
                    if (!found && Boundary(line, place + side, reach)) {
                        place += side;
                        found = true;
                    }
            misses = found ? 0 : misses + 1;
            if (misses > 1)
                return;
        }
    }

    const std::vector<PatternHit> &hits;
    const DarkMask &mask;
    const bool columns, barDark;
    const int outward;
    Sets sets;
    std::vector<size_t> order;
    std::vector<Line> lines;
    std::vector<int32_t> lineAt;
};

void FitLine(Edge &e, const std::vector<PatternHit> &hits, const Direction &d) {
    double n = 0, sc = 0, sa = 0, scc = 0, sca = 0;
    e.cLow = 1e300;
    e.cHigh = -1e300;
    std::vector<double> modules;
    for (const size_t i : e.hits) {
        const ScanPoint p = ToScan(hits[i], d);
        n += 1;
        sc += p.c;
        sa += p.a;
        scc += p.c * p.c;
        sca += p.c * p.a;
        e.cLow = std::min(e.cLow, p.c);
        e.cHigh = std::max(e.cHigh, p.c);
        modules.push_back(hits[i].module);
    }
    const double det = n * scc - sc * sc;
    e.slope = std::fabs(det) < 1e-9 ? 0 : (n * sca - sc * sa) / det;
    e.intercept = (sa - e.slope * sc) / n;
    e.module = MedianOf(std::move(modules));
}

std::vector<Edge> EdgesOf(const std::vector<PatternHit> &hits, const DarkMask &mask, int direction, int polarity,
                          bool stop) {
    const Direction d = kDirections[direction];
    EdgeJoiner joiner(hits, mask, direction, polarity, stop);
    Sets &sets = joiner.Join();
    std::vector<std::vector<size_t>> members(hits.size());
    for (size_t i = 0; i < hits.size(); ++i)
        members[sets.Root(i)].push_back(i);
    std::vector<Edge> edges;
    for (std::vector<size_t> &m : members)
        if (m.size() >= kLeastEdgeHits) {
            Edge e;
            e.stop = stop;
            e.hits = std::move(m);
            FitLine(e, hits, d);
            edges.push_back(std::move(e));
        }
    return edges;
}

// Where edge e lies as seen from edge from: u square to from's line, v along
// it, in pixels.
struct Seen {
    double u, vLow, vHigh;
};

Seen SeenFrom(const Edge &from, const Edge &e) {
    const double norm = std::sqrt(1 + from.slope * from.slope);
    Seen s{0, 1e300, -1e300};
    for (const double c : {e.cLow, e.cHigh}) {
        const double a = e.intercept + e.slope * c;
        s.u += (a - from.slope * c) / norm / 2;
        const double v = (from.slope * a + c) / norm;
        s.vLow = std::min(s.vLow, v);
        s.vHigh = std::max(s.vHigh, v);
    }
    return s;
}

// Where edge k lies from e: how far ahead along the scan (behind, for a stop
// edge), and over how much of e's length beside it.
struct Beside {
    double gap, overlap;
};

Beside BesideOf(const std::vector<Edge> &edges, size_t e, const Seen &self, size_t k) {
    const Seen other = SeenFrom(edges[e], edges[k]);
    return {edges[e].stop ? self.u - other.u : other.u - self.u,
            std::min(self.vHigh, other.vHigh) - std::max(self.vLow, other.vLow)};
}

// The edge that e faces across a symbol: one of the other kind, ahead of e
// along the scan (behind it, for a stop edge) by a width that some column
// count gives; the nearest of those beside e over half its length or more,
// else the one beside it over the most.  None lies past an edge of e's own
// kind beside e over half its length: that one has the symbol's other edge.
// A short look-alike of a pattern within the symbol's rows faces e, and is
// taken into its group.
std::optional<size_t> Facing(const std::vector<Edge> &edges, size_t e, size_t &comparisons) {
    const Edge &from = edges[e];
    const Seen self = SeenFrom(from, from);
    const double module = from.module / std::sqrt(1 + from.slope * from.slope);
    const double half = (self.vHigh - self.vLow) / 2;
    double blocked = HUGE_VAL;
    for (size_t k = 0; k < edges.size(); ++k)
        if (const Beside b = BesideOf(edges, e, self, k);
            k != e && edges[k].stop == from.stop && b.gap > kApart * module && b.overlap >= half)
            blocked = std::min(blocked, b.gap);
    comparisons += 2 * edges.size();
    std::optional<size_t> facing;
    Beside best{0, 0};
    const auto better = [half](const Beside &b, const Beside &than) {
        if ((b.overlap >= half) != (than.overlap >= half))
            return b.overlap >= half;
        if (b.overlap >= half || b.overlap == than.overlap)
            return b.gap < than.gap;
        return b.overlap > than.overlap;
    };
    for (size_t k = 0; k < edges.size(); ++k) {
        const Beside b = BesideOf(edges, e, self, k);
        if (edges[k].stop == from.stop || !MayBeWidth(b.gap / module) || b.gap > blocked || b.overlap < -2 * module)
            continue;
        if (!facing || better(b, best)) {
            facing = k;
            best = b;
        }
    }
    return facing;
}

SymbolCandidate Candidate(const std::vector<Edge> &edges, const std::vector<size_t> &group, const PatternHits &hits,
                          int direction, int polarity) {
    SymbolCandidate s;
    s.direction = direction;
    s.polarity = polarity;
    for (const size_t k : group) {
        std::vector<size_t> &into = edges[k].stop ? s.stop : s.start;
        into.insert(into.end(), edges[k].hits.begin(), edges[k].hits.end());
    }
    std::sort(s.start.begin(), s.start.end());
    std::sort(s.stop.begin(), s.stop.end());
    std::vector<double> modules;
    s.x0 = s.y0 = 1e300;
    s.x1 = s.y1 = -1e300;
    const auto extend = [&s](const PatternHit &h) {
        s.x0 = std::min(s.x0, h.x);
        s.y0 = std::min(s.y0, h.y);
        s.x1 = std::max(s.x1, h.x);
        s.y1 = std::max(s.y1, h.y);
    };
    for (const size_t i : s.start) {
        modules.push_back(hits.start[i].module);
        extend(hits.start[i]);
    }
    for (const size_t i : s.stop)
        extend(hits.stop[i]);
    s.module = MedianOf(std::move(modules));
    return s;
}

// The symbols of one direction and polarity; false when there were too many
// edges to compare.
bool Survey(const PatternHits &hits, const DarkMask &mask, int direction, int polarity, SymbolSurvey &survey,
            size_t &comparisons) {
    std::vector<Edge> edges = EdgesOf(hits.start, mask, direction, polarity, false);
    std::vector<Edge> stops = EdgesOf(hits.stop, mask, direction, polarity, true);
    std::move(stops.begin(), stops.end(), std::back_inserter(edges));
    Sets faces(edges.size());
    for (size_t e = 0; e < edges.size(); ++e) {
        if (const std::optional<size_t> f = Facing(edges, e, comparisons))
            faces.Join(e, *f);
        if (comparisons > kMostComparisons)
            return false;
    }
    std::vector<std::vector<size_t>> groups(edges.size());
    for (size_t e = 0; e < edges.size(); ++e)
        groups[faces.Root(e)].push_back(e);
    for (const std::vector<size_t> &g : groups) {
        if (g.empty())
            continue;
        const bool start = std::any_of(g.begin(), g.end(), [&](size_t k) { return !edges[k].stop; });
        const bool stop = std::any_of(g.begin(), g.end(), [&](size_t k) { return edges[k].stop; });
        if (start && stop)
            survey.symbols.push_back(Candidate(edges, g, hits, direction, polarity));
        else if (std::any_of(g.begin(), g.end(), [&](size_t k) { return edges[k].hits.size() >= kPartialEdgeHits; }))
            survey.partial = true;
    }
    return true;
}

// Where a candidate's rows lie on each scan line: from its start edge's hit
// to its stop edge's, along its own scan.
class RowSpans {
public:
    RowSpans(const SymbolCandidate &s, const PatternHits &hits) : scan(kDirections[s.direction]) {
        std::vector<Span> ends;
        for (const size_t i : s.start)
            ends.push_back({Line(hits.start[i]), Along(hits.start[i]), -HUGE_VAL});
        for (const size_t i : s.stop)
            ends.push_back({Line(hits.stop[i]), HUGE_VAL, Along(hits.stop[i])});
        std::sort(ends.begin(), ends.end(), [](const Span &p, const Span &q) { return p.line < q.line; });
        // One span a line: its first start to its last stop.
        for (const Span &e : ends)
            if (!spans.empty() && spans.back().line == e.line) {
                spans.back().from = std::min(spans.back().from, e.from);
                spans.back().to = std::max(spans.back().to, e.to);
            } else {
                spans.push_back(e);
            }
    }

    // Whether h lies between the start and the stop on its line.
    bool Within(const PatternHit &h) const {
        const double line = Line(h);
        const auto it = std::lower_bound(spans.begin(), spans.end(), line,
                                         [](const Span &p, double l) { return p.line < l; });
        return it != spans.end() && it->line == line && it->from < Along(h) && Along(h) < it->to;
    }

private:
    struct Span {
        double line, from, to;
    };

    double Line(const PatternHit &h) const { return -h.x * scan.uy + h.y * scan.ux; }
    double Along(const PatternHit &h) const { return h.x * scan.ux + h.y * scan.uy; }

    Direction scan;
    std::vector<Span> spans;
};

bool BoxWithin(const SymbolCandidate &inner, const SymbolCandidate &outer) {
    return inner.x0 >= outer.x0 && inner.x1 <= outer.x1 && inner.y0 >= outer.y0 && inner.y1 <= outer.y1;
}

// Whether every hit of inner lies within outer's rows on its scan line: a
// start and a stop look-alike in the data of one symbol, not a second one.
bool InRowsOf(const SymbolCandidate &inner, const SymbolCandidate &outer, const HitTable &hits) {
    if (inner.direction % 2 != outer.direction % 2 || !BoxWithin(inner, outer))
        return false;
    const RowSpans rows(outer, hits[outer.direction][outer.polarity]);
    const PatternHits &own = hits[inner.direction][inner.polarity];
    const auto within = [&](size_t i, const std::vector<PatternHit> &list) { return rows.Within(list[i]); };
    return std::all_of(inner.start.begin(), inner.start.end(), [&](size_t i) { return within(i, own.start); }) &&
           std::all_of(inner.stop.begin(), inner.stop.end(), [&](size_t i) { return within(i, own.stop); });
}

void DropLookAlikes(std::vector<SymbolCandidate> &symbols, const HitTable &hits) {
    std::vector<bool> inside(symbols.size(), false);
    for (size_t i = 0; i < symbols.size(); ++i)
        for (size_t j = 0; j < symbols.size() && !inside[i]; ++j)
            inside[i] = i != j && InRowsOf(symbols[i], symbols[j], hits);
    size_t kept = 0;
    for (size_t i = 0; i < symbols.size(); ++i)
        if (!inside[i])
            symbols[kept++] = std::move(symbols[i]);
    symbols.resize(kept);
}

} // namespace

double MedianOf(std::vector<double> values) {
    if (values.empty())
        return 0;
    const auto middle = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
    std::nth_element(values.begin(), middle, values.end());
    return *middle;
}

SymbolSurvey SurveySymbols(const HitTable &hits, const DarkMask &mask) {
    SymbolSurvey survey;
    size_t comparisons = 0;
    for (int d = 0; d < 4; ++d)
        for (int p = 0; p < 2; ++p)
            if (!Survey(hits[d][p], mask, d, p, survey, comparisons)) {
                survey = {};
                survey.problem = "no PDF417 symbol found: the image holds more start and stop pattern look-alikes "
                                 "than a page of symbols would";
                return survey;
            }
    DropLookAlikes(survey.symbols, hits);
    std::sort(survey.symbols.begin(), survey.symbols.end(), [](const SymbolCandidate &a, const SymbolCandidate &b) {
        return a.y0 != b.y0 ? a.y0 < b.y0 : a.x0 < b.x0;
    });
    return survey;
}

} // namespace grading
