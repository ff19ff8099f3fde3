#include "ResultReport.h"

#include <cstdio>

void Tell(const std::string &text) { std::fprintf(stderr, "pdf417-encode: %s\n", text.c_str()); }

void TellNotes(const EncodeResult &result) {
    for (const std::string &w : result.warnings)
        Tell(w);
    for (const std::string &n : result.notes)
        Tell(n);
}

std::string FailureText(const EncodeResult &result, const RecordPlan &plan, bool withDetails,
                        const RecordPlan::FailureContext &context) {
    if (result.status)
        return "cannot encode: " + plan.ExplainFailure(*result.status, withDetails, context);
    return result.error;
}
