/*
 * Turns one message into an image file and, on request, checks it by reading it back and grades
 * it. Encoding, writing, verifying and grading run in that order on one drawn image, and their
 * outcome is gathered in a result instead of being thrown. The output file stays open in that
 * result until Commit is called on it.
 */
#include "EncodeSession.h"

#include "ImageFiles.h"
#include "Numbers.h"
#include "ToolErrors.h"
#include "Verify.h"

// Does nothing without a file, so a second call is harmless. On a FileError the notes go, since
// they may claim that the file was written; the file object is released either way.
void EncodeResult::Commit() {
    if (!file)
        return;
    try {
        file->Commit();
    } catch (const FileError &e) {
        error = e.what();
        fileErrno = e.Errno();
        notes.clear();
    }
    file.reset();
}

// Options and plan are kept by reference and must outlive the session. The plug-in is declared
// before the encoder, which is built from it.
EncodeSession::EncodeSession(const Options &options, const RecordPlan &plan)
    : options(options), plan(plan), plugin(options.plugin), encoder(plugin) {}

// A refused message sets only status, other failures set error, so a caller has to look at both.
// Exceptions also drop the file, whereas a failed verification or grade keeps it.
EncodeResult EncodeSession::Encode(const std::string &message, const std::string &path, ImageFormat format) const {
    EncodeResult result;
    try {
        const EncodedImage image = encoder.Encode(plan.Records(), message);
        const PMPImageBuffer &buffer = image.Buffer();
        // The view points into image's buffer, so it is good only while image lives.
        const RasterView view{buffer.data, buffer.width, buffer.height};
        if (format == ImageFormat::Png)
            CheckPngSize(view.width, view.height, "the image the plug-in made");
        result.file = std::make_unique<OutputFile>(path);
        WriteImage(result.file->Stream(), format, view, plan.Resolution());
        result.file->Finish();
        if (options.verbose) {
            std::string wrote = "wrote " + result.file->Name() + ": " + FormatName(format) + ", " +
                                std::to_string(view.width) + " x " + std::to_string(view.height) + " pixels";
            // The test for a positive value guards the divisions: 300 x 90 pixels at 300 ppi print
            // as 1.000 x 0.300 in.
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
            const GradeOutcome graded = GradeDrawn(options.grade, view, plan.Resolution(), plan.BarShave().x, plan.BarShave().y);
            result.notes.push_back(graded.report);
            // A verification error found earlier is kept; the grade's report is noted regardless.
            if (result.error.empty())
                result.error = graded.error;
        }
    } catch (const EncodeFailure &e) {
        result.status = e.Status();
        result.file.reset();
    } catch (const FileError &e) {
        result.error = e.what();
        result.fileErrno = e.Errno();
        result.file.reset();
    } catch (const std::exception &e) {
        // A ToolError in the tool's words, or memory running out on this one message.
        result.error = e.what();
        result.file.reset();
    }
    return result;
}

// Expects result.file to be set and finished, as Encode leaves it. Exceptions from the readers are
// handled by Encode.
void EncodeSession::Verify(const std::string &message, const RasterView &drawn, ImageFormat format,
                           EncodeResult &result) const {
    if (message.empty()) {
        result.warnings.push_back("note: --verify skipped: readers return no symbol for an empty message (the "
                                  "image holds the symbol of the empty message)");
        return;
    }
    // Files are read back as written; the other outputs are checked as drawn.
    Raster reread;
    RasterView checked = drawn;
    const std::string &written = result.file->WrittenPath();
    if (!written.empty() && format != ImageFormat::Svg) {
        reread = format == ImageFormat::Png ? ReadPngFile(written) : ReadPbmFile(written);
        // This view points into reread, which is declared outside the block so that it lasts until
        // VerifySymbol is done.
        checked = reread.View();
    }
    const Shave spread = options.verifyRaw ? Shave{} : plan.BarShave();
    const VerifyOutcome outcome = VerifySymbol(checked, message, plan.ReaderInit(), spread);
    if (!outcome.ok) {
        // The image stays, so that it can be looked at.
        result.error = "verify failed for " + result.file->Name() + ": " + outcome.detail;
        return;
    }
    if (options.verbose)
        result.notes.push_back("verified: zxing-cpp reads back the " + std::to_string(message.size()) +
                               " message bytes" + (spread.x || spread.y ? " (bars spread back by the shave)" : ""));
}
