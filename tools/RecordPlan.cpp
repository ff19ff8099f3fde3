#include "RecordPlan.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "Numbers.h"
#include "SchemeRecords.h"
#include "StatusText.h"

namespace {

std::vector<ParamRecord> BuildSpecs(const Options &o) {
    if (o.paramsOnly)
        return o.rawParams;
    return MergeRawRecords(SchemeRecords(o.scheme, o.settings), o.rawParams);
}

bool ReaderInitRequested(const std::vector<ParamRecord> &params) {
    const ParamRecord *p = FindParam(params, "ReaderInitialization");
    return p != nullptr && p->tag == PMP_TYPE_UINT && p->value.uintValue != 0;
}

// The settings that explain a status.
std::vector<Setting> SettingsFor(int32_t status) {
    switch (status) {
    case PMP_ENCODER_MESSAGE_TOO_BIG:
    case PMP_ENCODER_IMAGE_TOO_SMALL:
    case PMP_ENCODER_SYMBOL_TOO_BIG:
        return {Setting::Level, Setting::ImageWidth, Setting::ImageHeight, Setting::ModuleWidth, Setting::RowHeight};
    case PMP_ENCODER_RESOLUTION:
        return {Setting::Resolution};
    case PMP_ENCODER_ECC:
        return {Setting::Level};
    case PMP_ENCODER_WIDTH:
        return {Setting::ImageWidth};
    case PMP_ENCODER_HEIGHT:
        return {Setting::ImageHeight};
    case PMP_ENCODER_XSYMWIDTH:
        return {Setting::ModuleWidth};
    case PMP_ENCODER_XSYMHEIGHT:
        return {Setting::RowHeight};
    default:
        return {};
    }
}

} // namespace

RecordPlan::RecordPlan(const Options &options)
    : params(BuildSpecs(options)), report(CheckRecords(params)), records(ToRecords(params)),
      readerInit(ReaderInitRequested(params)) {}

std::string RecordPlan::ExplainFailure(int32_t status, bool withDetails) const {
    std::string text = DescribeStatus(status);
    if (!withDetails)
        return text;
    if (status == PMP_INVALID_ARGUMENT) {
        if (report.problems.empty())
            text += "\n  the records look complete to this tool; compare them with --print-params";
        for (const std::string &p : report.problems)
            text += "\n  - " + p;
        return text;
    }
    const std::vector<Setting> settings = SettingsFor(status);
    std::string sent;
    for (const SchemeParam &p : ParamsReadIn(report.scheme)) {
        if (std::find(settings.begin(), settings.end(), p.setting) == settings.end())
            continue;
        const ParamRecord *found = FindParam(params, p.name);
        sent += "\n    " + std::string(p.role) + ": ";
        if (found == nullptr) {
            sent += std::string(p.name) + " not sent (the plug-in's default)";
            continue;
        }
        sent += FormatParamRecord(*found);
        const bool imageSize = p.setting == Setting::ImageWidth || p.setting == Setting::ImageHeight;
        std::optional<int32_t> pixels;
        if (found->tag == PMP_TYPE_DOUBLE && p.setting != Setting::Resolution && report.resolution &&
            std::isfinite(found->value.doubleValue)) {
            // The plug-in's pixel rule, to show what it made of a length.
            const double value = found->value.doubleValue * *report.resolution + 0.5;
            if (std::fabs(value) < 2147483648.0)
                pixels = static_cast<int32_t>(value);
            if (pixels && !imageSize)
                sent += " (" + std::to_string(*pixels) + " pixels at " + FormatDouble(*report.resolution) + " ppi)";
        } else if (found->tag == PMP_TYPE_INT && imageSize) {
            pixels = found->value.intValue;
        }
        if (pixels && imageSize)
            sent += *pixels < 1 ? std::string(" (open: the plug-in chooses)")
                                : " (" + std::to_string(*pixels) + " pixels)";
    }
    if (!sent.empty())
        text += "\n  sent in the " + std::string(SchemeName(report.scheme)) + " scheme:" + sent;
    return text;
}

void RecordPlan::PrintParams(std::FILE *out) const {
    std::fprintf(out, "# %s scheme, %zu records\n", SchemeName(report.scheme), params.size());
    for (const ParamRecord &s : params)
        std::fprintf(out, "%s\n", FormatParamRecord(s).c_str());
    for (const std::string &p : report.problems)
        std::fprintf(out, "# the plug-in will refuse these records (status 7): %s\n", p.c_str());
}

void RecordPlan::PrintNotes(std::FILE *out) const {
    for (const std::string &n : report.ignored)
        std::fprintf(out, "pdf417-encode: note: %s\n", n.c_str());
}
