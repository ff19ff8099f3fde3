/*
 * Turns the outcome of a layout search into text for a reader and JSON for a program, and prepares
 * the field and the printer model from the command's options. Candidates and scores are parallel
 * arrays: one index out of ranking.order reaches both search.candidates and search.ranking.scores.
 * The table and the JSON number ranked layouts by counting along that same order, and agree as
 * long as the ranked ones stand first in it. No state is kept between calls; results are built
 * from the arguments alone.
 */
#include "FitReport.h"

#include <algorithm>
#include <cstdio>

#include "Grades.h"
#include "Json.h"
#include "Options.h"
#include "PrinterProfile.h"
#include "ToolErrors.h"

namespace {

using grading::LayoutScore;

// Both numbers go to snprintf even when format has a single conversion; the surplus one is
// ignored, so b can be left out. Conversions must be those for a double, as integers passed in are
// converted first. Text beyond 127 characters is cut off.
std::string Format(const char *format, double a, double b = 0) {
    char buffer[128];
    std::snprintf(buffer, sizeof buffer, format, a, b);
    return buffer;
}

// False when both ends are equal, which is what FitPrinterFor builds from a single gain;
// FitHeading then prints no range.
bool HasSpread(const grading::Spread &s) { return s.max > s.min; }

// "B (3.0)".
std::string GradeText(double grade) { return std::string(1, grading::GradeLetter(grade)) + Format(" (%.1f)", grade); }

// "-0.20..+0.15", or "none".
std::string RangeText(const std::optional<grading::KeptSteps> &kept) {
    if (!kept)
        return "none";
    // Steps below become a negative offset: if the step were 0.05, 4 below and 3 above would read
    // -0.20..+0.15. Zero steps give 0.0 outright, so the text is +0.00 and cannot be a negative
    // zero.
    const double low = kept->below == 0 ? 0.0 : -kept->below * grading::kFitStep;
    return Format("%+.2f..%+.2f", low, kept->above * grading::kFitStep);
}

// The range of RangeText as a JSON array, without plus signs because JSON numbers do not allow
// them.
std::string RangeJson(const std::optional<grading::KeptSteps> &kept) {
    if (!kept)
        return "null";
    const double low = kept->below == 0 ? 0.0 : -kept->below * grading::kFitStep;
    return Format("[%.2f, %.2f]", low, kept->above * grading::kFitStep);
}

// The switch has no default, so a compiler can warn when a Fate is added without a name here.
// NoSymbol leaves the switch to share the final return.
const char *FateName(LayoutScore::Fate fate) {
    switch (fate) {
    case LayoutScore::Fate::Ranked:
        return "ranked";
    case LayoutScore::Fate::Measured:
        return "measured";
    case LayoutScore::Fate::Dropped:
        return "dropped";
    case LayoutScore::Fate::Eligible:
        return "not graded";
    case LayoutScore::Fate::BelowRecommend:
        return "below the recommended level";
    case LayoutScore::Fate::NoSymbol:
        break;
    }
    return "does not decode";
}

// The candidates in the order the JSON lists them: as ranked, then the rest
// as they were tried.
std::vector<size_t> ListOrder(const FitSearch &search) {
    // Must hold no candidate of the two fates appended below, or that one would be listed twice.
    // With order {2, 0}, scores 1 and 4 below the level and 3 without a symbol, the result is 2,
    // 0, 1, 4, 3.
    std::vector<size_t> order = search.ranking.order;
    for (const LayoutScore::Fate fate : {LayoutScore::Fate::BelowRecommend, LayoutScore::Fate::NoSymbol})
        for (size_t i = 0; i < search.ranking.scores.size(); ++i)
            if (search.ranking.scores[i].fate == fate)
                order.push_back(i);
    return order;
}

// A rank of 0 means unranked and is written as null. The keys that describe the symbol are left
// out when there is none, while grades and ranges stay present as null, so a reader of the JSON
// has to allow for both.
std::string CandidateJson(const FitCandidate &c, const LayoutScore &s, int rank) {
    std::string j = "{\"rank\": " + (rank > 0 ? std::to_string(rank) : std::string("null"));
    j += std::string(", \"fate\": \"") + FateName(s.fate) + "\"";
    j += ", \"module_dots\": " + std::to_string(c.setting.moduleDots) +
         ", \"row_dots\": " + std::to_string(c.setting.rowDots) + ", \"level\": " + std::to_string(c.setting.level);
    const bool drawn = s.fate != LayoutScore::Fate::NoSymbol;
    const bool graded = s.Graded();
    if (drawn)
        j += ", \"columns\": " + std::to_string(s.columns) + ", \"rows\": " + std::to_string(s.rows) +
             ", \"data_codewords\": " + std::to_string(s.dataCodewords) +
             ", \"recommended_level\": " + std::to_string(s.recommendedLevel) +
             ", \"spare_codewords\": " + std::to_string(s.SpareCodewords());
    j += ", \"grade\": " + (graded ? Format("%.2f", s.grade) : std::string("null"));
    j += ", \"held\": " + (graded ? Format("%.2f", s.held) : std::string("null"));
    // Taken from held, not from grade, as in FitTable, so both outputs show the same letter for a
    // layout.
    j += ", \"letter\": " + (graded ? "\"" + std::string(1, grading::GradeLetter(s.held)) + "\"" : std::string("null"));
    const bool ranked = s.fate == LayoutScore::Fate::Ranked || s.fate == LayoutScore::Fate::Measured;
    // A layout neither ranked nor measured gets null for the whole object. Otherwise the object is
    // there, and a single direction in it may still be null when no range was kept.
    for (const auto &[name, b] : {std::pair{"keeps_b", true}, std::pair{"keeps_c", false}}) {
        j += std::string(", \"") + name + "\": ";
        j += ranked ? "{\"along\": " + RangeJson(b ? s.along.b : s.along.c) +
                          ", \"across\": " + RangeJson(b ? s.across.b : s.across.c) + "}"
                    : std::string("null");
    }
    j += ", \"problem\": " + (s.problem.empty() ? std::string("null") : grading::JsonQuote(s.problem));
    j += ", \"params\": [";
    for (size_t i = 0; i < c.records.size(); ++i)
        j += (i ? ", " : "") + grading::JsonQuote(FormatParamRecord(c.records[i]));
    return j + "]}";
}

} // namespace

FitRequest FitRequestOf(const Options &o) {
    FitRequest r;
    r.width = o.settings.width.value_or(0);
    r.height = o.settings.height.value_or(0);
    // The flag itself is looked up, since the value in settings does not tell whether it was
    // typed. With a 300 dpi profile and no flag the field is taken at 300; with --resolution 203
    // it is taken at 203.
    const bool given = std::find(o.symbolFlags.begin(), o.symbolFlags.end(), "--resolution") != o.symbolFlags.end();
    r.resolution = given || !o.grade.printer ? o.settings.resolution : o.grade.printer->printerResolution;
    r.xShave = o.settings.xShave;
    r.yShave = o.settings.yShave;
    r.readerInit = o.settings.readerInit;
    return r;
}

grading::FitPrinter FitPrinterFor(const GradeRequest &request, double resolution) {
    // A copy, so that applying the profile leaves the caller's request as it was. The gains are
    // read from it further down, after the profile has had its turn.
    grading::PrintRequest print = request.print;
    if (request.printer) {
        try {
            grading::UsePrinterProfile(*request.printer, request.given, resolution, print);
        } catch (const grading::ProfileError &e) {
            // The path is added here because UsePrinterProfile is handed the profile and not the
            // name of its file.
            throw UsageError("--printer " + request.printerFile + ": " + e.what());
        }
    }
    grading::FitPrinter p;
    p.print = print.rest;
    p.print.gainX = print.gainX.value;
    p.print.gainY = print.gainY.value;
    // Both spreads start without width, a gain of 0.5 giving {0.5, 0.5}. The profile's spreads
    // replace them below unless a gain was given, since a given gain need not lie within the
    // profile's range.
    p.along = {p.print.gainX, p.print.gainX};
    p.across = {p.print.gainY, p.print.gainY};
    if (request.printer && !request.given.gain) {
        p.along = request.printer->gainAlong;
        p.across = request.printer->gainAcross;
    }
    return p;
}

std::string FitHeading(const FitRequest &request, const grading::FitPrinter &printer, const GradeRequest &given,
                       const std::string &source) {
    // ToPixels may give no value; the heading then shows 0 dots instead of failing.
    const std::optional<int32_t> w = ToPixels(request.width, request.resolution);
    const std::optional<int32_t> h = ToPixels(request.height, request.resolution);
    std::string t = "field: " + Format("%g x %g in", request.width, request.height) +
                    Format(" at %g dpi", request.resolution) + " (" + std::to_string(w.value_or(0)) + " x " +
                    std::to_string(h.value_or(0)) + " dots)\nprinter: ";
    // With a gain or blur flag but no profile neither branch applies, and the line goes straight
    // on to the numbers. source is used only when there is a profile.
    if (!given.printer && !given.given.gain && !given.given.blur)
        t += "none given, so one with no gain and no blur (--printer PRINTER.json gives one measured from scans): ";
    else if (given.printer)
        t += source + ": ";
    const grading::PrintSettings &p = printer.print;
    t += Format("gain %+.2f dots along the rows", p.gainX);
    if (HasSpread(printer.along))
        t += Format(" (%+.2f to %+.2f)", printer.along.min, printer.along.max);
    t += Format(", %+.2f across", p.gainY);
    if (HasSpread(printer.across))
        t += Format(" (%+.2f to %+.2f)", printer.across.min, printer.across.max);
    t += Format(", blur %.2f dots", p.blur) + Format(", ink %.3f, paper %.3f", p.ink, p.paper);
    return t;
}

std::string FitCounts(const FitSearch &search) {
    size_t graded = 0, below = 0, unread = 0;
    for (const LayoutScore &s : search.ranking.scores) {
        // Each comparison adds 1 when true. The three tallies come from the scores, whereas tried,
        // refused and sameImage are taken from the search as they are.
        graded += s.Graded();
        below += s.fate == LayoutScore::Fate::BelowRecommend;
        unread += s.fate == LayoutScore::Fate::NoSymbol;
    }
    const auto count = [](size_t n, const char *one, const char *many) {
        return std::to_string(n) + " " + (n == 1 ? one : many);
    };
    std::string t = count(search.tried, "setting", "settings") + " tried: " + std::to_string(search.refused) +
                    " refused by the plug-in, " + std::to_string(search.sameImage) + " the same image as another, " +
                    std::to_string(below) + " below the recommended level";
    if (unread > 0)
        t += ", " + std::to_string(unread) + " not decoding as drawn";
    return t + "; " + count(graded, "layout", "layouts") + " graded in " +
           count(search.ranking.prints, "print", "prints");
}

std::string FitTable(const FitSearch &search) {
    // One layout of columns for the header and the rows.
    const auto line = [](const std::string &rank, const std::string &module, const std::string &rows,
                         const std::string &level, const std::string &symbol, const std::string &grade,
                         const std::string(&ranges)[4], const std::string &spare) {
        // The padded columns, gaps and newline come to 114 characters, and a full range such as
        // -0.20..+0.15 just fills its 12. A longer text pushes its row out of line; past 255
        // characters the row would be cut and lose its newline.
        char b[256];
        std::snprintf(b, sizeof b, "%4s  %-7s  %-8s  %5s  %-8s  %-8s  %-12s  %-12s  %-12s  %-12s  %5s\n", rank.c_str(),
                      module.c_str(), rows.c_str(), level.c_str(), symbol.c_str(), grade.c_str(), ranges[0].c_str(),
                      ranges[1].c_str(), ranges[2].c_str(), ranges[3].c_str(), spare.c_str());
        return std::string(b);
    };
    const auto dots = [](int n) { return std::to_string(n) + (n == 1 ? " dot" : " dots"); };
    std::string t = "gains in X added to the printer's: the range along and across the rows that keeps grade B, "
                    "and C; spare: check codewords beyond the recommended level\n";
    const std::string heads[4] = {"B along", "B across", "C along", "C across"};
    t += line("rank", "module", "rows", "level", "symbol", "grade", heads, "spare");
    int rank = 0;
    for (const size_t i : search.ranking.order) {
        const LayoutScore &s = search.ranking.scores[i];
        // Stops at the first entry that is not Ranked, so the ranked ones must stand first in
        // order: one further on would be missing here although FitJson numbers it. An empty order
        // leaves just the header.
        if (s.fate != LayoutScore::Fate::Ranked || rank == grading::kFitTableRows)
            break;
        const FitSetting &c = search.candidates[i].setting;
        const std::string ranges[4] = {RangeText(s.along.b), RangeText(s.across.b), RangeText(s.along.c),
                                       RangeText(s.across.c)};
        // The grade shown is held. rank goes up only once a row is certain, so rows count from 1
        // and at most kFitTableRows are printed.
        t += line(std::to_string(++rank), dots(c.moduleDots), dots(c.rowDots), std::to_string(c.level),
                  std::to_string(s.columns) + " x " + std::to_string(s.rows), GradeText(s.held), ranges,
                  Format("%+.0f", s.SpareCodewords()));
    }
    return t;
}

// Writes the records in their own order with the same FormatParamRecord text as the params array
// of the JSON. Without records --params-only stands alone.
std::string FitParamFlags(const FitCandidate &candidate) {
    std::string t = "--params-only";
    for (const ParamRecord &r : candidate.records)
        t += " --param " + FormatParamRecord(r);
    return t;
}

std::string FitJson(const FitRequest &request, const grading::FitPrinter &printer, const FitSearch &search) {
    const grading::PrintSettings &p = printer.print;
    // Up to ten significant digits without padding zeros, so a width of 2.125 stays 2.125; the
    // printer's values below have four fixed decimals.
    std::string j = "{\n  \"field\": {\"width_in\": " + Format("%.10g", request.width) +
                    ", \"height_in\": " + Format("%.10g", request.height) +
                    ", \"resolution\": " + Format("%.10g", request.resolution) + "},\n";
    j += "  \"printer\": {\"gain_along_dots\": " + Format("%.4f", p.gainX) +
         ", \"gain_across_dots\": " + Format("%.4f", p.gainY) +
         ", \"spread\": {\"gain_along_dots\": " + Format("[%.4f, %.4f]", printer.along.min, printer.along.max) +
         ", \"gain_across_dots\": " + Format("[%.4f, %.4f]", printer.across.min, printer.across.max) +
         "}, \"blur_dots\": " + Format("%.4f", p.blur) + ", \"ink\": " + Format("%.4f", p.ink) +
         ", \"paper\": " + Format("%.4f", p.paper) + "},\n";
    j += "  \"tried\": " + std::to_string(search.tried) + ", \"refused\": " + std::to_string(search.refused) +
         ", \"same_image\": " + std::to_string(search.sameImage) +
         ", \"prints\": " + std::to_string(search.ranking.prints) + ",\n";
    j += "  \"no_layout\": " + (search.noLayout.empty() ? std::string("null") : grading::JsonQuote(search.noLayout)) +
         ",\n  \"candidates\": [";
    int rank = 0;
    const std::vector<size_t> order = ListOrder(search);
    for (size_t k = 0; k < order.size(); ++k) {
        const LayoutScore &s = search.ranking.scores[order[k]];
        // Counts ranked entries alone, so ranks run 1, 2, 3 without gaps; the others pass 0, which
        // CandidateJson writes as null.
        const int r = s.fate == LayoutScore::Fate::Ranked ? ++rank : 0;
        j += (k ? ",\n    " : "\n    ") + CandidateJson(search.candidates[order[k]], s, r);
    }
    // An empty list closes on the same line, as "candidates": [].
    return j + (order.empty() ? "]\n}\n" : "\n  ]\n}\n");
}
