/*
 * Encodes each non-empty line of a batch input into an image file of its own, named from a pattern
 * and the line's number. The pattern, the format, the input and the session are settled first, and
 * an error there goes to the caller before any line is tried. After that a failing line is
 * reported and counted, and the run goes on unless fail-fast is set. A summary on standard error
 * closes the run, and the result is 1 if a line failed, otherwise 0.
 */
#include "Batch.h"

#include <cstdio>
#include <set>
#include <string>

#include "EncodeSession.h"
#include "MessageInput.h"
#include "OutputPattern.h"
#include "Progress.h"
#include "ToolErrors.h"

namespace {

constexpr const char *kDefaultPattern = "pdf417-%04d.png";

ImageFormat PatternFormat(const Options &o, const OutputPattern &pattern) {
    if (o.format)
        return *o.format;
    const std::optional<ImageFormat> f = FormatFromPath(pattern.Format(1));
    if (!f)
        throw UsageError("cannot tell the image format from --output-pattern '" + pattern.Text() +
                         "': end it in .png, .pbm or .svg, or give --format");
    return *f;
}

} // namespace

int RunBatch(const Options &o, const RecordPlan &plan) {
    const OutputPattern pattern(o.outputPattern.value_or(kDefaultPattern));
    const ImageFormat format = PatternFormat(o, pattern);
    const std::vector<BatchLine> lines = SplitLines(ReadAllBytes(*o.batch));
    const EncodeSession session(o, plan);

    Progress progress(stderr, lines.size());
    size_t written = 0;
    std::vector<long> failedLines;
    std::set<int32_t> explained; // each status's details once, not on every line
    for (const BatchLine &line : lines) {
        // Uses the line's number in the input, so skipped empty lines leave gaps in the file
        // names.
        const std::string path = pattern.Format(line.number);
        std::string failure;
        try {
            session.EncodeTo(line.text, path, format);
            ++written;
        } catch (const EncodeFailure &e) {
            // insert reports true only the first time a status is seen.
            const bool first = explained.insert(e.Status()).second;
            failure = "cannot encode: " + plan.ExplainFailure(e.Status(), first);
        } catch (const ToolError &e) {
            failure = e.what();
        }
        if (!failure.empty()) {
            failedLines.push_back(line.number);
            progress.Clear();
            std::fprintf(stderr, "pdf417-encode: %s line %ld: %s\n", o.batch->c_str(), line.number, failure.c_str());
            if (o.failFast)
                break;
        }
        progress.Update(written + failedLines.size(), failedLines.size());
    }
    progress.Clear();

    // Non-zero only after a fail-fast stop: 10 lines with 3 written and 1 failed leave 6.
    const size_t notRun = lines.size() - written - failedLines.size();
    std::string summary = "pdf417-encode: batch " + *o.batch + ": " + std::to_string(written) + " of " +
                          std::to_string(lines.size()) + " messages written";
    if (!failedLines.empty()) {
        summary += ", " + std::to_string(failedLines.size()) + " failed (line";
        summary += failedLines.size() > 1 ? "s" : "";
        for (size_t i = 0; i < failedLines.size() && i < 10; ++i)
            summary += (i ? ", " : " ") + std::to_string(failedLines[i]);
        // Only ten line numbers are listed, so an eleventh failure turns the ending into ", ...)".
        summary += failedLines.size() > 10 ? ", ...)" : ")";
    }
    if (notRun > 0)
        summary += ", " + std::to_string(notRun) + " not tried (--fail-fast)";
    std::fprintf(stderr, "%s\n", summary.c_str());
    return failedLines.empty() ? 0 : 1;
}
