#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "ImageFormat.h"
#include "PrintModel.h"
#include "PrintedGrade.h"
#include "PrinterProfile.h"

// Everything pdf417-grade's command line asks for.
struct GradeToolOptions {
    bool help = false, version = false;
    std::vector<std::string> images;
    std::optional<double> resolution;
    double aperture = 0.8;
    int minGrade = 2;
    bool json = false;
    std::optional<std::string> map;
    ImageFormat mapFormat = ImageFormat::Png;
    std::optional<std::pair<grading::GainSpec, grading::GainSpec>> gain;
    grading::PrintSettings print; // all but the gains
    bool printGiven = false;
    std::optional<std::string> printModel;
    bool margin = false, marginTable = false;
    std::optional<std::string> marginPlot;
    // The printer: measured, saved, given back.
    std::optional<double> printerResolution;
    std::optional<std::string> savePrinter;
    std::optional<grading::PrinterProfile> printer;
    grading::PrintGiven given;

    // Only the print's own settings choose the graded image.
    bool GradesPrint() const { return gain || printGiven || printer; }
    bool NeedsPrint() const { return GradesPrint() || printModel || margin || marginPlot; }
};

// Throws UsageError for anything it cannot make sense of.
GradeToolOptions ParseGradeCommandLine(int argc, const char *const *argv);

// The lines printed after a usage error.
const char *GradeShortUsage();

// --help and the man page, from the one option table.
std::string GradeHelpText();
std::string GradeManPage(const std::string &version, const std::string &date);
