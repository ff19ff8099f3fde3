/*
 * Prints what an encode run has to say: notes and failures on standard error, the report on the
 * standard stream that the image does not use. The result is only read here, so the caller decides
 * the order.
 */
#include "ResultReport.h"

#include <cstdio>

void Tell(const std::string &text) { std::fprintf(stderr, "pdf417-encode: %s\n", text.c_str()); }

void TellNotes(const EncodeResult &result) {
    for (const std::string &w : result.warnings)
        Tell(w);
    for (const std::string &n : result.notes)
        Tell(n);
}

void PrintReport(const EncodeResult &result, bool imageOnStandardOutput, const std::string &heading) {
    if (result.report.empty())
        return;
    std::FILE *out = imageOnStandardOutput ? stderr : stdout;
    if (!heading.empty())
        std::fprintf(out, "%s\n", heading.c_str());
    std::fprintf(out, heading.empty() ? "%s\n" : "%s\n\n", result.report.c_str());
}

std::string FailureText(const EncodeResult &result, const RecordPlan &plan, bool withDetails,
                        const RecordPlan::FailureContext &context) {
    // A status takes precedence: the error text is used only when there is none.
    if (result.status)
        return "cannot encode: " + plan.ExplainFailure(*result.status, withDetails, context);
    return result.error;
}
