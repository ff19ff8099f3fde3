#pragma once

#include <optional>
#include <string>

#include "PrintedGrade.h"
#include "PrinterProfile.h"
#include "Raster.h"

// pdf417-encode --grade: the image it draws, graded as it would print.
struct GradeRequest {
    bool grade = false;
    grading::PrintRequest print;
    std::optional<std::string> printModel;          // --print-model OUT.png
    std::optional<grading::PrinterProfile> printer; // --printer, under the flags that were given
    std::string printerFile;
    grading::PrintGiven given;

    bool Any() const { return grade || print.margin || printModel; }
};

// The flags' values, for the option table; UsageError names the flag.
void ParsePrintGain(GradeRequest &request, const std::string &value, const std::string &flag);
void ParsePrintBlur(GradeRequest &request, const std::string &value, const std::string &flag);
void ParsePrinter(GradeRequest &request, const std::string &path, const std::string &flag);
// --print-ink and --print-paper as pdf417-grade takes them: 0 to 1.
void ParsePrintReflectance(GradeRequest &request, const std::string &value, const std::string &flag,
                           double grading::PrintSettings::*setting);

struct GradeOutcome {
    std::string report; // the grade (and margin) for the user
    std::string error;  // set when the print would not pass: below C or not decoding
};

// Prints, grades and, when asked, writes the print and sweeps the margin;
// shaveX and shaveY are the image's own shaves, in pixels.  force replaces a
// read-only print file, as --force does the image.
GradeOutcome GradeDrawn(const GradeRequest &request, const RasterView &drawn, std::optional<double> ppi, int shaveX,
                        int shaveY, bool force);
