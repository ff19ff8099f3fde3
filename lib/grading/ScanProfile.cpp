#include "ScanProfile.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>

#include "Grades.h"
#include "RowSums.h"
#include "SymbolCharacters.h"

namespace grading {

namespace {

// Whether a is darker than b, for a bar (the mirror for a space).
template <bool Bar> bool Beyond(float a, float b) { return Bar ? a < b : a > b; }

// The element of samples from begin on that lie on the side of their
// threshold that sample begin does: where it ends, its reflectance (a bar's
// lowest, a space's highest) and its non-uniformity (a bar's highest inner
// peak above its lowest, a space's mirror).  A peak's height is a rounded
// difference that grows with the peak, so the highest peak gives the largest.
// For reading alone, only where it ends.
template <bool Bar, Analysis What, typename Threshold>
size_t Extend(const std::vector<float> &p, size_t begin, const Threshold &threshold, ProfileElement &e) {
    const size_t n = p.size();
    if (What == Analysis::Read) {
        size_t i = begin + 1;
        while (i < n && (p[i] < threshold(i)) == Bar)
            ++i;
        return i;
    }
    float extreme = p[begin], peak = 0;
    bool peaked = false;
    size_t i = begin + 1;
    for (; i < n && (p[i] < threshold(i)) == Bar; ++i) {
        if (Beyond<Bar>(p[i], extreme))
            extreme = p[i];
        // Sample i - 1, now known to lie inside with both its neighbours.
        const size_t k = i - 1;
        if (k > begin && !Beyond<Bar>(p[k], p[k - 1]) && Beyond<!Bar>(p[k], p[k + 1]) &&
            (!peaked || Beyond<!Bar>(p[k], peak))) {
            peak = p[k];
            peaked = true;
        }
    }
    e.reflectance = extreme;
    e.ern = peaked ? (Bar ? peak - extreme : extreme - peak) : 0.0f;
    return i;
}

// threshold(i) is sample i's threshold.
template <Analysis What, typename Threshold>
void Elements(const std::vector<float> &p, double u0, double step, const Threshold &threshold,
              std::vector<ProfileElement> &elements) {
    elements.clear();
    const size_t n = p.size();
    auto edgeAt = [&](size_t i) { // between samples i-1 and i
        const double a = p[i - 1] - threshold(i - 1), b = p[i] - threshold(i);
        const double t = a == b ? 0.5 : a / (a - b);
        return u0 + (static_cast<double>(i - 1) + t) * step;
    };
    double beginU = u0;
    for (size_t begin = 0; begin < n;) {
        ProfileElement e;
        e.bar = p[begin] < threshold(begin);
        const size_t end = e.bar ? Extend<true, What>(p, begin, threshold, e)
                                 : Extend<false, What>(p, begin, threshold, e);
        e.begin = beginU;
        e.end = end < n ? edgeAt(end) : u0 + static_cast<double>(n - 1) * step;
        elements.push_back(e);
        beginU = e.end;
        begin = end;
    }
}

// std::round without a call into the library: halves away from zero.  The
// integer part is exact and so is what remains of the value, below 2^52.
double Rounded(double x) {
    if (!(std::fabs(x) < 4503599627370496.0))
        return std::round(x);
    const double whole = static_cast<double>(static_cast<int64_t>(x)), rest = x - whole;
    const double r = whole + static_cast<double>(rest >= 0.5) - static_cast<double>(rest <= -0.5);
    return std::copysign(r, x);
}

// A character from element first on, against its own width in modules; its
// reference edge widths are ref when known (start and stop), else looked up.
CharacterScan ReadCharacter(const std::vector<ProfileElement> &el, size_t first, size_t count, int modules,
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
        const double n = reference ? reference[i] : std::max(2.0, Rounded(e));
        rounded[i] = static_cast<uint8_t>(std::min(15.0, n));
        margin = std::min(margin, 1 - 2 * std::fabs(e - n));
    }
    float ecmin = 1, ern = 0;
    for (size_t i = 0; i < count; ++i) {
        const ProfileElement &e = el[first + i];
        ern = std::max(ern, e.ern);
        if (first + i > 0)
            ecmin = std::min(ecmin, std::fabs(e.reflectance - el[first + i - 1].reflectance));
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
void LocalThreshold(const std::vector<float> &p, float global, float sc, std::vector<float> &t) {
    const size_t n = p.size(), reach = 5;
    t.assign(n, global);
    for (size_t i = 0; i < n; ++i) {
        const size_t a = i < reach ? 0 : i - reach, b = std::min(n, i + reach + 1);
        const auto [low, high] = std::minmax_element(p.begin() + static_cast<std::ptrdiff_t>(a),
                                                     p.begin() + static_cast<std::ptrdiff_t>(b));
        if (*high - *low >= sc / 4)
            t[i] = (*low + *high) / 2;
    }
}

} // namespace

namespace {

// The profile's elements at the global threshold or at local ones.
template <Analysis What>
void ElementsOf(const std::vector<float> &profile, double u0, double step, const ProfileScan &s, Edges edges,
                std::vector<float> &local, std::vector<ProfileElement> &elements) {
    const float global = static_cast<float>(s.threshold);
    if (edges == Edges::Local) {
        LocalThreshold(profile, global, static_cast<float>(s.sc), local);
        return Elements<What>(
            profile, u0, step, [&](size_t i) { return local[i]; }, elements);
    }
    Elements<What>(
        profile, u0, step, [global](size_t) { return global; }, elements);
}

// The first and the last bar, as element indices; last <= first + 17 when
// too few bars lie between them to be a symbol row.
std::pair<size_t, size_t> OuterBars(const std::vector<ProfileElement> &el) {
    size_t firstBar = 0, lastBar = el.size();
    while (firstBar < el.size() && !el[firstBar].bar)
        ++firstBar;
    while (lastBar > firstBar && !el[lastBar - 1].bar)
        --lastBar;
    return {firstBar, lastBar};
}

// Edge contrast, modulation and defects over the whole profile, quiet zones
// included; returns the largest element non-uniformity.
float ProfileWide(const std::vector<ProfileElement> &el, ProfileScan &s) {
    float ecmin = 1, ern = 0;
    for (size_t i = 0; i < el.size(); ++i) {
        ern = std::max(ern, el[i].ern);
        if (i > 0)
            ecmin = std::min(ecmin, std::fabs(el[i].reflectance - el[i - 1].reflectance));
    }
    s.ecmin = ecmin;
    s.mod = ecmin / s.sc;
    s.defects = ern / s.sc;
    return ern;
}

// The start, each character from the bar nearest where it should begin, and
// the stop; whether all of them decoded, with the lowest decodability.
bool ReadRow(const std::vector<ProfileElement> &el, size_t firstBar, size_t lastBar, int columns, int cluster,
             std::vector<size_t> &bars, ProfileScan &s) {
    const double module = (s.lastBar - s.firstBar) / (17 * columns + 69);
    bars.clear();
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
void GradeStartAndStop(const std::vector<ProfileElement> &el, size_t firstBar, size_t lastBar, ProfileScan &s) {
    auto quietZone = [&](size_t i) { return i < el.size() && !el[i].bar ? el[i].ern : 0.0f; };
    const double startDefects = std::max<double>(s.start.defects, firstBar > 0 ? quietZone(firstBar - 1) : 0);
    const double stopDefects = std::max<double>(s.stop.defects, quietZone(lastBar + 1));
    s.startGrade = ScanParameterGrade(s, s.start.ecmin, startDefects, s.start.decodability, s.start.codeword == 0);
    s.stopGrade = ScanParameterGrade(s, s.stop.ecmin, stopDefects, s.stop.decodability, s.stop.codeword == 0);
}

// A scan's parts back to what a profile that shows no row has, its
// characters' room kept.
void Reset(ProfileScan &s, int columns) {
    std::vector<CharacterScan> characters = std::move(s.characters);
    s = ProfileScan{};
    characters.assign(static_cast<size_t>(columns) + 2, CharacterScan{});
    s.characters = std::move(characters);
}

} // namespace

void ProfileAnalyser::Analyse(const std::vector<float> &profile, double u0, double step, int columns, int cluster,
                              Edges edges, ProfileScan &s, Analysis what) {
    Reset(s, columns);
    if (profile.size() < 4)
        return;
    const ValueRange range = RangeOfValues(profile.data(), profile.size());
    s.rmin = range.low;
    s.rmax = range.high;
    s.sc = s.rmax - s.rmin;
    s.threshold = s.rmin + s.sc / 2;
    if (s.sc < 0.05)
        return;
    if (what == Analysis::Read)
        ElementsOf<Analysis::Read>(profile, u0, step, s, edges, local, elements);
    else
        ElementsOf<Analysis::Grade>(profile, u0, step, s, edges, local, elements);
    const std::vector<ProfileElement> &el = elements;
    auto [firstBar, lastBar] = OuterBars(el);
    if (lastBar <= firstBar + 17)
        return;
    --lastBar;
    s.firstBar = el[firstBar].begin;
    s.lastBar = el[lastBar].end;
    s.edgesOk = lastBar - firstBar + 1 == 8 * static_cast<size_t>(columns) + 33;
    if (what == Analysis::Read) {
        ReadRow(el, firstBar, lastBar, columns, cluster, bars, s);
        return;
    }
    const float ern = ProfileWide(el, s);
    const bool decoded = ReadRow(el, firstBar, lastBar, columns, cluster, bars, s);
    s.grade = ScanParameterGrade(s, s.ecmin, ern, s.decodability, decoded);
    GradeStartAndStop(el, firstBar, lastBar, s);
}

ProfileScan AnalyseProfile(const std::vector<float> &profile, double u0, double step, int columns, int cluster,
                           Edges edges) {
    ProfileAnalyser analyser;
    ProfileScan s;
    analyser.Analyse(profile, u0, step, columns, cluster, edges, s);
    return s;
}

RowProfiles::RowProfiles(const ApertureSampler &sampler, const SymbolFrame &frame, int columns, Edges edges,
                         Analysis what)
    : sampler(sampler), u0(-2 * frame.module), step(frame.module / 4),
      count(static_cast<int>((frame.width + 4 * frame.module) / step) + 1), columns(columns), edges(edges), what(what),
      grid(sampler.Grid(u0, step, count)) {}

const ProfileScan &RowProfiles::At(double v, int cluster) {
    if (!grid.sameColumns) {
        sampler.Line(grid, v, line);
        return Analysed(cluster);
    }
    // A line made from the rows the analysed one was made from, or rows
    // alike, is its samples again: not sampled at all.
    const LineSource source = sampler.Source(grid, v);
    if (cluster == analysedCluster && sampler.SameSamples(grid, source, analysedSource))
        return scan;
    sampler.Line(grid, source, line);
    analysedSource = source;
    return Analysed(cluster);
}

const ProfileScan &RowProfiles::Analysed(int cluster) {
    // Bytes, not values: a repeat must be the very same input.
    const bool repeat = cluster == analysedCluster && line.size() == analysed.size() &&
                        std::memcmp(line.data(), analysed.data(), line.size() * sizeof(float)) == 0;
    if (!repeat) {
        analyser.Analyse(line, u0, step, columns, cluster, edges, scan, what);
        analysed.swap(line);
        analysedCluster = cluster;
    }
    return scan;
}

} // namespace grading
