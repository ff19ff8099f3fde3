#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "ImageFormat.h"
#include "Raster.h"

// One request of the page: pdf417-encode's own symbol and record flags and
// the message bytes, taken through the tool's parser and record plan and
// encoded through the plug-in's entry table, as the tool does.
struct PreviewOutcome {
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
PreviewOutcome RunPreview(const std::vector<std::string> &flags, const std::string &message);

// The bytes pdf417-encode writes for this image.  Throws ToolError.
std::vector<uint8_t> PreviewFile(const PreviewOutcome &outcome, ImageFormat format);
