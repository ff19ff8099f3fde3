#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ImageFormat.h"
#include "Options.h"
#include "OutputFile.h"
#include "Plugin.h"
#include "RecordPlan.h"

// What one message came to.  The image, when made, waits in its temporary
// file for Commit, so that a caller can put results in place in its own order.
struct EncodeResult {
    std::optional<int32_t> status;     // the plug-in refused the message
    std::string error;                 // a file or a check failed
    int fileErrno = 0;                 // the system's reason of a file failure
    std::unique_ptr<OutputFile> file;  // written, not yet in place
    std::vector<std::string> notes;    // to print once the file is in place
    std::vector<std::string> warnings; // to print whatever happens
    std::string report;                // --grade's, for where pdf417-grade's goes
    bool unverified = false;           // failed --verify: kept beside the target, not in its place

    bool Failed() const { return status || !error.empty(); }
    // Puts the file in place, or an unverified one beside it; a failure
    // becomes the result's error.
    void Commit();
};

// The plug-in and one encoder for a run: one encoder serves every message, on
// any number of threads.
class EncodeSession {
public:
    EncodeSession(const Options &options, const RecordPlan &plan);

    // Encodes, writes to path ("-": standard output) and, when asked,
    // verifies.  Safe to call from several threads at once.
    EncodeResult Encode(const std::string &message, const std::string &path, ImageFormat format) const;

    const PluginEncoder &Encoder() const { return encoder; }

private:
    void Verify(const std::string &message, const RasterView &drawn, ImageFormat format, EncodeResult &result) const;

    const Options &options;
    const RecordPlan &plan;
    PluginLibrary plugin;
    PluginEncoder encoder;
};
