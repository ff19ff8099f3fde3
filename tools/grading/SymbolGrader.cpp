/*
 * Grades one PDF417 symbol from a reflectance image, from locating it to an overall grade.
 * Discovered rows give each row a band, at least ten profiles are scanned through the aperture in
 * each band, and their reads are put to the vote codeword by codeword. The voted matrix goes
 * through error correction and message decoding, and the erasures and errors this took feed the
 * final grades. Codewords are held row by row, at index row * columns + column, in every array.
 * Each step needs the one before it, and a failure ends the grading with report.problem set.
 */
#include "SymbolGrader.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>

#include "Grades.h"
#include "MessageDecoder.h"
#include "ReedSolomon929.h"
#include "RowDiscovery.h"
#include "ScanProfile.h"
#include "SymbolLocator.h"

namespace grading {

namespace {

// Check codewords kept back for detection, as a verifier counts them.
constexpr int kDetectionReserve = 2;

// The most frequent value, when it has a strict majority of count votes.
int Majority(const std::vector<int> &values, size_t count) {
    // Unread values (-1) get no tally but still weigh in count: of 10 scans, 5 equal reads are not
    // enough, 6 are. No values at all give -1.
    std::map<int, size_t> tally;
    for (const int v : values)
        if (v >= 0)
            ++tally[v];
    for (const auto &[value, n] : tally)
        if (2 * n > count)
            return value;
    return -1;
}

// The grade at least half of the scans reach.
int MedianGrade(std::vector<int> grades) {
    if (grades.empty())
        return 0;
    // Sorted from best to worst, 10 grades are read at index 4, so five of them are at least as
    // good as the result.
    std::sort(grades.begin(), grades.end(), std::greater<int>());
    return grades[(grades.size() - 1) / 2];
}

// The share of error correction left over. An erasure uses one check codeword and an error two:
// with 32 check codewords, 4 erasures and 3 errors use 10 of 30, leaving 0.67. At level 0 the
// reserve takes both check codewords, so the result is 1 for an untouched symbol and 0 otherwise.
double Uec(int erasures, int errors, int checkCount) {
    const int usable = checkCount - kDetectionReserve;
    const int used = erasures + 2 * errors;
    if (usable <= 0)
        return used == 0 ? 1.0 : 0.0;
    return std::clamp(1.0 - static_cast<double>(used) / usable, 0.0, 1.0);
}

int RecommendedLevel(int dataCodewords) {
    return dataCodewords <= 40 ? 2 : dataCodewords <= 160 ? 3 : dataCodewords <= 320 ? 4 : 5;
}

// Takes doubles only, so formats must use %f forms, whole numbers as %.0f. Values the format does
// not name are ignored, and text beyond 159 characters is cut.
std::string Format(const char *format, double a, double b = 0, double c = 0) {
    char buffer[160];
    std::snprintf(buffer, sizeof buffer, format, a, b, c);
    return buffer;
}

// The reflectance of the symbol's light ground, from an evenly spaced sample of the pixels. It
// takes the value one hundredth in from the bright end, or from the dark end for an inverted
// symbol, so that a few extreme pixels do not set it: with 100 samples, index 98 or 1. The image
// must have at least one pixel.
float Paper(const ReflectanceImage &image, bool inverted) {
    std::vector<float> sample;
    // Whole steps keep the sample below twice 65536 pixels, however large the image.
    const size_t step = std::max<size_t>(1, image.r.size() / 65536);
    for (size_t i = 0; i < image.r.size(); i += step)
        sample.push_back(image.r[i]);
    const size_t at = inverted ? sample.size() / 100 : sample.size() - 1 - sample.size() / 100;
    std::nth_element(sample.begin(), sample.begin() + static_cast<std::ptrdiff_t>(at), sample.end());
    return inverted ? 1.0f - sample[at] : sample[at];
}

// Appends the advice on the symbol's dimensions to the report; no grade depends on it. Checks
// whose input is not yet known are left out, which is why GradeSymbol clears the list and calls
// this again once the data codewords are counted.
void PracticeChecks(GradeReport &report, const GradeOptions &options, double quietLeft, double quietRight) {
    const double x = report.frame.module;
    std::vector<PracticeCheck> &p = report.practice;
    if (options.ppi && *options.ppi > 0) {
        // At 600 dpi a module of 6.4 pixels is 0.271 mm or 10.7 mils, and fails the check below
        // for being 0.4 from a whole number of dots.
        const double inches = x / *options.ppi;
        p.push_back({"module width X", Format("%.3f mm, %.1f mils, %.2f dots", inches * 25.4, inches * 1000, x),
                     std::fabs(x - std::round(x)) < 0.05, "X should be a whole number of printer dots"});
    } else {
        p.push_back({"module width X", Format("%.2f dots (resolution unknown: give --resolution)", x),
                     std::fabs(x - std::round(x)) < 0.05, "X should be a whole number of printer dots"});
    }
    // The 0.05 taken off here and below allows for measuring error, so 1.96 still passes as 2.
    p.push_back({"module width in dots", Format("%.2f", x), x >= 2 - 0.05,
                 "modules under 2 dots wide print unreliably: use a wider module"});
    if (report.rows > 0) {
        const double rowHeight = report.frame.height / report.rows / x;
        p.push_back({"row height", Format("%.2f X", rowHeight), rowHeight >= 3 - 0.05,
                     "rows should be at least 3 X high"});
    }
    const double quiet = std::min(quietLeft, quietRight);
    p.push_back({"quiet zones", Format("left %.1f X, right %.1f X", quietLeft, quietRight), quiet >= 2 - 0.05,
                 "leave at least 2 X clear on both sides"});
    // Needs the data codeword count, so it is missing from the report of a symbol that fails to
    // correct.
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
    // With modules of 3 pixels, a first dark pixel at d = 6.5 means 6 clear pixels, so 2 X.
    // Leaving the image ends the zone just as a dark pixel does.
    for (double d = 0.5; d <= 10 * x; d += 1) {
        const double u = side < 0 ? -d : f.width + d;
        const double px = f.X(u, v), py = f.Y(u, v);
        if (px < 0 || py < 0 || px >= image.width || py >= image.height)
            return (d - 0.5) / x;
        // The bounds test above has ruled out negative positions, so the cast picks the pixel the
        // point lies in.
        float r = image.At(static_cast<int32_t>(px), static_cast<int32_t>(py));
        if (f.inverted)
            r = 1 - r;
        if (r < threshold)
            return (d - 0.5) / x;
    }
    return 10;
}

// Whether either end of the symbol's line at v lies within 2 pixels of the image's edge or beyond
// it; used to tell a symbol cut off by the image from a badly printed one.
bool NearBorder(const ReflectanceImage &image, const SymbolFrame &f, double v) {
    for (const double u : {0.0, f.width}) {
        const double px = f.X(u, v), py = f.Y(u, v);
        if (px < 2 || py < 2 || px > image.width - 2 || py > image.height - 2)
            return true;
    }
    return false;
}

} // namespace

// On each early return, problem says why and what was filled in until then stays in the report, so
// callers must look at decoded before they use the message or the overall grade.
GradeReport GradeSymbol(const ReflectanceImage &image, const GradeOptions &options) {
    GradeReport report;
    const Located located = LocateSymbol(image);
    if (!located.found) {
        report.problem = located.problem;
        return report;
    }
    report.found = true;
    SymbolFrame frame = located.frame;
    // A symbol is 17 modules wide per data column plus 69 for the start and stop patterns and the
    // two row indicators. A measured width of 138.2 modules gives 69.2 / 17 = 4.07, so 4 columns.
    const int columns = static_cast<int>(std::lround((frame.width / frame.module - 69) / 17));
    if (columns < 1 || columns > 30) {
        report.found = false;
        report.problem = "no PDF417 symbol found: its width fits no column count";
        return report;
    }
    // The module is worked out again from the whole width, so that the 17 * columns + 69 modules
    // fill the frame exactly and a small error does not add up across it.
    frame.module = frame.width / (17 * columns + 69);
    report.frame = frame;
    report.columns = columns;
    const double x = frame.module;
    const float paper = Paper(image, frame.inverted);

    // Which row each pixel line crosses, from its row indicators; where the
    // global threshold reads too little, with local thresholds.
    const ApertureSampler plain(image, frame, 0, paper);
    const double step = x / 4;
    const double u0 = -2 * x;
    // Quarter-module samples from 2 X before the symbol to 2 X after it; the same three values
    // serve all the aperture profiles below.
    const int count = static_cast<int>((frame.width + 4 * x) / step) + 1;
    RowDiscovery discovery = DiscoverRows(plain, frame, columns, Edges::Global);
    bool localEdges = false;
    // The global result is replaced only by a local one without a problem, so otherwise the first
    // problem is the one reported.
    if (!discovery.problem.empty()) {
        RowDiscovery local = DiscoverRows(plain, frame, columns, Edges::Local);
        if (local.problem.empty()) {
            discovery = std::move(local);
            localEdges = true;
        }
    }
    if (!discovery.problem.empty()) {
        report.problem = discovery.problem;
        return report;
    }
    // Rows no line found with the global threshold may show with local ones;
    // a line keeps what it read first.
    // A shape read from a few lines only may be wrong: the one that finds
    // more of its rows wins.
    const auto rowsSeen = [&](const RowDiscovery &d) {
        // Sized by d.rows, so it may only be called on a discovery without a problem, whose rows
        // lie between 3 and 90.
        std::vector<bool> seen(d.rows, false);
        for (const RowLine &l : d.lines)
            if (l.row >= 0 && l.row < d.rows)
                seen[l.row] = true;
        return static_cast<int>(std::count(seen.begin(), seen.end(), true));
    };
    if (!localEdges && rowsSeen(discovery) < discovery.rows) {
        RowDiscovery local = DiscoverRows(plain, frame, columns, Edges::Local);
        // Lines are paired by index below, which holds only if both passes cover the same
        // positions.
        if (local.problem.empty() && local.lines.size() == discovery.lines.size()) {
            if (local.rows == discovery.rows && local.level == discovery.level) {
                for (size_t i = 0; i < local.lines.size(); ++i)
                    if (discovery.lines[i].row < 0)
                        discovery.lines[i] = local.lines[i];
            } else if (rowsSeen(local) > rowsSeen(discovery)) {
                discovery = std::move(local);
            }
            // Set even where the local shape lost: the local pass has been weighed already and is
            // not run again if correction fails.
            localEdges = true;
        }
    }
    const std::vector<RowLine> &lines = discovery.lines;
    const int rows = discovery.rows;
    report.level = discovery.level;
    report.rows = rows;
    // Level 0 has 2 check codewords and each further level doubles them, so level 5 has 64.
    const int checkCount = 2 << report.level;
    const int total = rows * columns;

    // Ten or more profiles through the aperture across every row found.
    const ApertureSampler aperture(image, frame, options.apertureModules * x, paper);
    std::vector<std::vector<int>> reads(total), grades(total);
    std::vector<double> decodability(total, 0);
    std::vector<double> lefts(total, 0), rights(total, 0);
    std::vector<int> scanCount(rows, 0);
    double startStopSum = 0;
    int scansAll = 0;
    double sumSc = 0, sumRmin = 0, sumEc = 0, sumMod = 0, sumDefects = 0, sumDecodability = 0;
    double worstSc = 1, worstRmin = 0, worstEc = 1, worstMod = 1, worstDefects = 0, worstDecodability = 1;
    double worstRmax = 0;
    const int scans = std::max(10, options.scansPerRow);
    bool rowsMissing = false;
    double quietLeft = 10, quietRight = 10;
    for (int r = 0; r < rows; ++r) {
        RowResult row;
        row.row = r;
        // The longest run of lines that read this row, lines that read no
        // row not breaking it: a stray misread elsewhere does not stretch it.
        double top = 1e300, bottom = -1e300;
        // On equal counts the first run stays. Lines reading 4, 4, none, 4, 5 give row 4 a run of
        // three reads whose band spans four lines.
        int bestCount = 0;
        for (size_t i = 0; i < lines.size();) {
            if (lines[i].row != r) {
                ++i;
                continue;
            }
            size_t j = i, last = i;
            int count = 0;
            while (j < lines.size() && (lines[j].row == r || lines[j].row < 0)) {
                if (lines[j].row == r) {
                    last = j;
                    ++count;
                }
                ++j;
            }
            if (count > bestCount) {
                bestCount = count;
                top = lines[i].v - 0.5;
                bottom = lines[last].v + 0.5;
            }
            // Continues after the last line that read this row, so unread lines behind it are not
            // taken into the band.
            i = last + 1;
        }
        // No row reaches past the symbol's own edges, which blur may smear.
        top = std::max(top, 0.0);
        bottom = std::min(bottom, frame.height);
        // No line read this row. It gets no scans, so all its codewords become erasures below, and
        // rowsMissing lets a failure be put down to the image's border.
        if (top > bottom) {
            rowsMissing = true;
            report.rowResults.push_back(row);
            continue;
        }
        row.top = top;
        row.bottom = bottom;
        row.scans = scans;
        scanCount[r] = scans;
        double scanGradeSum = 0, rowStartStop = 0;
        // These three keep the lowest value of the scans and so must start at their best.
        row.sc = 1;
        row.mod = 1;
        row.decodability = 1;
        // Spread over the band where the aperture lies wholly inside the row,
        // or along its middle when the row is lower than the aperture.
        const double diameter = options.apertureModules * x;
        // In a row from 0 to 20 with an aperture 4 wide the centres keep between 2 and 18. In a
        // row lower than the aperture both ends meet, and every scan runs along the same line.
        const double bandTop = bottom - top > diameter ? top + diameter / 2 : (top + bottom) / 2;
        const double bandBottom = bottom - top > diameter ? bottom - diameter / 2 : (top + bottom) / 2;
        for (int k = 0; k < scans; ++k) {
            // Each scan sits in the middle of its share of the band: ten between 2 and 18 run from
            // 2.8 to 17.2.
            const double v = bandTop + (k + 0.5) * (bandBottom - bandTop) / scans;
            // The row is known by now, so its cluster, r % 3, is passed on, where DiscoverRows had
            // to pass -1.
            const ProfileScan s = AnalyseProfile(aperture.Line(u0, step, count, v), u0, step, columns, r % 3);
            scanGradeSum += s.grade;
            // The better of the two patterns counts, so damage at one end alone does not lower the
            // scan's start and stop grade.
            const int startStop = std::max(s.startGrade, s.stopGrade);
            rowStartStop += startStop;
            ++scansAll;
            sumSc += SymbolContrastGrade(s.sc);
            sumRmin += ReflectanceGrade(s.rmin, s.rmax);
            sumEc += EdgeContrastGrade(s.ecmin);
            // Modulation and defects are measured relative to the symbol contrast, so without any
            // contrast they are graded 0.
            sumMod += s.sc > 0 ? ModulationGrade(s.mod) : 0;
            sumDefects += s.sc > 0 ? DefectsGrade(s.defects) : 0;
            sumDecodability += DecodabilityGrade(s.decodability);
            worstSc = std::min(worstSc, s.sc);
            // For Rmin and defects higher is worse, hence the maximum where the other parameters
            // take the minimum.
            worstRmin = std::max(worstRmin, s.rmin);
            worstRmax = std::max(worstRmax, s.rmax);
            worstEc = std::min(worstEc, s.ecmin);
            worstMod = std::min(worstMod, s.mod);
            worstDefects = std::max(worstDefects, s.defects);
            worstDecodability = std::min(worstDecodability, s.decodability);
            row.rmin = std::max(row.rmin, s.rmin);
            row.rmax = std::max(row.rmax, s.rmax);
            row.sc = std::min(row.sc, s.sc);
            row.mod = std::min(row.mod, s.mod);
            row.defects = std::max(row.defects, s.defects);
            row.decodability = std::min(row.decodability, s.decodability);
            for (int c = 0; c < columns; ++c) {
                // Character 0 is the left row indicator, so data column c is character c + 1.
                const CharacterScan &ch = s.characters[c + 1];
                const int at = r * columns + c;
                reads[at].push_back(ch.codeword);
                grades[at].push_back(CharacterGrade(s, ch));
                decodability[at] += ch.decodability / scans;
                // A scan that did not place the character leaves the edges of an earlier one
                // standing.
                if (ch.right > ch.left) {
                    lefts[at] = ch.left;
                    rights[at] = ch.right;
                }
            }
        }
        row.scanGrade = scanGradeSum / scans;
        row.startStopGrade = rowStartStop / scans;
        startStopSum += rowStartStop;
        const double middle = (top + bottom) / 2;
        // Taken from single pixels along the row's middle, with half the paper's reflectance as
        // the limit; the narrowest zone of all rows is what gets reported.
        quietLeft = std::min(quietLeft, QuietZone(image, frame, middle, paper / 2, -1));
        quietRight = std::min(quietRight, QuietZone(image, frame, middle, paper / 2, 1));
        report.rowResults.push_back(row);
    }

    // Unread codewords keep 0 as a filler in the matrix, and only the erasure list tells them from
    // a codeword that was read as 0.
    std::vector<int> matrix(total, 0), erasures;
    int readCount = 0;
    for (int i = 0; i < total; ++i) {
        CodewordResult c;
        c.row = i / columns;
        c.column = i % columns;
        c.left = lefts[i];
        c.right = rights[i];
        c.decodability = decodability[i];
        // The votes are counted against all of the row's scans, so unread ones weigh against a
        // codeword.
        c.read = Majority(reads[i], static_cast<size_t>(scanCount[c.row]));
        if (c.read >= 0) {
            std::vector<int> agreeing;
            // A scan that read something else enters as 0 and pulls the median down: agreeing
            // grades 4, 4, 3, 3, 2, 2 with four such zeros give 2, where the six alone would give
            // 3.
            for (size_t k = 0; k < reads[i].size(); ++k)
                agreeing.push_back(reads[i][k] == c.read ? grades[i][k] : 0);
            c.grade = MedianGrade(agreeing);
            matrix[i] = c.read;
            ++readCount;
        } else {
            erasures.push_back(i);
        }
        report.codewords.push_back(c);
    }
    report.yield = static_cast<double>(readCount) / total;
    report.yieldGrade = YieldGrade(report.yield);
    report.startStopGrade = scansAll > 0 ? startStopSum / scansAll : 0;
    // With no scans there is nothing to average, and the parameters stay out of the report.
    if (scansAll > 0) {
        const double n = scansAll;
        report.profileParameters = {
            {"symbol contrast", worstSc, sumSc / n},      {"Rmin", worstRmin, sumRmin / n},
            {"edge contrast ECmin", worstEc, sumEc / n},  {"modulation", worstMod, sumMod / n},
            {"defects", worstDefects, sumDefects / n},    {"decodability", worstDecodability, sumDecodability / n},
        };
    }

    Correction correction = CorrectCodewords(matrix, erasures, checkCount);
    // Counted from the aperture's reads and left so even when the finer reads below fill some of
    // them in.
    report.erasures = static_cast<int>(erasures.size());
    PracticeChecks(report, options, quietLeft, quietRight);
    if (!correction.ok) {
        // What the aperture leaves unread, single pixels may still read: a
        // reader's answer to "does it decode", though the grade stays with
        // what the aperture saw.
        RowDiscovery local;
        // If the local pass was used before, local stays empty with 0 rows, so it never counts as
        // the same shape and only the existing lines vote.
        if (!localEdges)
            local = DiscoverRows(plain, frame, columns, Edges::Local);
        const bool sameShape = local.problem.empty() && local.rows == rows && local.level == report.level;
        std::vector<int> fine = matrix, left;
        for (const int i : erasures) {
            const int r = i / columns, c = i % columns;
            std::vector<int> votes;
            const std::vector<RowLine> *sets[2] = {&lines, sameShape ? &local.lines : nullptr};
            for (const std::vector<RowLine> *set : sets)
                if (set != nullptr)
                    for (const RowLine &l : *set)
                        if (l.row == r && !l.data.empty())
                            votes.push_back(l.data[c]);
            // Lines that read nothing here still count, so 3 equal reads among 7 lines do not
            // settle the codeword.
            const int value = Majority(votes, votes.size());
            if (value >= 0)
                fine[i] = value;
            else
                left.push_back(i);
        }
        // Correction is tried again only if at least one erasure was filled, as the input would
        // otherwise be unchanged.
        if (left.size() < erasures.size()) {
            correction = CorrectCodewords(fine, left, checkCount);
            if (correction.ok) {
                matrix = fine;
                report.readOnlyFinely = true;
            }
        }
    }
    if (!correction.ok) {
        // Blames the border only when a whole row went unseen and the symbol's top or bottom edge
        // reaches it.
        const bool cutOff = rowsMissing && (NearBorder(image, frame, 0) || NearBorder(image, frame, frame.height));
        report.problem = cutOff ? "does not decode: the symbol is cut off at the image border"
                                : "does not decode: more codewords are unread or wrong than its error correction "
                                  "can make good";
        return report;
    }
    // The errors of a finer read belong to another set of codewords than the aperture's erasures,
    // so they are not counted with them.
    report.errors = report.readOnlyFinely ? 0 : correction.errors;
    const int dataCount = total - checkCount;
    // The first codeword states how many data codewords there are, itself included: 10 rows of 4
    // columns at level 2 leave 40 - 8 = 32. A mismatch means the shape or the correction is wrong.
    if (matrix[0] != dataCount) {
        report.problem = "does not decode: the length descriptor does not match the symbol";
        return report;
    }
    report.dataCodewords = dataCount;
    try {
        const Message message = DecodeMessage(std::vector<int>(matrix.begin(), matrix.begin() + dataCount));
        report.message = message.bytes;
        report.readerInit = message.readerInit;
    } catch (const MessageError &e) {
        report.problem = std::string("does not decode: ") + e.what();
        return report;
    }
    report.decoded = true;
    // The value from the final matrix is kept beside what the scans read, so the two can differ
    // where an error was corrected.
    for (int i = 0; i < total; ++i)
        report.codewords[i].value = matrix[i];
    report.practice.clear();
    PracticeChecks(report, options, quietLeft, quietRight);

    report.uec = Uec(report.erasures, report.errors, checkCount);
    report.uecGrade = UnusedCorrectionGrade(report.uec);
    // Codeword print quality: the best level whose erasures, counting every
    // codeword graded below it, still leave that level's unused correction.
    report.printQualityGrade = 0;
    // Codewords under the level are treated as if unread. With 32 check codewords and no errors, 6
    // such codewords leave 1 - 6 / 30 = 0.8, which must itself earn the level. Going down from 4,
    // the first level that holds is the best; if none does, the grade stays 0.
    for (int level = 4; level >= 1; --level) {
        int below = 0;
        for (const CodewordResult &c : report.codewords)
            if (c.read < 0 || c.grade < level)
                ++below;
        if (UnusedCorrectionGrade(Uec(below, report.errors, checkCount)) >= level) {
            report.printQualityGrade = level;
            break;
        }
    }
    // The weakest of the four decides. The profile parameters and the practice checks are reported
    // but are not among them.
    report.overall = std::min({report.startStopGrade, report.yieldGrade, report.uecGrade, report.printQualityGrade});
    // A symbol that only single pixels could read did not decode through the aperture, so it gets
    // the lowest grade although its message is given.
    if (report.readOnlyFinely)
        report.overall = 0;
    return report;
}

} // namespace grading
