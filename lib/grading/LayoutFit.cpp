#include "LayoutFit.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <tuple>
#include <utility>

#include "Margin.h"
#include "PrintRule.h"
#include "SymbolGrader.h"
#include "ThreadPool.h"

namespace grading {

namespace {

constexpr double kKeepB = 2.5, kKeepC = 1.5;

// What the print model makes of a print's gains: whole quarter dots each
// way.  Two prints of one layout with the same key are the same print.
using PrintKey = std::pair<long, long>;

PrintKey KeyOf(const PrintSettings &s) { return {SplitGain(s.gainX).total, SplitGain(s.gainY).total}; }

// The margin's grade of a print: its overall grade, 0 when it does not decode.
double PrintGrade(const RasterView &master, const PrintSettings &settings, const GradeOptions &options) {
    const GradeReport r = GradeSymbol(SimulatePrint(master, settings), options);
    return r.decoded ? r.overall : 0;
}

// The prints of every layout, each graded once, those asked for together
// graded at once on the pool.
class FitPrints {
public:
    FitPrints(const std::vector<FitLayout> &layouts, const GradeOptions &options, size_t threads)
        : layouts(layouts), options(options), threads(threads), graded(layouts.size()) {}

    void Ask(size_t layout, const PrintSettings &settings) {
        const PrintKey key = KeyOf(settings);
        if (Find(layout, key) != nullptr)
            return;
        for (const Asked &a : asked)
            if (a.layout == layout && a.key == key)
                return;
        asked.push_back({layout, key, settings});
    }

    void GradeAsked() {
        std::vector<double> grades(asked.size());
        ParallelFor(asked.size(), threads, [&](size_t i) {
            grades[i] = PrintGrade(layouts[asked[i].layout].master, asked[i].settings, options);
        });
        for (size_t i = 0; i < asked.size(); ++i)
            graded[asked[i].layout].emplace_back(asked[i].key, grades[i]);
        count += asked.size();
        asked.clear();
    }

    // Of a print asked for and graded.
    double GradeOf(size_t layout, const PrintSettings &settings) const { return *Find(layout, KeyOf(settings)); }

    size_t Count() const { return count; }

private:
    struct Asked {
        size_t layout;
        PrintKey key;
        PrintSettings settings;
    };

    const double *Find(size_t layout, const PrintKey &key) const {
        for (const auto &[k, grade] : graded[layout])
            if (k == key)
                return &grade;
        return nullptr;
    }

    const std::vector<FitLayout> &layouts;
    const GradeOptions &options;
    size_t threads;
    std::vector<std::vector<std::pair<PrintKey, double>>> graded;
    std::vector<Asked> asked;
    size_t count = 0;
};

} // namespace

LayoutScore DrawnLayout(const FitLayout &layout, const GradeOptions &options) {
    PrintSettings clean;
    clean.ink = 0;
    clean.paper = 1;
    const GradeReport r = GradeSymbol(SimulatePrint(layout.master, clean), options);
    LayoutScore s;
    s.moduleDots = layout.moduleDots;
    if (!r.decoded || r.rows <= 0) {
        s.problem = r.problem.empty() ? "does not decode" : r.problem;
        return s;
    }
    if (layout.message != nullptr && std::string(r.message.begin(), r.message.end()) != *layout.message) {
        s.problem = "reads back as other bytes than the message";
        return s;
    }
    s.rows = r.rows;
    s.columns = r.columns;
    s.level = r.level;
    s.dataCodewords = r.dataCodewords;
    s.recommendedLevel = RecommendedLevel(r.dataCodewords);
    s.rowDots = static_cast<int>(std::lround(r.frame.height / r.rows));
    s.fate = s.level >= s.recommendedLevel ? LayoutScore::Fate::Eligible : LayoutScore::Fate::BelowRecommend;
    return s;
}

namespace {

// The printer's gains as measured: the mean, and each end of the spread on
// one axis with the other at its mean.
std::vector<PrintSettings> MeasuredGains(const FitPrinter &printer) {
    std::vector<PrintSettings> out{printer.print};
    for (const double g : {printer.along.min, printer.along.max}) {
        out.push_back(printer.print);
        out.back().gainX = g;
    }
    for (const double g : {printer.across.min, printer.across.max}) {
        out.push_back(printer.print);
        out.back().gainY = g;
    }
    return out;
}

// One way out from the printer's gain on one axis, a step at a time, until
// a step grades below C.  Steps graded so far all kept C.
struct Side {
    bool along = true;
    int direction = 1;
    int keptB = 0, keptC = 0;
    bool openB = false, openC = false;

    int NextStep() const { return keptC + 1; }

    void Take(double grade) {
        const int k = NextStep();
        if (openB) {
            if (grade >= kKeepB)
                keptB = k;
            else
                openB = false;
        }
        if (grade >= kKeepC) {
            keptC = k;
        } else {
            openC = false;
            openB = false;
        }
        if (k == kFitSteps)
            openB = openC = false;
    }
};

// The four sides of a layout: along the rows below and above, across below and above.
using Sides = std::array<Side, 4>;

Sides StartSides(double held) {
    Sides sides;
    for (size_t i = 0; i < sides.size(); ++i) {
        sides[i].along = i < 2;
        sides[i].direction = i % 2 == 0 ? -1 : 1;
        sides[i].openB = held >= kKeepB;
        sides[i].openC = held >= kKeepC;
    }
    return sides;
}

bool Open(const Sides &sides) {
    return std::any_of(sides.begin(), sides.end(), [](const Side &s) { return s.openC; });
}

PrintSettings StepSettings(const FitPrinter &printer, int moduleDots, const Side &side, int k) {
    PrintSettings s = printer.print;
    (side.along ? s.gainX : s.gainY) += side.direction * k * kFitStep * moduleDots;
    return s;
}

// The order of layouts, best first, as a tuple compared greater-is-better.
using RankKey = std::tuple<int, int, long, int, int, int, int, int, long>;

// The kept widths of both axes for one grade, as low or as high as the
// steps still to grade may make them: the narrower axis and the sum.
std::pair<int, int> Widths(const Sides &sides, bool held, bool forB, bool upper) {
    if (!held)
        return {-1, -1};
    int axis[2] = {0, 0};
    for (size_t i = 0; i < sides.size(); ++i) {
        const Side &s = sides[i];
        const bool open = forB ? s.openB : s.openC;
        const int kept = forB ? s.keptB : s.keptC;
        axis[i / 2] += upper && open ? kFitSteps : kept;
    }
    return {std::min(axis[0], axis[1]), axis[0] + axis[1]};
}

RankKey KeyOf(const LayoutScore &s, const Sides &sides, size_t index, bool upper) {
    const auto [b, bSum] = Widths(sides, s.held >= kKeepB, true, upper);
    const auto [c, cSum] = Widths(sides, s.held >= kKeepC, false, upper);
    return {b, bSum, std::lround(s.held * 10), c, cSum, s.level, s.moduleDots, s.rowDots, -static_cast<long>(index)};
}

// A layout still stepping is dropped once kFitTableRows others are sure to
// rank above it, however its steps to come grade.
void DropOutranked(const std::vector<LayoutScore> &scores, const std::vector<Sides> &sides,
                   const std::vector<size_t> &graded, std::vector<bool> &dropped) {
    std::vector<RankKey> low, high;
    for (const size_t i : graded) {
        low.push_back(KeyOf(scores[i], sides[i], i, false));
        high.push_back(KeyOf(scores[i], sides[i], i, true));
    }
    for (size_t a = 0; a < graded.size(); ++a) {
        if (dropped[graded[a]] || !Open(sides[graded[a]]))
            continue;
        const auto above = std::count_if(low.begin(), low.end(), [&](const RankKey &k) { return k > high[a]; });
        if (above >= kFitTableRows)
            dropped[graded[a]] = true;
    }
}

// The layouts that could still rank highest, as many as the table holds:
// those whose ranges, as wide as their steps to come may make them, rank
// above the others'.
std::vector<size_t> Likeliest(const std::vector<LayoutScore> &scores, const std::vector<Sides> &sides,
                              const std::vector<size_t> &graded, const std::vector<bool> &dropped) {
    std::vector<std::pair<RankKey, size_t>> open;
    for (const size_t i : graded)
        if (!dropped[i] && Open(sides[i]))
            open.emplace_back(KeyOf(scores[i], sides[i], i, true), i);
    std::sort(open.begin(), open.end(), [](const auto &a, const auto &b) { return a.first > b.first; });
    std::vector<size_t> out;
    for (size_t k = 0; k < open.size() && k < static_cast<size_t>(kFitTableRows); ++k)
        out.push_back(open[k].second);
    return out;
}

// The ranges of the layouts graded at the printer's gains, stepped outward
// one step a side at a time: every open side of the likeliest layouts graded
// at once, until each layout is measured or sure to rank below the table.
// Which layouts are stepped depends on the grades alone, never on the
// threads.
std::vector<Sides> StepOutward(const std::vector<FitLayout> &layouts, const FitPrinter &printer,
                               const std::vector<LayoutScore> &scores, const std::vector<size_t> &graded,
                               FitPrints &prints, std::vector<bool> &dropped) {
    std::vector<Sides> sides(layouts.size());
    for (const size_t i : graded)
        sides[i] = StartSides(scores[i].held);
    for (;;) {
        DropOutranked(scores, sides, graded, dropped);
        const std::vector<size_t> stepped = Likeliest(scores, sides, graded, dropped);
        if (stepped.empty())
            return sides;
        for (const size_t i : stepped)
            for (const Side &s : sides[i])
                if (s.openC)
                    prints.Ask(i, StepSettings(printer, layouts[i].moduleDots, s, s.NextStep()));
        prints.GradeAsked();
        for (const size_t i : stepped)
            for (Side &s : sides[i])
                if (s.openC)
                    s.Take(prints.GradeOf(i, StepSettings(printer, layouts[i].moduleDots, s, s.NextStep())));
    }
}

AxisKeeps KeepsOf(const Side &below, const Side &above, double held) {
    AxisKeeps k;
    if (held >= kKeepB)
        k.b = KeptSteps{below.keptB, above.keptB};
    if (held >= kKeepC)
        k.c = KeptSteps{below.keptC, above.keptC};
    return k;
}

// Each layout's grade at the printer's mean gains and the lowest over the
// ends of its spread.
void GradeAtMeasuredGains(const FitPrinter &printer, const std::vector<size_t> &graded, FitPrints &prints,
                          std::vector<LayoutScore> &scores) {
    const std::vector<PrintSettings> measured = MeasuredGains(printer);
    for (const size_t i : graded)
        for (const PrintSettings &s : measured)
            prints.Ask(i, s);
    prints.GradeAsked();
    for (const size_t i : graded) {
        LayoutScore &s = scores[i];
        s.grade = prints.GradeOf(i, printer.print);
        s.held = s.grade;
        for (const PrintSettings &m : measured)
            s.held = std::min(s.held, prints.GradeOf(i, m));
    }
}

// The fates and the order.  A dropped layout has at least kFitTableRows
// above it, so the best of those measured are the best of all; below them,
// ranges not found are no key to order by.
std::vector<size_t> Order(const std::vector<Sides> &sides, const std::vector<size_t> &graded,
                          const std::vector<bool> &dropped, std::vector<LayoutScore> &scores) {
    std::vector<size_t> measured, rest;
    for (const size_t i : graded) {
        LayoutScore &s = scores[i];
        s.fate = LayoutScore::Fate::Dropped;
        if (dropped[i])
            continue;
        s.along = KeepsOf(sides[i][0], sides[i][1], s.held);
        s.across = KeepsOf(sides[i][2], sides[i][3], s.held);
        measured.push_back(i);
    }
    std::sort(measured.begin(), measured.end(), [&](size_t a, size_t b) {
        return KeyOf(scores[a], sides[a], a, false) > KeyOf(scores[b], sides[b], b, false);
    });
    std::vector<size_t> order;
    for (size_t k = 0; k < measured.size(); ++k)
        scores[measured[k]].fate = k < kFitTableRows ? LayoutScore::Fate::Ranked : LayoutScore::Fate::Measured;
    for (const size_t i : graded)
        if (scores[i].fate != LayoutScore::Fate::Ranked)
            rest.push_back(i);
    order.assign(measured.begin(),
                 measured.begin() + static_cast<long>(std::min(measured.size(), size_t{kFitTableRows})));
    std::sort(rest.begin(), rest.end(), [&](size_t a, size_t b) {
        const LayoutScore &x = scores[a], &y = scores[b];
        return std::make_tuple(std::lround(x.held * 10), x.level, x.moduleDots, x.rowDots, -static_cast<long>(a)) >
               std::make_tuple(std::lround(y.held * 10), y.level, y.moduleDots, y.rowDots, -static_cast<long>(b));
    });
    order.insert(order.end(), rest.begin(), rest.end());
    return order;
}

size_t ThreadsOf(const FitWork &work) {
    const size_t cores = work.threads > 0 ? static_cast<size_t>(work.threads) : HostThreads();
    return std::min(cores, static_cast<size_t>(kMaxMarginThreads));
}

} // namespace

FitPrinter FitPrinterOf(const PrinterProfile &profile) {
    FitPrinter p;
    p.print.gainX = profile.gainAlongDots;
    p.print.gainY = profile.gainAcrossDots;
    p.print.blur = profile.blurDots;
    p.print.ink = profile.ink;
    p.print.paper = profile.paper;
    p.along = profile.gainAlong;
    p.across = profile.gainAcross;
    return p;
}

FitRanking RankLayouts(const std::vector<FitLayout> &layouts, const FitPrinter &printer, const GradeOptions &options,
                       const FitWork &work) {
    const size_t threads = ThreadsOf(work);
    FitRanking ranking;
    ranking.scores.resize(layouts.size());
    ParallelFor(layouts.size(), threads, [&](size_t i) { ranking.scores[i] = DrawnLayout(layouts[i], options); });
    std::vector<size_t> graded;
    for (size_t i = 0; i < layouts.size(); ++i)
        if (ranking.scores[i].fate == LayoutScore::Fate::Eligible)
            graded.push_back(i);
    FitPrints prints(layouts, options, threads);
    GradeAtMeasuredGains(printer, graded, prints, ranking.scores);
    std::vector<bool> dropped(layouts.size(), false);
    const std::vector<Sides> sides = StepOutward(layouts, printer, ranking.scores, graded, prints, dropped);
    ranking.order = Order(sides, graded, dropped, ranking.scores);
    ranking.prints = prints.Count();
    return ranking;
}

std::string KeptText(const std::optional<KeptSteps> &kept) {
    if (!kept)
        return "none";
    char b[64];
    const double low = kept->below == 0 ? 0.0 : -kept->below * kFitStep;
    std::snprintf(b, sizeof b, "%+.2f X to %+.2f X", low, kept->above * kFitStep);
    return b;
}

} // namespace grading
