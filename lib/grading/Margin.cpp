#include "Margin.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <mutex>
#include <tuple>

#include "PrintRule.h"
#include "ThreadPool.h"

#include "Grades.h"
#include "SymbolGrader.h"

namespace grading {

namespace {

constexpr int kSteps = 10; // each side of zero, 0.05 X apart
// The pixels of the prints graded at once, at most (one print at least).
constexpr double kPixelsInFlight = 64e6;
constexpr double kStep = 0.05;

// The longest run of points at or above the grade.
std::optional<GainRange> Range(const std::vector<MarginPoint> &p, double grade) {
    std::optional<GainRange> best;
    size_t bestLength = 0;
    for (size_t i = 0; i < p.size();) {
        if (p[i].grade < grade) {
            ++i;
            continue;
        }
        size_t j = i;
        while (j < p.size() && p[j].grade >= grade)
            ++j;
        if (j - i > bestLength) {
            bestLength = j - i;
            best = GainRange{p[i].gain, p[j - 1].gain};
        }
        i = j;
    }
    return best;
}

static_assert(kMarginSteps == 2 * kSteps + 1);
using AxisGrades = MarginAxisGrades;

// The ranges, the best gain and the shave from an axis's grades, a step not
// graded counted as failing every grade; the points are the steps graded.
MarginAxis Summarise(const AxisGrades &grades, double module) {
    std::vector<MarginPoint> every;
    MarginAxis axis;
    for (int k = -kSteps; k <= kSteps; ++k) {
        const int at = k + kSteps;
        const std::optional<double> &g = grades[static_cast<size_t>(at)];
        every.push_back({k * kStep, g.value_or(-1)});
        if (g)
            axis.points.push_back({k * kStep, *g});
    }
    axis.keepsC = Range(every, 1.5);
    axis.keepsB = Range(every, 2.5);
    double top = -1;
    for (const MarginPoint &p : every)
        top = std::max(top, p.grade);
    if (const std::optional<GainRange> plateau = Range(every, top))
        axis.best = (plateau->low + plateau->high) / 2;
    if (axis.keepsC)
        axis.centringShave = static_cast<int>(std::lround(-(axis.keepsC->low + axis.keepsC->high) / 2 * module / 2));
    return axis;
}

// Whether the longest run of steps graded at least grade (the first of the
// longest) is the same whatever the steps not graded grade: it ends at steps
// graded below it or at the sweep's ends, and no run those steps could make
// with others, all of them graded at least grade, is longer or as long and
// before it.
bool RunDecided(const AxisGrades &grades, double grade) {
    const auto passes = [&](size_t i, bool unknownPasses) { return grades[i] ? *grades[i] >= grade : unknownPasses; };
    size_t bestFrom = 0, bestLength = 0;
    for (size_t i = 0; i < grades.size();) {
        size_t j = i;
        while (j < grades.size() && passes(j, false))
            ++j;
        if (j - i > bestLength) {
            bestFrom = i;
            bestLength = j - i;
        }
        i = j + 1;
    }
    const bool unknown = std::any_of(grades.begin(), grades.end(), [](const auto &g) { return !g; });
    if (bestLength == 0)
        return !unknown;
    const size_t bestEnd = bestFrom + bestLength;
    if ((bestFrom > 0 && !grades[bestFrom - 1]) || (bestEnd < grades.size() && !grades[bestEnd]))
        return false;
    for (size_t i = 0; i < grades.size();) {
        size_t j = i;
        while (j < grades.size() && passes(j, true))
            ++j;
        const bool other = j > i && i != bestFrom;
        if (other && (j - i > bestLength || (j - i == bestLength && i < bestFrom)))
            return false;
        i = j + 1;
    }
    return true;
}

// Whether what the report says of the axis is the same whatever the steps
// not graded grade: the ranges of C and B, and the best gain, whose plateau
// is of the highest grade there is (A, 4, once a step has it).
bool AxisDecided(const AxisGrades &grades) {
    double top = -1;
    bool unknown = false;
    for (const std::optional<double> &g : grades) {
        top = std::max(top, g.value_or(-1));
        unknown = unknown || !g;
    }
    if (unknown && top < 4)
        return false;
    return RunDecided(grades, 1.5) && RunDecided(grades, 2.5) && RunDecided(grades, top);
}

// One print of the margin: step k on one axis.
struct Step {
    bool alongRows = true;
    int k = 0;
};

// What the print model makes of a step's gains: whole sub-dots each way.
using PrintKey = std::pair<long, long>;

// The margin's prints, each graded once on a bounded pool of threads, by
// what they print: gains are printed to a quarter dot, so steps whose gains
// round alike are one print.
class MarginPrints {
public:
    MarginPrints(const RasterView &image, double module, const PrintSettings &settings, const GradeOptions &options,
                 const MarginWork &work)
        : image(image), module(module), settings(settings), options(options), work(work) {
        // The print graded already is the step of no extra gain.
        if (work.gradeAtZero)
            known.emplace_back(KeyOf(settings), *work.gradeAtZero);
    }

    PrintSettings Settings(const Step &step) const {
        PrintSettings s = settings;
        const double gain = step.k * kStep;
        (step.alongRows ? s.gainX : s.gainY) = (step.alongRows ? settings.gainX : settings.gainY) + gain * module;
        return s;
    }

    static PrintKey KeyOf(const PrintSettings &s) { return {SplitGain(s.gainX).total, SplitGain(s.gainY).total}; }

    std::optional<double> Known(const Step &step) const {
        const PrintKey key = KeyOf(Settings(step));
        for (const auto &[k, grade] : known)
            if (k == key)
                return grade;
        return std::nullopt;
    }

    // The steps' prints graded, each print once; told as they are, of
    // total prints in all.
    void Grade(const std::vector<Step> &steps, int total) {
        std::vector<Step> prints;
        for (const Step &step : steps)
            if (!Known(step) && std::none_of(prints.begin(), prints.end(), [&](const Step &p) {
                    return KeyOf(Settings(p)) == KeyOf(Settings(step));
                }))
                prints.push_back(step);
        std::vector<double> grades(prints.size());
        ParallelFor(prints.size(), Threads(prints.size()), [&](size_t i) {
            grades[i] = GradeStep(prints[i]);
            const std::lock_guard<std::mutex> lock(told);
            ++done;
            if (work.progress)
                work.progress(done, total);
        });
        for (size_t i = 0; i < prints.size(); ++i)
            known.emplace_back(KeyOf(Settings(prints[i])), grades[i]);
    }

    // Each print graded at once holds some eleven bytes a pixel: a large
    // image's margin keeps to about a gigabyte whatever the host's cores.
    size_t Threads(size_t jobs) const {
        const size_t cores = work.threads > 0 ? static_cast<size_t>(work.threads) : HostThreads();
        const double pixels = std::max(1.0, static_cast<double>(image.width) * static_cast<double>(image.height));
        const auto fit = static_cast<size_t>(std::max(1.0, std::floor(kPixelsInFlight / pixels)));
        return std::min({jobs, cores, fit, static_cast<size_t>(kMaxMarginThreads)});
    }

private:
    double GradeStep(const Step &step) const {
        const GradeReport r = GradeSymbol(SimulatePrint(image, Settings(step)), options);
        return r.decoded ? r.overall : 0;
    }

    const RasterView &image;
    double module;
    const PrintSettings &settings;
    const GradeOptions &options;
    const MarginWork &work;
    std::vector<std::pair<PrintKey, double>> known;
    std::mutex told;
    int done = 0;
};

// An axis's steps from no extra gain outwards: the order in which a margin
// that stops once its figures are decided grades them.
std::vector<Step> Outwards(bool alongRows) {
    std::vector<Step> order{{alongRows, 0}};
    for (int d = 1; d <= kSteps; ++d)
        for (const int k : {-d, d})
            order.push_back({alongRows, k});
    return order;
}

// The axis's grades at the first count steps of its order.
AxisGrades GradesOf(const std::vector<Step> &order, size_t count, const MarginPrints &prints) {
    AxisGrades grades;
    for (size_t i = 0; i < count; ++i) {
        const int at = order[i].k + kSteps;
        grades[static_cast<size_t>(at)] = prints.Known(order[i]);
    }
    return grades;
}

int PrintsIn(const std::vector<Step> &steps, const MarginPrints &prints) {
    std::vector<PrintKey> keys;
    for (const Step &step : steps) {
        const PrintKey key = MarginPrints::KeyOf(prints.Settings(step));
        if (!prints.Known(step) && std::find(keys.begin(), keys.end(), key) == keys.end())
            keys.push_back(key);
    }
    return static_cast<int>(keys.size());
}

// How many of each axis's steps decide its figures: the fewest, graded in
// order one at a time, after which the axis is decided.  The pool grades as
// many prints at once as it has threads, of the axes not yet decided in
// turn, and some of them may be past that point; they count for nothing, so
// that the report is the same on any number of threads.
std::array<size_t, 2> DecidingSteps(const std::array<std::vector<Step>, 2> &orders, MarginPrints &prints) {
    std::vector<Step> all = orders[0];
    all.insert(all.end(), orders[1].begin(), orders[1].end());
    const int total = PrintsIn(all, prints);
    std::array<size_t, 2> count{0, 0};
    std::array<bool, 2> open{true, true};
    for (;;) {
        for (size_t a = 0; a < 2; ++a) {
            while (count[a] < orders[a].size() && !AxisDecided(GradesOf(orders[a], count[a], prints)) &&
                   prints.Known(orders[a][count[a]]))
                ++count[a];
            open[a] = count[a] < orders[a].size() && !AxisDecided(GradesOf(orders[a], count[a], prints));
        }
        if (!open[0] && !open[1])
            return count;
        std::vector<Step> next;
        std::array<size_t, 2> at = count;
        while (next.size() < prints.Threads(all.size()) &&
               ((open[0] && at[0] < orders[0].size()) || (open[1] && at[1] < orders[1].size())))
            for (size_t a = 0; a < 2; ++a)
                for (; open[a] && at[a] < orders[a].size(); ++at[a])
                    if (!prints.Known(orders[a][at[a]])) {
                        next.push_back(orders[a][at[a]++]);
                        break;
                    }
        prints.Grade(next, total);
    }
}

std::string RangeText(const std::optional<GainRange> &r) {
    if (!r)
        return "none";
    char b[64];
    std::snprintf(b, sizeof b, "%+.2f X to %+.2f X", r->low, r->high);
    return b;
}

// A graded point's letter and grade, or a dash for a gain not graded.
std::string PointText(const std::vector<MarginPoint> &points, double gain) {
    for (const MarginPoint &p : points)
        if (std::fabs(p.gain - gain) < kStep / 4) {
            char b[32];
            std::snprintf(b, sizeof b, "%c (%.1f)", GradeLetter(p.grade), p.grade);
            return b;
        }
    return "   -   ";
}

} // namespace

MarginAxis SummariseMarginAxis(const MarginAxisGrades &grades, double module) { return Summarise(grades, module); }

bool MarginAxisDecided(const MarginAxisGrades &grades) { return AxisDecided(grades); }

MarginReport SweepMargin(const RasterView &image, double modulePx, const PrintSettings &settings,
                         const GradeOptions &options, const MarginWork &work) {
    MarginPrints prints(image, modulePx, settings, options, work);
    const std::array<std::vector<Step>, 2> orders{Outwards(true), Outwards(false)};
    std::array<size_t, 2> count{orders[0].size(), orders[1].size()};
    if (work.everyStep) {
        std::vector<Step> all = orders[0];
        all.insert(all.end(), orders[1].begin(), orders[1].end());
        prints.Grade(all, PrintsIn(all, prints));
    } else {
        count = DecidingSteps(orders, prints);
    }
    MarginReport m;
    m.module = modulePx;
    m.everyStep = work.everyStep;
    m.x = Summarise(GradesOf(orders[0], count[0], prints), modulePx);
    m.y = Summarise(GradesOf(orders[1], count[1], prints), modulePx);
    return m;
}

std::string MarginText(const MarginReport &m) {
    std::string t = "print gain margin (gain added to the printer's, in X = " + std::to_string(m.module).substr(0, 5) +
                    " px)\n";
    t += "\n   gain   along rows   across rows\n";
    char b[160];
    for (int k = -kSteps; k <= kSteps; ++k) {
        const double gain = k * kStep;
        const std::string x = PointText(m.x.points, gain), y = PointText(m.y.points, gain);
        if (x[3] == '-' && y[3] == '-')
            continue;
        std::snprintf(b, sizeof b, "  %+.2f   %s      %s\n", gain, x.c_str(), y.c_str());
        t += b;
    }
    for (const auto &[name, axis, flag] :
         {std::tuple{"along rows (x)", &m.x, "--xshave"}, std::tuple{"across rows (y)", &m.y, "--yshave"}}) {
        t += std::string("\n") + name + ": keeps C " + RangeText(axis->keepsC) + ", keeps B " + RangeText(axis->keepsB);
        std::snprintf(b, sizeof b, "; best at %+.2f X", axis->best);
        t += b;
        if (axis->centringShave) {
            std::snprintf(b, sizeof b, "; %s %+d (added to the image's) centres the C range", flag,
                          *axis->centringShave);
            t += b;
        }
        t += "\n";
    }
    return t;
}

std::string MarginJson(const MarginReport &m) {
    char b[160];
    auto range = [&](const std::optional<GainRange> &r) {
        if (!r)
            return std::string("null");
        std::snprintf(b, sizeof b, "[%.2f, %.2f]", r->low, r->high);
        return std::string(b);
    };
    std::snprintf(b, sizeof b, "{\"module_px\": %.4f, \"method\": \"%s\"", m.module,
                  m.everyStep ? "sweep" : "deciding");
    std::string j = b;
    for (const auto &[name, axis] : {std::pair{"x", &m.x}, std::pair{"y", &m.y}}) {
        j += std::string(", \"") + name + "\": {\"points\": [";
        for (size_t i = 0; i < axis->points.size(); ++i) {
            std::snprintf(b, sizeof b, "%s[%.2f, %.2f]", i ? ", " : "", axis->points[i].gain, axis->points[i].grade);
            j += b;
        }
        j += "], \"keeps_c\": " + range(axis->keepsC) + ", \"keeps_b\": " + range(axis->keepsB);
        std::snprintf(b, sizeof b, ", \"best\": %.2f, \"centring_shave\": ", axis->best);
        j += b;
        j += axis->centringShave ? std::to_string(*axis->centringShave) : "null";
        j += "}";
    }
    return j + "}";
}

std::string MarginSvg(const MarginReport &m) {
    // 0.5 X of gain is 250 units, a grade 60; the plot's corner at (60, 20).
    auto px = [](double gain) { return 60 + (gain + 0.5) * 500; };
    auto py = [](double grade) { return 20 + (4 - grade) * 60; };
    std::string s =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"600\" height=\"330\" viewBox=\"0 0 600 330\" "
        "font-family=\"sans-serif\" font-size=\"12\">\n<rect width=\"600\" height=\"330\" fill=\"#fff\"/>\n";
    char b[256];
    for (int g = 0; g <= 4; ++g) {
        std::snprintf(b, sizeof b,
                      "<line x1=\"60\" y1=\"%.1f\" x2=\"560\" y2=\"%.1f\" stroke=\"#ccc\"/>"
                      "<text x=\"40\" y=\"%.1f\">%c</text>\n",
                      py(g), py(g), py(g) + 4, "FDCBA"[g]);
        s += b;
    }
    for (int k = -10; k <= 10; k += 2) {
        std::snprintf(b, sizeof b, "<text x=\"%.1f\" y=\"280\" text-anchor=\"middle\">%+.1f</text>\n", px(k * 0.05),
                      k * 0.05);
        s += b;
    }
    s += "<text x=\"310\" y=\"305\" text-anchor=\"middle\">print gain added (X)</text>\n";
    for (const auto &[axis, colour, label, y] :
         {std::tuple{&m.x, "#1f77b4", "along rows", 300}, std::tuple{&m.y, "#ff7f0e", "across rows", 316}}) {
        s += std::string("<polyline fill=\"none\" stroke-width=\"2\" stroke=\"") + colour + "\" points=\"";
        for (const MarginPoint &p : axis->points) {
            std::snprintf(b, sizeof b, "%.1f,%.1f ", px(p.gain), py(p.grade));
            s += b;
        }
        std::snprintf(b, sizeof b, "\"/>\n<text x=\"470\" y=\"%d\" fill=\"%s\">%s</text>\n", y, colour, label);
        s += b;
    }
    s += "</svg>\n";
    return s;
}

} // namespace grading
