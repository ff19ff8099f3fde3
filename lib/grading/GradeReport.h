#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "PrintGrowth.h"
#include "PrintModel.h"
#include "SymbolFrame.h"

namespace grading {

struct GradeOptions {
    double apertureModules = 0.8; // the aperture's diameter, in X
    std::optional<double> ppi;    // the image's resolution, for the practice checks
    int scansPerRow = 10;
};

// One codeword position of the matrix.
struct CodewordResult {
    int row = 0, column = 0;
    int read = -1;  // the value most scans agree on, -1 when none
    int value = -1; // after correction, -1 when the symbol did not decode
    int grade = 0;  // its 15416 grade over the row's scans
    double decodability = 0;
    double left = 0, right = 0; // its place along the row, u
};

struct RowResult {
    int row = 0;
    double top = 0, bottom = 0; // v
    int scans = 0;
    double scanGrade = 0;      // mean of its profiles' grades
    double startStopGrade = 0; // mean of max(start, stop) over its profiles
    double rmin = 0, rmax = 0, sc = 0, mod = 0, defects = 0, decodability = 0;
};

struct Parameter {
    std::string name;
    double value = 0;
    double grade = 0;
};

struct PracticeCheck {
    std::string name;
    std::string measured;
    bool ok = true;
    std::string advice;
};

// Which image a report is of: the image as given, or a simulated print of it.
struct GradedImage {
    std::optional<PrintSettings> print; // the print's model, gains in dots
    double module = 0;                  // the printed symbol's X in dots, to give the gains in X
};

struct GradeReport {
    GradedImage graded;
    bool found = false;
    bool decoded = false;
    std::string problem; // why the symbol was not found or did not decode
    SymbolFrame frame;
    int rows = 0, columns = 0, level = -1;
    int dataCodewords = 0;
    int erasures = 0, errors = 0;
    double yield = 0, uec = 0;
    double startStopGrade = 0, yieldGrade = 0, uecGrade = 0, printQualityGrade = 0;
    double overall = 0;
    // Worst over every profile: the 15416 view of the whole symbol.
    std::vector<Parameter> profileParameters;
    std::vector<RowResult> rowResults;
    std::vector<CodewordResult> codewords; // row by row
    std::vector<PracticeCheck> practice;
    std::vector<uint8_t> message;
    bool readerInit = false;
    // Decoded only with codewords read from single pixels, which the
    // aperture's scans could not read: it decodes, and grades F.
    bool readOnlyFinely = false;
    // What the print did to the bars, where the caller measured it
    // (MeasurePrintGrowth); reported only then.
    std::optional<PrintGrowth> growth;
};

} // namespace grading
