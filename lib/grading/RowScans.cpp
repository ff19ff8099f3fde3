/*
 * Scans each located row several times with the aperture and gathers the results at three levels:
 * per row, per codeword position and per parameter over the whole symbol. ScanRows asks ExtentOf
 * for each row's place, ScanRow spreads the scans over the band from ScanBand, and AddScan feeds
 * each profile to the row, the tally and the position lists. Positions are indexed r * columns + c
 * throughout.
 */
#include "RowScans.h"

#include <algorithm>

#include "Grades.h"

namespace grading {

namespace {

// The profile parameters across all scans: the worst value and the mean grade.
struct ParameterTally {
    double sumSc = 0, sumRmin = 0, sumEc = 0, sumMod = 0, sumDefects = 0, sumDecodability = 0;
    // Each worst value starts at its best end, so the first scan can only make it worse: Rmin and
    // defects are worst when high, the others when low.
    double worstSc = 1, worstRmin = 0, worstEc = 1, worstMod = 1, worstDefects = 0, worstDecodability = 1;

    void Add(const ProfileScan &s) {
        sumSc += SymbolContrastGrade(s.sc);
        sumRmin += ReflectanceGrade(s.rmin, s.rmax);
        sumEc += EdgeContrastGrade(s.ecmin);
        // Without any contrast, modulation and defects get grade 0 and their measured values are
        // not graded.
        sumMod += s.sc > 0 ? ModulationGrade(s.mod) : 0;
        sumDefects += s.sc > 0 ? DefectsGrade(s.defects) : 0;
        sumDecodability += DecodabilityGrade(s.decodability);
        worstSc = std::min(worstSc, s.sc);
        worstRmin = std::max(worstRmin, s.rmin);
        worstEc = std::min(worstEc, s.ecmin);
        worstMod = std::min(worstMod, s.mod);
        worstDefects = std::max(worstDefects, s.defects);
        worstDecodability = std::min(worstDecodability, s.decodability);
    }

    std::vector<Parameter> Parameters(int scans) const {
        // No scans means no row was found; the early return also avoids dividing by zero.
        if (scans == 0)
            return {};
        const double n = scans;
        return {
            {"symbol contrast", worstSc, sumSc / n},     {"Rmin", worstRmin, sumRmin / n},
            {"edge contrast ECmin", worstEc, sumEc / n}, {"modulation", worstMod, sumMod / n},
            {"defects", worstDefects, sumDefects / n},   {"decodability", worstDecodability, sumDecodability / n},
        };
    }
};

// The band of a row in which the aperture lies wholly inside it, or its
// middle when the row is lower than the aperture.
std::pair<double, double> ScanBand(const RowResult &row, double apertureDiameter) {
    const double height = row.bottom - row.top;
    // A row from 10 to 18 with an aperture of 3 gives the band 11.5 to 16.5. A row no higher than
    // the aperture gives a band of zero height, so its scans all run along the middle.
    const double bandTop = height > apertureDiameter ? row.top + apertureDiameter / 2 : row.top + height / 2;
    const double bandBottom = height > apertureDiameter ? row.bottom - apertureDiameter / 2 : bandTop;
    return {bandTop, bandBottom};
}

// One scan of row r into the row's result, the tally and the codeword
// positions' reads.
void AddScan(const ProfileScan &s, int r, int columns, int scans, RowResult &row, ParameterTally &tally,
             RowScans &out) {
    tally.Add(s);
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
        out.reads[at].push_back(ch.codeword);
        out.grades[at].push_back(CharacterGrade(s, ch));
        // Dividing each share by scans makes the sum a mean once the row's last scan is added;
        // scans must therefore be the number of calls made for this row.
        out.decodability[at] += ch.decodability / scans;
        // A scan that found no width here leaves the earlier position alone; otherwise the latest
        // scan's position stands.
        if (ch.right > ch.left) {
            out.left[at] = ch.left;
            out.right[at] = ch.right;
        }
    }
}

// Row r scanned scans times over its band.
RowResult ScanRow(RowProfiles &profiles, const RowExtent &extent, int r, int columns, int scans,
                  double apertureDiameter, ParameterTally &tally, RowScans &out) {
    RowResult row;
    row.row = r;
    row.top = extent.top;
    row.bottom = extent.bottom;
    row.scans = scans;
    // These three are lowered by std::min in AddScan, so they must start at 1; starting from 0
    // they would stay there.
    row.sc = 1;
    row.mod = 1;
    row.decodability = 1;
    const auto [bandTop, bandBottom] = ScanBand(row, apertureDiameter);
    for (int c = 0; c < columns; ++c) {
        out.reads[r * columns + c].reserve(static_cast<size_t>(scans));
        out.grades[r * columns + c].reserve(static_cast<size_t>(scans));
    }
    double scanGradeSum = 0, startStop = 0;
    for (int k = 0; k < scans; ++k) {
        // Scans sit at the middles of equal slices: ten over a band from 2 to 12 run at 2.5, 3.5
        // and so on to 11.5.
        const double v = bandTop + (k + 0.5) * (bandBottom - bandTop) / scans;
        // The row number fixes the cluster its characters must belong to, r % 3, which discovery
        // did not know yet.
        const ProfileScan &s = profiles.At(v, r % 3);
        scanGradeSum += s.grade;
        // The better of the two patterns counts in each scan, so damage to one side alone does not
        // lower this grade.
        startStop += std::max(s.startGrade, s.stopGrade);
        AddScan(s, r, columns, scans, row, tally, out);
    }
    row.scanGrade = scanGradeSum / scans;
    row.startStopGrade = startStop / scans;
    // The sum is kept undivided beside the scan count, so a mean over the symbol weighs each
    // profile equally.
    out.startStopSum += startStop;
    out.scans += scans;
    return row;
}

} // namespace

RowScans ScanRows(const ApertureSampler &aperture, const SymbolFrame &frame, const std::vector<RowLine> &lines,
                  int rows, int columns, double apertureDiameter, int scansPerRow) {
    const int total = rows * columns;
    RowScans out;
    out.reads.resize(total);
    out.grades.resize(total);
    out.decodability.assign(total, 0);
    out.left.assign(total, 0);
    out.right.assign(total, 0);
    out.scansOfRow.assign(rows, 0);
    RowProfiles profiles(aperture, frame, columns);
    const int scans = std::max(10, scansPerRow);
    ParameterTally tally;
    for (int r = 0; r < rows; ++r) {
        const RowExtent extent = ExtentOf(lines, r, frame.height);
        // A row that was not found still gets an entry, so rows[r] stays row r; its positions keep
        // empty reads and a scan count of 0.
        if (extent.Empty()) {
            out.rowsMissing = true;
            RowResult missing;
            missing.row = r;
            out.rows.push_back(missing);
            continue;
        }
        out.scansOfRow[r] = scans;
        out.rows.push_back(ScanRow(profiles, extent, r, columns, scans, apertureDiameter, tally, out));
    }
    out.parameters = tally.Parameters(out.scans);
    return out;
}

} // namespace grading
