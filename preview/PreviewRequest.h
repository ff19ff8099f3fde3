#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Raster.h"
#include "zephrin_pmp.h"

// One request of the page: pdf417-encode's own symbol and record flags and
// the message bytes.
struct PreviewEncodeRequest {
    std::vector<std::string> flags;
    std::string message;
};

// The request taken through the tool's parser and record plan and encoded
// through the plug-in's entry table, as the tool does.
struct PreviewOutcome {
    // The page knows these by number, in this order (web/module.js).
    enum class Kind { Image, Refused, Usage, Error };
    Kind kind = Kind::Error;
    int32_t status = 0;     // what the plug-in returned
    std::string statusName; // for a refusal
    std::string text;       // a refusal explained, a usage or other error, in the tool's words
    std::string params;     // as --print-params prints them
    std::string notes;      // as the tool notes them before encoding
    Raster image;           // the plug-in's pixels, unchanged
    std::optional<double> ppi;
};

// Flags that would take the tool elsewhere (files, batches, another plug-in)
// are a usage error here.
PreviewOutcome RunPreview(const PreviewEncodeRequest &request);

// An image of an outcome, to be written as the tool writes it.
struct PreviewFileRequest {
    Raster image;
    std::optional<double> ppi;
    std::string format; // "png", "pbm" or "svg"
};

// The bytes pdf417-encode writes for this image.  Throws ToolError.
std::vector<uint8_t> PreviewFile(const PreviewFileRequest &request);

// The plug-in's entry table.  The plug-in is linked in: its export is
// called directly, as a loader's symbol would be.  Throws ToolError.
ZephrinPMPInterface LinkedInPlugin();

// An image that comes back from the page is checked before it is read.
// Throws ToolError unless its bits are its rows, no more and no fewer.
void CheckRaster(const Raster &image);

// The tools' own defaults, so that the page shows what the tools send.
struct PreviewDefaults {
    double resolution = 0;               // dpi
    double moduleWidth = 0;              // inches
    double rowHeight = 0;                // inches
    int32_t ecc = 0;                     // error-correction level
    double printGain = 0;                // dots
    double printBlur = 0;                // sigma, dots
    double printInk = 0, printPaper = 0; // reflectance
    uint32_t maxMessageBytes = 0;        // the longest message the tool reads
};

PreviewDefaults ToolDefaults();
