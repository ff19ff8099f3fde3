#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "GreyImage.h"
#include "Raster.h"

// The page's printer: --print-gain and --print-blur as the tools take them.
struct PreviewPrinter {
    std::string gain = "0"; // "G" or "GX,GY", each in dots or with an X after it
    std::string blur = "0"; // sigma, dots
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

// pdf417-grade --map's PNG of a map, made only when asked for.  Throws
// ToolError for pixels that are not its rows.
std::vector<uint8_t> MapPng(const PreviewMap &map);
