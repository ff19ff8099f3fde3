#pragma once

#include <vector>

#include "GradeReport.h"
#include "RowDiscovery.h"
#include "ScanProfile.h"

namespace grading {

// What the aperture's scans of every row saw.
struct RowScans {
    std::vector<RowResult> rows;
    // Per codeword position, row by row: each scan's value (-1 unread) and grade.
    std::vector<std::vector<int>> reads, grades;
    std::vector<double> decodability; // mean over the row's scans
    std::vector<double> left, right;  // where along the row it was found, u
    std::vector<int> scansOfRow;
    int scans = 0;                     // profiles in all
    double startStopSum = 0;           // of max(start, stop) over every profile
    std::vector<Parameter> parameters; // worst value, mean grade over every profile
    bool rowsMissing = false;
};

// Scans each found row scansPerRow times (at least ten), spread over the band
// of the row in which the aperture lies wholly inside it, or along its middle
// when the row is lower than the aperture.
RowScans ScanRows(const ApertureSampler &aperture, const SymbolFrame &frame, const std::vector<RowLine> &lines,
                  int rows, int columns, double apertureDiameter, int scansPerRow);

} // namespace grading
