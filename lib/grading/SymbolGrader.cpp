#include "SymbolGrader.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>

#include "Grades.h"
#include "MessageDecoder.h"
#include "ReedSolomon929.h"
#include "RowDiscovery.h"
#include "RowScans.h"
#include "ScanProfile.h"
#include "SymbolLocator.h"

namespace grading {

namespace {

// Check codewords kept back for detection, as a verifier counts them.
constexpr int kDetectionReserve = 2;

// The most frequent value, when it has a strict majority of count votes
// (count at least the values given): such a value outnumbers all the others
// together, so it is the one left standing when each vote against the value
// ahead cancels one for it.
int Majority(const std::vector<int> &values, size_t count) {
    int candidate = -1;
    size_t lead = 0;
    for (const int v : values) {
        if (v < 0)
            continue;
        if (lead == 0) {
            candidate = v;
            lead = 1;
        } else if (v == candidate) {
            ++lead;
        } else {
            --lead;
        }
    }
    const auto n = static_cast<size_t>(std::count(values.begin(), values.end(), candidate));
    return candidate >= 0 && 2 * n > count ? candidate : -1;
}

// The grade at least half of the scans reach.
int MedianGrade(std::vector<int> &grades) {
    if (grades.empty())
        return 0;
    std::sort(grades.begin(), grades.end(), std::greater<int>());
    return grades[(grades.size() - 1) / 2];
}

// A reader takes a correction only while erasures and errors leave the
// reserve untouched: past it a wrong codeword can pass as a right one.
bool Accepted(const Correction &c, int checkCount) {
    return c.ok && c.erasures + 2 * c.errors <= checkCount - kDetectionReserve;
}

double Uec(int erasures, int errors, int checkCount) {
    const int usable = checkCount - kDetectionReserve;
    const int used = erasures + 2 * errors;
    if (usable <= 0)
        return used == 0 ? 1.0 : 0.0;
    return std::clamp(1.0 - static_cast<double>(used) / usable, 0.0, 1.0);
}

} // namespace

int RecommendedLevel(int dataCodewords) {
    return dataCodewords <= 40 ? 2 : dataCodewords <= 160 ? 3 : dataCodewords <= 320 ? 4 : 5;
}

namespace {

std::string Format(const char *format, double a, double b = 0, double c = 0) {
    char buffer[160];
    std::snprintf(buffer, sizeof buffer, format, a, b, c);
    return buffer;
}

// The paper's reflectance: the lightest percent, or for a light-on-dark
// symbol the darkest, as the bars read.
float Paper(const Extremes &extremes, bool inverted) { return inverted ? 1.0f - extremes.dark : extremes.light; }

void PracticeChecks(GradeReport &report, const GradeOptions &options, double quietLeft, double quietRight) {
    const double x = report.frame.module;
    std::vector<PracticeCheck> &p = report.practice;
    if (options.ppi && *options.ppi > 0) {
        const double inches = x / *options.ppi;
        p.push_back({"module width X", Format("%.3f mm, %.1f mils, %.2f dots", inches * 25.4, inches * 1000, x),
                     std::fabs(x - std::round(x)) < 0.05, "X should be a whole number of printer dots"});
    } else {
        p.push_back({"module width X", Format("%.2f dots (resolution unknown: give --resolution)", x),
                     std::fabs(x - std::round(x)) < 0.05, "X should be a whole number of printer dots"});
    }
    p.push_back({"module width in dots", Format("%.2f", x), x >= 2 - 0.05,
                 "modules under 2 dots wide print unreliably: use a wider module"});
    if (report.rows > 0) {
        const double rowHeight = report.frame.height / report.rows / x;
        p.push_back(
            {"row height", Format("%.2f X", rowHeight), rowHeight >= 3 - 0.05, "rows should be at least 3 X high"});
    }
    const double quiet = std::min(quietLeft, quietRight);
    p.push_back({"quiet zones", Format("left %.1f X, right %.1f X", quietLeft, quietRight), quiet >= 2 - 0.05,
                 "leave at least 2 X clear on both sides"});
    if (report.level >= 0 && report.dataCodewords > 0) {
        const int recommended = RecommendedLevel(report.dataCodewords);
        p.push_back({"error correction level",
                     Format("level %.0f for %.0f data codewords (recommended at least %.0f)", report.level,
                            report.dataCodewords, recommended),
                     report.level >= recommended, "raise the error correction level"});
    }
}

// How far the row at v stays light to the left of the start or right of the
// stop pattern, in X, up to 10 X or the image's edge.
double QuietZone(const ReflectanceImage &image, const SymbolFrame &f, double v, double threshold, int side) {
    // Pixel by pixel outwards, each looked at in its middle.
    const double x = f.module;
    for (double d = 0.5; d <= 10 * x; d += 1) {
        const double u = side < 0 ? -d : f.width + d;
        const double px = f.X(u, v), py = f.Y(u, v);
        if (px < 0 || py < 0 || px >= image.width || py >= image.height)
            return (d - 0.5) / x;
        float r = image.At(static_cast<int32_t>(px), static_cast<int32_t>(py));
        if (f.inverted)
            r = 1 - r;
        if (r < threshold)
            return (d - 0.5) / x;
    }
    return 10;
}

bool NearBorder(const ReflectanceImage &image, const SymbolFrame &f, double v) {
    for (const double u : {0.0, f.width}) {
        const double px = f.X(u, v), py = f.Y(u, v);
        if (px < 2 || py < 2 || px > image.width - 2 || py > image.height - 2)
            return true;
    }
    return false;
}

// The codeword matrix corrected, with single-pixel reads (fineReads, asked
// for only then) standing in for what the aperture left unread when that
// alone does not decode: a reader's answer to "does it decode", though the
// grade stays with what the aperture saw.  finely says whether they were
// needed.  Either way only a correction within the margin counts (the
// matrix is left as read otherwise).
Correction Correct(std::vector<int> &matrix, const std::vector<int> &erasures, int checkCount, int columns,
                   const std::function<std::vector<std::vector<RowLine>>()> &fineReads, bool &finely) {
    finely = false;
    std::vector<int> aperture = matrix;
    Correction correction = CorrectCodewords(aperture, erasures, checkCount);
    if (Accepted(correction, checkCount)) {
        matrix = aperture;
        return correction;
    }
    correction.ok = false;
    const std::vector<std::vector<RowLine>> fineLines = fineReads();
    std::vector<int> fine = matrix, left;
    for (const int i : erasures) {
        std::vector<int> votes;
        for (const std::vector<RowLine> &set : fineLines)
            for (const RowLine &l : set)
                if (l.row == i / columns && !l.data.empty())
                    votes.push_back(l.data[i % columns]);
        const int value = Majority(votes, votes.size());
        if (value >= 0)
            fine[i] = value;
        else
            left.push_back(i);
    }
    if (left.size() == erasures.size())
        return correction;
    const Correction second = CorrectCodewords(fine, left, checkCount);
    if (!Accepted(second, checkCount))
        return correction;
    matrix = fine;
    finely = true;
    return second;
}

// Codeword print quality: the best level whose erasures, counting every
// codeword graded below it, still leave that level's unused correction.
int PrintQuality(const std::vector<CodewordResult> &codewords, int errors, int checkCount) {
    for (int level = 4; level >= 1; --level) {
        int below = 0;
        for (const CodewordResult &c : codewords)
            if (c.read < 0 || c.grade < level)
                ++below;
        if (UnusedCorrectionGrade(Uec(below, errors, checkCount)) >= level)
            return level;
    }
    return 0;
}

// The rows another image's report found: a line at each row's top and bottom
// edge, which ExtentOf turns back into the same band.
RowDiscovery RowsOf(const GradeReport &where) {
    RowDiscovery rows;
    rows.rows = where.rows;
    rows.level = where.level;
    for (const RowResult &row : where.rowResults)
        if (row.bottom > row.top)
            for (const double v : {row.top + 0.5, row.bottom - 0.5})
                rows.lines.push_back({v, row.row, {}});
    return rows;
}

// The narrowest quiet zones of the found rows, in X, at their middles.
struct QuietZones {
    double left = 10, right = 10;
};

QuietZones QuietZonesOf(const ReflectanceImage &image, const SymbolFrame &frame, const std::vector<RowResult> &rows,
                        float paper) {
    QuietZones quiet;
    for (const RowResult &row : rows)
        if (row.bottom > row.top) {
            const double middle = (row.top + row.bottom) / 2;
            quiet.left = std::min(quiet.left, QuietZone(image, frame, middle, paper / 2, -1));
            quiet.right = std::min(quiet.right, QuietZone(image, frame, middle, paper / 2, 1));
        }
    return quiet;
}

// Each codeword position's result into report, and the matrix of what was
// read with the positions left unread: a codeword is read when most of its
// row's scans read it the same.
void ReadCodewords(const RowScans &scans, int total, int columns, GradeReport &report, std::vector<int> &matrix,
                   std::vector<int> &erasures) {
    matrix.assign(total, 0);
    std::vector<int> agreeing;
    for (int i = 0; i < total; ++i) {
        CodewordResult c;
        c.row = i / columns;
        c.column = i % columns;
        c.left = scans.left[i];
        c.right = scans.right[i];
        c.decodability = scans.decodability[i];
        c.read = Majority(scans.reads[i], static_cast<size_t>(scans.scansOfRow[c.row]));
        if (c.read >= 0) {
            agreeing.clear();
            for (size_t k = 0; k < scans.reads[i].size(); ++k)
                agreeing.push_back(scans.reads[i][k] == c.read ? scans.grades[i][k] : 0);
            c.grade = MedianGrade(agreeing);
            matrix[i] = c.read;
        } else {
            erasures.push_back(i);
        }
        report.codewords.push_back(c);
    }
}

// The symbol's grades from a decoded report's parts.
void Conclude(GradeReport &report, int checkCount) {
    report.uec = Uec(report.erasures, report.errors, checkCount);
    report.uecGrade = UnusedCorrectionGrade(report.uec);
    report.printQualityGrade = PrintQuality(report.codewords, report.errors, checkCount);
    report.overall = std::min({report.startStopGrade, report.yieldGrade, report.uecGrade, report.printQualityGrade});
    if (report.readOnlyFinely)
        report.overall = 0;
}

// What the aperture's scans of the found rows measure, into report: rows,
// profile parameters, start/stop grade, codeword reads and yield; the matrix
// read and the positions left unread.
struct Measured {
    RowScans scans;
    QuietZones quiet;
    std::vector<int> matrix, erasures;
};

Measured Measure(const ReflectanceImage &image, const SymbolFrame &frame, int columns, float paper,
                 const GradeOptions &options, const RowDiscovery &discovery, GradeReport &report) {
    const double diameter = options.apertureModules * frame.module;
    const ApertureSampler aperture(image, frame, diameter, paper);
    Measured m;
    m.scans = ScanRows(aperture, frame, discovery.lines, discovery.rows, columns, diameter, options.scansPerRow);
    report.rowResults = m.scans.rows;
    report.profileParameters = m.scans.parameters;
    report.startStopGrade = m.scans.scans > 0 ? m.scans.startStopSum / m.scans.scans : 0;
    m.quiet = QuietZonesOf(image, frame, m.scans.rows, paper);
    const int total = discovery.rows * columns;
    ReadCodewords(m.scans, total, columns, report, m.matrix, m.erasures);
    report.erasures = static_cast<int>(m.erasures.size());
    report.yield = static_cast<double>(total - report.erasures) / total;
    report.yieldGrade = YieldGrade(report.yield);
    return m;
}

// Why a symbol whose correction failed does not decode.
std::string UncorrectedProblem(const ReflectanceImage &image, const SymbolFrame &frame, bool rowsMissing) {
    const bool cutOff = rowsMissing && (NearBorder(image, frame, 0) || NearBorder(image, frame, frame.height));
    return cutOff ? "does not decode: the symbol is cut off at the image border"
                  : "does not decode: more codewords are unread or wrong than its error correction can make good";
}

// The message of a corrected matrix into report, and the symbol's grades; the
// problem where its data do not make a message.
void Decode(const std::vector<int> &matrix, int checkCount, const GradeOptions &options, const QuietZones &quiet,
            GradeReport &report) {
    const int total = static_cast<int>(matrix.size());
    const int dataCount = total - checkCount;
    if (matrix[0] != dataCount) {
        report.problem = "does not decode: the length descriptor does not match the symbol";
        return;
    }
    report.dataCodewords = dataCount;
    try {
        const Message message = DecodeMessage(std::vector<int>(matrix.begin(), matrix.begin() + dataCount));
        report.message = message.bytes;
        report.readerInit = message.readerInit;
    } catch (const MessageError &e) {
        report.problem = std::string("does not decode: ") + e.what();
        return;
    }
    report.decoded = true;
    for (int i = 0; i < total; ++i)
        report.codewords[i].value = matrix[i];
    report.practice.clear();
    PracticeChecks(report, options, quiet.left, quiet.right);
    Conclude(report, checkCount);
}

// Grades the symbol of columns data columns in frame on paper of that
// reflectance; with where, only measures it there, along where's rows, and
// stops before decoding.
GradeReport GradeFound(const ReflectanceImage &image, const SymbolFrame &frame, int columns, float paper,
                       const GradeOptions &options, const GradeReport *where) {
    GradeReport report;
    report.found = true;
    report.frame = frame;
    report.columns = columns;

    const ApertureSampler plain(image, frame, 0, paper);
    bool localEdges = false;
    const RowDiscovery discovery = where ? RowsOf(*where) : FindRows(plain, frame, columns, localEdges);
    if (!discovery.problem.empty()) {
        report.problem = discovery.problem;
        return report;
    }
    report.rows = discovery.rows;
    report.level = discovery.level;
    const int checkCount = 2 << report.level;
    Measured m = Measure(image, frame, columns, paper, options, discovery, report);
    if (where) {
        report.dataCodewords = where->dataCodewords;
        PracticeChecks(report, options, m.quiet.left, m.quiet.right);
        return report;
    }

    const auto fineReads = [&] {
        std::vector<std::vector<RowLine>> sets{discovery.lines};
        if (!localEdges) {
            RowDiscovery local = DiscoverRows(plain, frame, columns, Edges::Local);
            if (local.problem.empty() && local.rows == discovery.rows && local.level == report.level)
                sets.push_back(std::move(local.lines));
        }
        return sets;
    };
    const Correction correction = Correct(m.matrix, m.erasures, checkCount, columns, fineReads, report.readOnlyFinely);
    PracticeChecks(report, options, m.quiet.left, m.quiet.right);
    if (!correction.ok) {
        report.problem = UncorrectedProblem(image, frame, m.scans.rowsMissing);
        return report;
    }
    report.errors = report.readOnlyFinely ? 0 : correction.errors;
    Decode(m.matrix, checkCount, options, m.quiet, report);
    return report;
}

// The located symbol's column count, with the frame's module taken from it;
// the problem when there is no symbol or its width fits no column count.
std::optional<std::string> Framed(const Located &located, SymbolFrame &frame, int &columns) {
    if (!located.found)
        return located.problem;
    frame = located.frame;
    columns = static_cast<int>(std::lround((frame.width / frame.module - 69) / 17));
    if (columns < 1 || columns > 30)
        return "no PDF417 symbol found: its width fits no column count";
    frame.module = frame.width / (17 * columns + 69);
    return std::nullopt;
}

GradeReport GradeLocated(const ReflectanceImage &image, const Located &located, const GradeOptions &options) {
    GradeReport report;
    SymbolFrame frame;
    int columns = 0;
    if (const std::optional<std::string> problem = Framed(located, frame, columns)) {
        report.problem = *problem;
        return report;
    }
    return GradeFound(image, frame, columns, Paper(located.extremes, frame.inverted), options, nullptr);
}

} // namespace

GradeReport GradeSymbol(const ReflectanceImage &image, const GradeOptions &options) {
    const Located located = LocateSymbol(image);
    if (!located.region)
        return GradeLocated(image, located, options);
    // Graded within its surroundings alone, as if cut out of the page.
    const PixelBox box = *located.region;
    const ReflectanceImage part = Crop(image, box);
    GradeReport report = GradeLocated(part, LocateSymbol(part), options);
    if (report.found) {
        report.frame.originX += box.x0;
        report.frame.originY += box.y0;
    }
    return report;
}

SymbolPlace PlaceSymbol(const ReflectanceImage &image) {
    SymbolPlace place;
    Located located = LocateSymbol(image);
    PixelBox box;
    if (located.region) {
        box = *located.region;
        located = LocateSymbol(Crop(image, box));
    }
    if (const std::optional<std::string> problem = Framed(located, place.frame, place.columns)) {
        place.problem = *problem;
        return place;
    }
    place.found = true;
    place.frame.originX += box.x0;
    place.frame.originY += box.y0;
    return place;
}

GradeReport MeasureAt(const ReflectanceImage &image, const GradeReport &where, const GradeOptions &options,
                      const std::string &problem) {
    const float paper = Paper(ReflectanceExtremes(image), where.frame.inverted);
    GradeReport report = GradeFound(image, where.frame, where.columns, paper, options, &where);
    report.problem = problem;
    return report;
}

} // namespace grading
