#include "EncodeSession.h"

#include "ImageFiles.h"
#include "Numbers.h"
#include "ToolErrors.h"
#include "Verify.h"

EncodeSession::EncodeSession(const Options &options, const RecordPlan &plan)
    : options(options), plan(plan), plugin(options.plugin), encoder(plugin) {}

void EncodeSession::EncodeTo(const std::string &message, const std::string &path, ImageFormat format) const {
    const EncodedImage image = encoder.Encode(plan.Records(), message);
    const PMPImageBuffer &buffer = image.Buffer();
    const RasterView view{buffer.data, buffer.width, buffer.height};
    const bool toStdout = path == "-";
    if (toStdout) {
        WriteImage(stdout, format, view, plan.Report().resolution);
        if (std::fflush(stdout) != 0)
            throw ToolError("cannot write to standard output");
    } else {
        WriteImageFile(path, format, view, plan.Report().resolution);
    }
    if (options.verbose) {
        std::fprintf(stderr, "pdf417-encode: wrote %s: %s, %d x %d pixels", toStdout ? "standard output" : path.c_str(),
                     FormatName(format), view.width, view.height);
        if (plan.Report().resolution && *plan.Report().resolution > 0.0)
            std::fprintf(stderr, ", %.3f x %.3f in at %s ppi", view.width / *plan.Report().resolution,
                         view.height / *plan.Report().resolution, FormatDouble(*plan.Report().resolution).c_str());
        std::fprintf(stderr, "\n");
    }
    if (!options.verify)
        return;

    // Files are read back as written; the other outputs are checked as drawn.
    Raster reread;
    RasterView checked = view;
    if (!toStdout && format != ImageFormat::Svg) {
        reread = format == ImageFormat::Png ? ReadPngFile(path) : ReadPbmFile(path);
        checked = reread.View();
    }
    const VerifyOutcome outcome = VerifySymbol(checked, message, plan.ReaderInit());
    if (!outcome.ok)
        throw ToolError("verify failed for " + (toStdout ? std::string("standard output") : path) + ": " +
                        outcome.detail);
    if (options.verbose)
        std::fprintf(stderr, "pdf417-encode: verified: zxing-cpp reads back the %zu message bytes\n", message.size());
}

