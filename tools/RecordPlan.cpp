/*
 * Builds the records for a run from the options and explains them to the user. The constructor
 * fixes the record list and derives the scheme from it; the other methods look records up by name
 * and compare them with the tables of what the plug-in reads. ExplainFailure serves after an
 * encode has failed, while PrintParams and PrintNotes need no status. Resolution and Pixels turn
 * sizes into pixels for both the failure text and the notes.
 */
#include "RecordPlan.h"

#include <algorithm>
#include <cmath>

#include "Numbers.h"
#include "SchemeRecords.h"
#include "StatusText.h"

namespace {

// With --params-only the raw records go out alone, in the order given, and the settings are not
// used. Otherwise a raw record takes the place of the built one of the same name.
std::vector<ParamRecord> BuildSpecs(const Options &o) {
    if (o.paramsOnly)
        return o.rawParams;
    return MergeRawRecords(SchemeRecords(o.scheme, o.settings), o.rawParams);
}

std::string Quoted(const std::string &name) { return "'" + name + "'"; }

// The settings that explain a status.
std::vector<Setting> SettingsFor(int32_t status) {
    switch (status) {
    // Whether a message fits depends on the level and all four sizes together, so these statuses
    // list them all.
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
        // No settings means that ExplainFailure adds nothing to the description.
        return {};
    }
}

bool IsImageSide(Setting s) { return s == Setting::ImageWidth || s == Setting::ImageHeight; }

} // namespace

// The scheme comes from the merged records, not from options.scheme, since raw records may change
// which one is selected.
RecordPlan::RecordPlan(const Options &options)
    : params(BuildSpecs(options)), scheme(SchemeOf(params)), records(ToRecords(params)) {}

bool RecordPlan::ReaderInit() const {
    const ParamRecord *p = SettingRecord(params, scheme, Setting::ReaderInit);
    return p != nullptr && p->value.uintValue != 0;
}

// None means that the resolution is unknown here; sizes in inches then have no pixel count.
std::optional<double> RecordPlan::Resolution() const {
    const ParamRecord *p = SettingRecord(params, scheme, Setting::Resolution);
    if (p != nullptr)
        return p->value.doubleValue;
    if (scheme == Scheme::Codewords)
        return 300.0; // that scheme's default
    return std::nullopt;
}

Shave RecordPlan::BarShave() const {
    Shave shave;
    // Negative shaves travel as uint32_t, so the cast back restores them: -1 is sent as 4294967295
    // and read here as -1.
    if (const ParamRecord *x = SettingRecord(params, scheme, Setting::XShave))
        shave.x = static_cast<int32_t>(x->value.uintValue);
    if (const ParamRecord *y = SettingRecord(params, scheme, Setting::YShave))
        shave.y = static_cast<int32_t>(y->value.uintValue);
    return shave;
}

// The record's type decides the unit: a double is in inches and needs the resolution, an integer
// is already in pixels. None if the record is absent, of another type, or cannot be converted.
std::optional<int32_t> RecordPlan::Pixels(Setting setting) const {
    const ParamRecord *p = SettingRecord(params, scheme, setting);
    if (p == nullptr)
        return std::nullopt;
    switch (p->tag) {
    case PMP_TYPE_DOUBLE: {
        const std::optional<double> ppi = Resolution();
        if (!ppi || !std::isfinite(p->value.doubleValue))
            return std::nullopt;
        return ToPixels(p->value.doubleValue, *ppi);
    }
    case PMP_TYPE_INT:
    case PMP_TYPE_UINT:
        return p->value.intValue;
    case PMP_TYPE_SHORT:
        return p->value.shortValue;
    default:
        return std::nullopt;
    }
}

std::string RecordPlan::ExplainInvalidArgument() const {
    std::vector<std::string> problems;
    // Looks at the selectors of both schemes, whichever is in use, because a selector of the wrong
    // type can be why another scheme came out.
    for (const Scheme s : {Scheme::Paper, Scheme::Codewords})
        for (const SchemeSelector &selector : TableOf(s).selectors) {
            const ParamRecord *found = FindParam(params, selector.name);
            if (found != nullptr && found->tag != selector.tag && selector.bytes != nullptr)
                problems.push_back(Quoted(selector.name) + " is sent as " + DescribeTag(found->tag) +
                                   ", but the plug-in reads it as " + DescribeTag(selector.tag) +
                                   " to choose the scheme");
        }
    const std::string inScheme = std::string("the ") + SchemeName(scheme) + " scheme";
    for (const SchemeParam &p : TableOf(scheme).params) {
        // Optional records are left to PrintNotes: with a wrong type they fall back to a default
        // and do not cause this status.
        if (!p.required)
            continue;
        const ParamRecord *found = FindParam(params, p.name);
        if (found == nullptr)
            problems.push_back(Quoted(p.name) + " (" + p.role + ", " + DescribeTag(p.tag) + ") is missing; " +
                               inScheme + " requires it");
        else if (found->tag != p.tag)
            problems.push_back(Quoted(p.name) + " (" + p.role + ") is sent as " + DescribeTag(found->tag) + ", but " +
                               inScheme + " reads it as " + DescribeTag(p.tag));
    }
    // Finding nothing does not prove the records right, so the text sends the user to the full
    // list.
    if (problems.empty())
        return "\n  the records look complete for " + inScheme + "; compare them with --print-params";
    std::string text;
    for (const std::string &p : problems)
        text += "\n  - " + p;
    return text;
}

// Starts from the general description; withDetails false stops there. An invalid argument is
// explained by missing or mistyped records, other statuses by the values sent for the settings
// they concern.
std::string RecordPlan::ExplainFailure(int32_t status, bool withDetails) const {
    std::string text = DescribeStatus(status);
    if (!withDetails)
        return text;
    if (status == PMP_INVALID_ARGUMENT)
        return text + ExplainInvalidArgument();
    const std::vector<Setting> settings = SettingsFor(status);
    const std::optional<double> ppi = Resolution();
    std::string sent;
    // Walks the scheme's table, so the lines come in its order and under the names this scheme
    // uses, not in the order of SettingsFor.
    for (const SchemeParam &p : TableOf(scheme).params) {
        if (std::find(settings.begin(), settings.end(), p.setting) == settings.end())
            continue;
        const ParamRecord *found = FindParam(params, p.name);
        sent += "\n    " + std::string(p.role) + ": ";
        if (found == nullptr) {
            sent += std::string(p.name) + " not sent (the plug-in's default)";
            continue;
        }
        sent += FormatParamRecord(*found);
        if (p.setting == Setting::Resolution)
            continue;
        const std::optional<int32_t> pixels = Pixels(p.setting);
        if (!pixels)
            continue;
        // An image side below one pixel is left open. For the rest a count is added only to
        // doubles, as integers already show their pixels; this also keeps a level sent as an
        // integer from being labelled as pixels. A double has a count only if Resolution gave a
        // value, so ppi is set when it is read.
        if (IsImageSide(p.setting))
            sent += *pixels < 1 ? std::string(" (open: the plug-in chooses)")
                                : " (" + std::to_string(*pixels) + " pixels)";
        else if (found->tag == PMP_TYPE_DOUBLE)
            sent += " (" + std::to_string(*pixels) + " pixels at " + FormatDouble(*ppi) + " ppi)";
    }
    if (!sent.empty())
        text += "\n  sent in the " + std::string(SchemeName(scheme)) + " scheme:" + sent;
    return text;
}

void RecordPlan::PrintParams(std::FILE *out) const {
    std::fprintf(out, "# %s scheme, %zu records\n", SchemeName(scheme), params.size());
    for (const ParamRecord &s : params)
        std::fprintf(out, "%s\n", FormatParamRecord(s).c_str());
}

void RecordPlan::PrintNotes(std::FILE *out) const {
    const std::string inScheme = std::string("the ") + SchemeName(scheme) + " scheme";
    for (const SchemeParam &p : TableOf(scheme).params) {
        const ParamRecord *found = FindParam(params, p.name);
        // A required record of the wrong type is left out here, as it fails the encode and
        // ExplainInvalidArgument reports it.
        if (!p.required && found != nullptr && found->tag != p.tag)
            std::fprintf(out, "pdf417-encode: note: '%s' (%s) is sent as %s, but %s reads it as %s; the plug-in "
                              "uses its default instead\n",
                         p.name, p.role, DescribeTag(found->tag).c_str(), inScheme.c_str(), DescribeTag(p.tag).c_str());
    }
    for (const SchemeParam &p : ParamsReadByName()) {
        const ParamRecord *found = FindParam(params, p.name);
        if (found != nullptr && found->tag != p.tag)
            std::fprintf(out, "pdf417-encode: note: '%s' (%s) is sent as %s, but the plug-in reads it as %s; it "
                              "counts as 0\n",
                         p.name, p.role, DescribeTag(found->tag).c_str(), DescribeTag(p.tag).c_str());
    }
    const Shave shave = BarShave();
    const std::optional<int32_t> module = Pixels(Setting::ModuleWidth);
    // The shave comes off both sides, so this asks whether at least half the module goes: a shave
    // of 1 on a 4-pixel module gives 4 >= 4 and a note, on a 5-pixel one 4 < 5 and none. Widened
    // first, as four times an int32_t may not fit.
    if (module && *module > 0 && shave.x > 0 && 4 * static_cast<int64_t>(shave.x) >= *module)
        std::fprintf(out,
                     "pdf417-encode: note: an x-shave of %d pixel%s a side takes %d of every %d-pixel module off the "
                     "bars; that makes up for ink spread on paper, but on screen the drawn image reads poorly or "
                     "not at all (--verify checks it as printed, with the bars spread back)\n",
                     shave.x, shave.x == 1 ? "" : "s", 2 * shave.x, *module);
}
