#include "Margin.h"

#include <algorithm>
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

constexpr int kPointsPerAxis = 2 * kSteps + 1;

// The ranges, the best gain and the shave from an axis's grade at every step.
MarginAxis Summarise(const std::vector<MarginPoint> &every, double module) {
    MarginAxis axis;
    axis.points = every;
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

// One print of the margin: step k on one axis.
struct Step {
    bool alongRows = true;
    int k = 0;
};

class MarginPrints {
public:
    MarginPrints(const RasterView &image, double module, const PrintSettings &settings, const GradeOptions &options,
                 const MarginWork &work)
        : image(image), module(module), settings(settings), options(options), work(work) {}

    // The overall grade of each step's print, 0 where it does not decode.
    // Gains are printed to a quarter dot, so steps whose gains round alike
    // are one print, graded once; so is a step that prints as the print of
    // no extra gain, when its grade is known.
    std::vector<double> Grade(const std::vector<Step> &steps) {
        std::vector<std::pair<long, long>> prints;
        std::vector<size_t> printOf(steps.size());
        for (size_t i = 0; i < steps.size(); ++i) {
            const std::pair<long, long> key = PrintOf(Settings(steps[i]));
            const auto at = std::find(prints.begin(), prints.end(), key);
            printOf[i] = static_cast<size_t>(at - prints.begin());
            if (at == prints.end())
                prints.push_back(key);
        }
        const std::pair<long, long> zero = PrintOf(settings);
        std::vector<double> graded(prints.size(), 0);
        std::vector<size_t> toGrade;
        for (size_t p = 0; p < prints.size(); ++p) {
            if (work.gradeAtZero && prints[p] == zero)
                graded[p] = *work.gradeAtZero;
            else
                toGrade.push_back(p);
        }
        total += static_cast<int>(toGrade.size());
        ParallelFor(toGrade.size(), Threads(toGrade.size()), [&](size_t j) {
            graded[toGrade[j]] = GradeStep(FirstStepOf(toGrade[j], printOf, steps));
            const std::lock_guard<std::mutex> lock(told);
            ++done;
            if (work.progress)
                work.progress(done, total);
        });
        std::vector<double> grades(steps.size());
        for (size_t i = 0; i < steps.size(); ++i)
            grades[i] = graded[printOf[i]];
        return grades;
    }

private:
    PrintSettings Settings(const Step &step) const {
        PrintSettings s = settings;
        const double gain = step.k * kStep;
        (step.alongRows ? s.gainX : s.gainY) = (step.alongRows ? settings.gainX : settings.gainY) + gain * module;
        return s;
    }

    // What the print model makes of the gains: whole sub-dots each way.
    static std::pair<long, long> PrintOf(const PrintSettings &s) {
        return {SplitGain(s.gainX).total, SplitGain(s.gainY).total};
    }

    static const Step &FirstStepOf(size_t print, const std::vector<size_t> &printOf, const std::vector<Step> &steps) {
        return steps[static_cast<size_t>(std::find(printOf.begin(), printOf.end(), print) - printOf.begin())];
    }

    double GradeStep(const Step &step) const {
        const GradeReport r = GradeSymbol(SimulatePrint(image, Settings(step)), options);
        return r.decoded ? r.overall : 0;
    }

    size_t Threads(size_t jobs) const {
        const size_t cores = work.threads > 0 ? static_cast<size_t>(work.threads) : HostThreads();
        return std::min({jobs, cores, static_cast<size_t>(kMaxMarginThreads)});
    }

    const RasterView &image;
    double module;
    const PrintSettings &settings;
    const GradeOptions &options;
    const MarginWork &work;
    std::mutex told;
    int done = 0, total = 0;
};

MarginAxis SweepAxis(const std::vector<double> &grades, size_t first, double module) {
    std::vector<MarginPoint> every;
    for (int k = -kSteps; k <= kSteps; ++k)
        every.push_back({k * kStep, grades[first + static_cast<size_t>(k + kSteps)]});
    return Summarise(every, module);
}

// The steps of both axes, along the rows first; the step of no extra gain
// once, along the rows, and not at all when its grade is known.
std::vector<Step> StepsToGrade(bool zeroKnown) {
    std::vector<Step> steps;
    for (const bool alongRows : {true, false})
        for (int k = -kSteps; k <= kSteps; ++k)
            if (k != 0 || (alongRows && !zeroKnown))
                steps.push_back({alongRows, k});
    return steps;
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

MarginReport SweepMargin(const RasterView &image, double modulePx, const PrintSettings &settings,
                         const GradeOptions &options, const MarginWork &work) {
    const bool zeroKnown = work.gradeAtZero.has_value();
    const std::vector<Step> steps = StepsToGrade(zeroKnown);
    MarginPrints prints(image, modulePx, settings, options, work);
    const std::vector<double> graded = prints.Grade(steps);
    // Both axes step by step, the step of no extra gain shared.
    std::vector<double> grades(size_t{2} * kPointsPerAxis, zeroKnown ? *work.gradeAtZero : 0);
    for (size_t j = 0; j < steps.size(); ++j)
        grades[(steps[j].alongRows ? 0 : kPointsPerAxis) + static_cast<size_t>(steps[j].k + kSteps)] = graded[j];
    if (!zeroKnown)
        grades[kPointsPerAxis + kSteps] = grades[kSteps];
    MarginReport m;
    m.module = modulePx;
    m.x = SweepAxis(grades, 0, modulePx);
    m.y = SweepAxis(grades, kPointsPerAxis, modulePx);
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
    std::snprintf(b, sizeof b, "{\"module_px\": %.4f, \"method\": \"sweep\"", m.module);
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
