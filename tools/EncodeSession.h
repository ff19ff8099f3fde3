#pragma once

#include <string>

#include "ImageFormat.h"
#include "Options.h"
#include "Plugin.h"
#include "RecordPlan.h"

// The plug-in and one encoder for a run: one encoder serves every message.
class EncodeSession {
public:
    EncodeSession(const Options &options, const RecordPlan &plan);

    // Encodes, writes to path ("-": standard output) and, when asked,
    // verifies.  Throws EncodeFailure or ToolError.
    void EncodeTo(const std::string &message, const std::string &path, ImageFormat format) const;

private:
    const Options &options;
    const RecordPlan &plan;
    PluginLibrary plugin;
    PluginEncoder encoder;
};
