/*
 * Turns one message into a finished but not yet placed image file, and later puts it in place.
 * Encode draws, writes and checks, turning exceptions derived from std::exception into fields of
 * the result, so one bad message does not end a batch. Commit is a separate step, which lets the
 * caller choose the order in which files appear.
 */
#include "EncodeSession.h"

#include "ImageFiles.h"
#include "Numbers.h"
#include "ToolErrors.h"
#include "Verify.h"

namespace {

// ".png" of "label.png"; "" for a name without one.
std::string Extension(const std::string &path) {
    const size_t dot = path.rfind('.');
    const size_t slash = path.rfind('/');
    // Without a slash, slash + 1 wraps to 0, so ".png" counts as a name without an extension, just
    // as "out/.png" does; "a.b/label" has none either.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash) || dot == slash + 1)
        return {};
    return path.substr(dot);
}

} // namespace

void EncodeResult::Commit() {
    if (!file)
        return;
    try {
        // An image that failed a check must not replace the target, so it goes beside it and the
        // message says where.
        if (unverified && file->HeldBack()) {
            const std::string kept = file->CommitBeside(".unverified", Extension(file->Name()));
            error += "; " + file->Name() +
                     " is left as it was (or not made), and the image that failed is kept "
                     "as " +
                     kept;
        } else {
            file->Commit();
        }
    } catch (const FileError &e) {
        error = unverified ? error + "; the image that failed could not be kept: " + e.what() : e.what();
        // The error here is still the failed check, so no errno is passed on; a batch would
        // otherwise take it for a write failure and might stop.
        fileErrno = unverified ? 0 : e.Errno();
        // The notes say the file was written, which is no longer true.
        notes.clear();
    } catch (const ToolError &e) {
        error = unverified ? error + "; " + e.what() : e.what();
        notes.clear();
    }
    // With the file gone, a second Commit does nothing.
    file.reset();
}

// The encoder is built from the loaded plug-in, so plugin must stay declared before it. Options
// and plan are held by reference and must outlive the session.
EncodeSession::EncodeSession(const Options &options, const RecordPlan &plan)
    : options(options), plan(plan), plugin(options.plugin), encoder(plugin) {}

EncodeResult EncodeSession::Encode(const std::string &message, const std::string &path, ImageFormat format) const {
    EncodeResult result;
    try {
        const EncodedImage image = encoder.Encode(plan.Records(), message);
        const PMPImageBuffer &buffer = image.Buffer();
        const RasterView view{buffer.data, buffer.width, buffer.height};
        if (format == ImageFormat::Png)
            CheckPngSize(view.width, view.height, "the image the plug-in made");
        if (const std::optional<std::string> blank = plan.BlankImageRefusal(view.AllBackground()))
            throw ToolError(*blank);
        result.file = std::make_unique<OutputFile>(path, options.force);
        WriteImage(result.file->Stream(), format, view, plan.Resolution());
        // Writing has to be finished before Verify, which may read the file back from its path.
        result.file->Finish();
        if (options.verbose) {
            std::string wrote = "wrote " + result.file->Name() + ": " + FormatName(format) + ", " +
                                std::to_string(view.width) + " x " + std::to_string(view.height) + " pixels";
            // The physical size needs a positive resolution to divide by: 600 pixels at 300 ppi
            // print as 2.000 in.
            if (plan.Resolution() && *plan.Resolution() > 0.0) {
                char size[80];
                std::snprintf(size, sizeof size, ", %.3f x %.3f in at %s ppi", view.width / *plan.Resolution(),
                              view.height / *plan.Resolution(), FormatDouble(*plan.Resolution()).c_str());
                wrote += size;
            }
            result.notes.push_back(wrote);
        }
        if (options.verify)
            Verify(message, view, format, result);
        if (options.grade.Any()) {
            const GradeOutcome graded = GradeDrawn(options.grade, view, plan.Resolution(), plan.BarShave().x,
                                                   plan.BarShave().y);
            if (!graded.report.empty())
                result.notes.push_back(graded.report);
            // A verify error comes first and is kept; the grade report is noted either way.
            if (result.error.empty() && !graded.error.empty()) {
                result.error = graded.error;
                result.unverified = true;
            }
        }
    } catch (const EncodeFailure &e) {
        // The error text stays empty: the status alone makes Failed() true, and the caller words
        // it.
        result.status = e.Status();
        result.file.reset();
    } catch (const FileError &e) {
        result.error = e.what();
        result.fileErrno = e.Errno();
        result.file.reset();
    } catch (const ReadOnlyFileError &e) {
        result.error = std::string(e.what()) + " (--force replaces it)";
        result.file.reset();
    } catch (const std::exception &e) {
        // A ToolError in the tool's words, or memory running out on this one message.
        result.error = e.what();
        result.file.reset();
    }
    return result;
}

void EncodeSession::Verify(const std::string &message, const RasterView &drawn, ImageFormat format,
                           EncodeResult &result) const {
    if (message.empty()) {
        result.warnings.push_back("note: --verify skipped: readers return no symbol for an empty message (the "
                                  "image holds the symbol of the empty message)");
        return;
    }
    // Files are read back as written; the other outputs are checked as drawn.
    Raster reread;
    // The view may come to point into reread, which is declared at this level so that its pixels
    // last until the check.
    RasterView checked = drawn;
    const std::string written = result.file->ReadBackPath();
    // An empty path means there is nothing to read back; SVG holds no pixels, so it too is checked
    // from the drawn raster.
    if (!written.empty() && format != ImageFormat::Svg) {
        reread = format == ImageFormat::Png ? ReadPngFile(written) : ReadPbmFile(written);
        checked = reread.View();
    }
    const Shave spread = options.verifyRaw ? Shave{} : plan.BarShave();
    const VerifyOutcome outcome = VerifySymbol(checked, message, plan.ReaderInit(), spread);
    if (!outcome.ok) {
        result.error = "verify failed for " + result.file->Name() + ": " + outcome.detail;
        result.unverified = true;
        return;
    }
    if (options.verbose)
        result.notes.push_back("verified: zxing-cpp reads back the " + std::to_string(message.size()) +
                               " message bytes" + (spread.x || spread.y ? " (bars spread back by the shave)" : ""));
}
