#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "GreyImage.h"
#include "Raster.h"

// The page's printer: --print-gain, --print-blur, --print-ink and
// --print-paper as pdf417-grade takes them.
struct PreviewPrinter {
    std::string gain = "0"; // "G" or "GX,GY", each in dots or with an X after it
    std::string blur = "0"; // sigma, dots
    std::string ink = "0.05", paper = "0.85";
};

// An outcome's image, to be printed and graded.
struct PreviewGradeRequest {
    Raster image;
    std::optional<double> ppi;
    PreviewPrinter printer;
    bool margin = false; // sweep the gain too, which takes many prints
};

// pdf417-grade --map's pixels: RGB, three bytes a pixel, row after row, and
// the image's resolution.
struct PreviewMap {
    int32_t width = 0, height = 0;
    std::vector<uint8_t> rgb;
    std::optional<double> ppi;
};

// An image printed and graded as pdf417-grade grades it with the same print
// flags, in the grader's own words and pictures.
struct PreviewGraded {
    // The page knows these by number, in this order (web/module.js).
    enum class Kind { Graded, Usage, NoSymbol };
    Kind kind = Kind::NoSymbol;
    std::string text;       // the report as pdf417-grade prints it, or why there is none
    std::string json;       // the report as pdf417-grade --json prints it
    double overall = 0;     // 0 when it does not decode
    GreyImage print;        // the simulated print, with the image's resolution
    PreviewMap map;         // pdf417-grade --map's picture, made a PNG only when asked for
    std::string marginSvg;  // pdf417-grade --margin-plot's SVG, when asked
    std::string marginText; // what --margin adds to the report
};

PreviewGraded GradePreview(const PreviewGradeRequest &request);

// pdf417-grade --print-model's PNG of a print, made only when asked for.
// Throws ToolError for pixels that are not its rows.
std::vector<uint8_t> PrintPng(const GreyImage &print);

// A printer profile the page was given, read by the tools' own reader: its
// settings as the Printer fields take them, or the refusal that names the
// field at fault.
struct PreviewProfileRequest {
    std::string text;
    std::optional<double> ppi; // the symbol's, which must be the printer's
};

struct PreviewProfile {
    std::string error;                                   // set when refused, as pdf417-grade --printer says it
    std::string field;                                   // the field at fault
    std::string gainAlong, gainAcross, blur, ink, paper; // dots, dots, dots, reflectance
    double printerResolution = 0;
    int scans = 0;
    std::string resolutionProblem; // set when the symbol's resolution is not the printer's
};

PreviewProfile ReadPreviewProfile(const PreviewProfileRequest &request);

// pdf417-grade --map's PNG of a map, made only when asked for.  Throws
// ToolError for pixels that are not its rows.
std::vector<uint8_t> MapPng(const PreviewMap &map);
