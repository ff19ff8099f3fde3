/*
 * Settles which parameter records an encode sends, and explains in the user's terms what they
 * amount to and why an encode failed. The constructor builds the records once and derives the
 * scheme and the host structs from them. The queries then look settings up in those records, not
 * in the options, so raw records count as well. Pixel sizes come from Pixels, which relies on
 * Resolution for lengths, and the refusals and explanations build on both. ExplainFailure is the
 * way in after a failed encode and picks the helpers that suit the status.
 */
#include "RecordPlan.h"

#include <algorithm>
#include <cmath>

#include "Numbers.h"
#include "SchemeRecords.h"
#include "StatusText.h"
#include "render/SymbolGeometry.h"

namespace {

// With paramsOnly the raw records stand alone and no setting adds a record; otherwise they are
// merged into the records the scheme makes from the settings.
std::vector<ParamRecord> BuildSpecs(const Options &o) {
    if (o.paramsOnly)
        return o.rawParams;
    return MergeRawRecords(SchemeRecords(o.scheme, o.settings), o.rawParams);
}

std::string Quoted(const std::string &name) { return "'" + name + "'"; }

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
    // An empty list makes ExplainFailure leave out its section on the records sent.
    default:
        return {};
    }
}

bool IsImageSide(Setting s) { return s == Setting::ImageWidth || s == Setting::ImageHeight; }

// How much of a message that is too big fits, when known.
std::string FitsText(const RecordPlan::FailureContext &context) {
    // No value means that the fit is not known and nothing is said; a value of 0 is a real answer
    // with a text of its own.
    if (!context.fittingPrefix)
        return {};
    if (*context.fittingPrefix == 0)
        return "none of it fits";
    return "the first " + std::to_string(*context.fittingPrefix) + " bytes of it fit";
}

// A message too big: for open sizes, too long for any symbol; else what the
// sizes explain (why), and in both how much of it fits and the level's limit.
std::string TooBigText(const std::string &why, const RecordPlan::FailureContext &context) {
    const std::string fits = FitsText(context);
    // An empty why selects the form for a message that no symbol holds. With 3000 message bytes
    // and a fitting prefix of 1200 it reads "it is 3000 bytes, and the first 1200 bytes of it
    // fit"; without the byte count the fit follows the colon directly.
    if (why.empty()) {
        std::string text = "\n  the message is too long for one symbol";
        if (context.messageBytes)
            text += ": it is " + std::to_string(*context.messageBytes) + " bytes";
        if (!fits.empty())
            text += (context.messageBytes ? ", and " : ": ") + fits;
        if (!context.capacity.empty())
            text += "; " + context.capacity;
        return text + "; shorten it or lower --ecc";
    }
    // Here the sizes already give the reason, so the fit and the capacity go in brackets behind
    // it, and the brackets are left out when neither is known.
    std::string more = fits.empty() ? std::string() : "with these settings " + fits;
    if (!context.capacity.empty())
        more += (more.empty() ? "" : "; ") + context.capacity;
    return more.empty() ? why : why + " (" + more + ")";
}

} // namespace

// The scheme and the host records are both computed from params, so params must be declared before
// them in the class: members are initialised in order of declaration. The host records also point
// into the byte strings of params, which therefore must not change afterwards.
RecordPlan::RecordPlan(const Options &options)
    : params(BuildSpecs(options)), scheme(SchemeOf(params)), records(ToRecords(params)) {}

std::optional<int32_t> RecordPlan::Level() const {
    const ParamRecord *p = SettingRecord(params, scheme, Setting::Level);
    if (p == nullptr)
        return std::nullopt;
    switch (p->tag) {
    case PMP_TYPE_BYTES: {
        // Digits only, and at most nine of them, keep the number within int32_t (999999999 at
        // most) and std::stol from throwing. Anything else leaves the level unknown.
        if (p->bytes.empty() || p->bytes.size() > 9 || p->bytes.find_first_not_of("0123456789") != std::string::npos)
            return std::nullopt;
        return static_cast<int32_t>(std::stol(p->bytes));
    }
    case PMP_TYPE_UINT:
        // PDF417 has error correction levels 0 to 8, so a larger uint gives no level.
        return p->value.uintValue <= 8 ? std::optional<int32_t>(static_cast<int32_t>(p->value.uintValue))
                                       : std::nullopt;
    case PMP_TYPE_SHORT:
        return static_cast<int32_t>(p->value.shortValue);
    default:
        return std::nullopt;
    }
}

std::optional<std::string> RecordPlan::ShaveRefusal() const {
    const Shave shave = BarShave();
    const std::optional<int32_t> module = Pixels(Setting::ModuleWidth);
    // The shave comes off both sides of a bar, so twice its size is held against the module. With
    // 5-pixel modules a shave of 2 leaves 1 pixel and passes, while 3 is refused; the advice
    // "below (5 + 1) / 2 = 3" rounds up to match. The 64-bit type matters for the smallest
    // int32_t, whose absolute value does not fit in 32 bits.
    if (module && *module > 0 && shave.x != 0 && 2 * std::abs(static_cast<int64_t>(shave.x)) >= *module) {
        const std::string px = std::to_string(*module);
        if (shave.x > 0)
            return "--xshave " + std::to_string(shave.x) + " takes all " + px + " pixels of every " + px +
                   "-pixel module off the narrowest bars, so they vanish; give an --xshave below " +
                   std::to_string((*module + 1) / 2) + " (below " + std::to_string(ScreenShaveLimit(*module)) +
                   ", a quarter of the module, the drawn image also reads well on screen)";
        // A negative shave widens the bars: -2 adds 4 pixels to each, which closes a space of 4
        // pixels.
        return "--xshave " + std::to_string(shave.x) + " adds " + std::to_string(-2 * static_cast<int64_t>(shave.x)) +
               " pixels to every bar, filling the " + px + "-pixel narrowest spaces; give an --xshave above -" +
               std::to_string((*module + 1) / 2);
    }
    // With both image sides fixed the plug-in chooses the row height itself.
    const bool rowsKept = Pixels(Setting::ImageWidth).value_or(0) < 1 || Pixels(Setting::ImageHeight).value_or(0) < 1;
    const std::optional<int32_t> row = Pixels(Setting::RowHeight);
    // Only a positive shave can empty a row. At 9 pixels a shave of 4 leaves one line and passes;
    // 5 would take 10, and the advice is to stay below (9 + 1) / 2 = 5.
    if (rowsKept && row && *row > 0 && shave.y > 0 && 2 * static_cast<int64_t>(shave.y) >= *row)
        return "--yshave " + std::to_string(shave.y) + " takes all " + std::to_string(*row) + " pixels of every row (" +
               std::to_string(shave.y) +
               " off the top and the bottom of every bar), so "
               "the image would be blank; give a --yshave below " +
               std::to_string((*row + 1) / 2);
    return std::nullopt;
}

// Covers the case that ShaveRefusal has to pass over, where the row height is known only to the
// plug-in. It needs the finished image: the caller says whether that is all background, and a
// shave of 0 or less cannot be the cause.
std::optional<std::string> RecordPlan::BlankImageRefusal(bool allBackground) const {
    const int32_t y = BarShave().y;
    if (!allBackground || y <= 0)
        return std::nullopt;
    return "--yshave " + std::to_string(y) +
           " takes all of every row at the row height the plug-in chose for this image, which would be blank; give "
           "a smaller --yshave";
}

bool RecordPlan::ReaderInit() const {
    const ParamRecord *p = SettingRecord(params, scheme, Setting::ReaderInit);
    // A missing record counts as off.
    return p != nullptr && p->value.uintValue != 0;
}

std::optional<double> RecordPlan::Resolution() const {
    const ParamRecord *p = SettingRecord(params, scheme, Setting::Resolution);
    if (p != nullptr)
        return p->value.doubleValue;
    if (scheme == Scheme::Codewords)
        return 300.0; // that scheme's default
    // Without a resolution Pixels cannot convert lengths and gives no value for them.
    return std::nullopt;
}

// The shaves travel as unsigned values, and the casts bring the sign back: 4294967294 becomes -2.
// A missing record leaves the default of Shave in place.
Shave RecordPlan::BarShave() const {
    Shave shave;
    if (const ParamRecord *x = SettingRecord(params, scheme, Setting::XShave))
        shave.x = static_cast<int32_t>(x->value.uintValue);
    if (const ParamRecord *y = SettingRecord(params, scheme, Setting::YShave))
        shave.y = static_cast<int32_t>(y->value.uintValue);
    return shave;
}

// A double is a length to be scaled by the resolution, while the integer tags already hold pixels.
// No value means unknown, which callers must keep apart from 0 or fold together on purpose with
// value_or(0).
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
    // Selectors of both schemes are checked, not just those of the scheme in use, because a
    // selector sent with the wrong tag may be the very reason that this scheme was picked.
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
        // Optional parameters with a wrong tag are left to PrintNotes, as the plug-in falls back
        // to its default for them.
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
    if (problems.empty())
        return "\n  the records look complete for " + inScheme + "; compare them with --print-params";
    std::string text;
    for (const std::string &p : problems)
        text += "\n  - " + p;
    return text;
}

std::string RecordPlan::ExplainFailure(int32_t status, bool withDetails, const FailureContext &context) const {
    std::string text = DescribeStatus(status);
    // The short form keeps to one line: the status and, for a message that is too big, how much of
    // it fits.
    if (!withDetails) {
        const std::string fits = status == PMP_ENCODER_MESSAGE_TOO_BIG ? FitsText(context) : std::string();
        return fits.empty() ? text : text + "; " + fits;
    }
    // Returns at once, since the list of problems takes the place of the records listed further
    // down.
    if (status == PMP_INVALID_ARGUMENT)
        return text + ExplainInvalidArgument();
    if (status == PMP_ENCODER_MESSAGE_TOO_BIG || status == PMP_ENCODER_SYMBOL_TOO_BIG)
        text += ExplainSize(status, context);
    if (status == PMP_ENCODER_XSYMWIDTH || status == PMP_ENCODER_XSYMHEIGHT)
        text += ExplainModuleSize(status);
    if (status == PMP_ENCODER_WIDTH || status == PMP_ENCODER_HEIGHT) {
        const bool across = status == PMP_ENCODER_WIDTH;
        // A side that is missing, zero or negative is open: the plug-in chose it, so the advice
        // turns to the module sizes that drove the choice instead of a flag the user never gave.
        if (Pixels(across ? Setting::ImageWidth : Setting::ImageHeight).value_or(0) < 1)
            text += std::string("\n  the image the plug-in would choose is too large at these module sizes: lower ") +
                    (across ? "--module-width" : "--module-width or --row-height") + " or --resolution";
        else
            text += std::string("\n  it is too large: lower ") + (across ? "--width" : "--height") + " or --resolution";
    }
    const std::vector<Setting> settings = SettingsFor(status);
    const std::optional<double> ppi = Resolution();
    std::string sent;
    // Walks the scheme's table and not the records, so that a setting left at the plug-in's
    // default is listed too.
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
        // The resolution is no length, so it has no pixel count to add.
        if (p.setting == Setting::Resolution)
            continue;
        const std::optional<int32_t> pixels = Pixels(p.setting);
        if (!pixels)
            continue;
        // A double reaches this point only if Pixels could convert it, which needs a resolution;
        // that is why ppi can be read below without a test.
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

namespace {

// Pixels as inches at this resolution, for advice in the user's unit.
std::string InchesOf(int64_t pixels, std::optional<double> ppi) {
    // Without a usable resolution the advice stays in pixels, which also avoids a division by
    // zero. At 300 ppi, 69 pixels become "0.230 in".
    if (!ppi || *ppi <= 0.0)
        return std::to_string(pixels) + " pixels";
    char text[64];
    std::snprintf(text, sizeof text, "%.3f in", static_cast<double>(pixels) / *ppi);
    return text;
}

// The tallest symbol at module width mw: 90 rows of 20 module widths, with
// its quiet zone.
int64_t TallestSymbol(int64_t mw) { return SymbolHeight(kMaxRows, mw, kMaxRowModules * mw); }

} // namespace

std::string RecordPlan::ExplainSize(int32_t status, const FailureContext &context) const {
    const std::optional<double> ppi = Resolution();
    const int64_t w = Pixels(Setting::ImageWidth).value_or(0);
    const int64_t h = Pixels(Setting::ImageHeight).value_or(0);
    const std::optional<int32_t> module = Pixels(Setting::ModuleWidth);
    std::string why;
    // The cases run from limits that the sizes break by themselves to general advice, and the
    // first match wins. If the module width is not known in pixels, why stays empty.
    if (module && *module > 0) {
        const int64_t mw = *module;
        if (status == PMP_ENCODER_SYMBOL_TOO_BIG) {
            why = "\n  the image is larger than one symbol may be: at these module sizes it has room for more than "
                  "928 codeword places (columns x rows); give a smaller --width/--height or larger modules";
        } else if (w >= 1 && h >= 1 && (h - SymbolHeight(0, mw, 0)) / kMaxRows > kMaxRowModules * mw) {
            // SymbolHeight with no rows is the part of the height that rows cannot use; the rest
            // is shared among 90 rows. At 3-pixel modules a row may be 20 * 3 = 60 pixels high, so
            // by integer division this case starts at 61 pixels a row, or 5490 for the rows
            // together.
            why = "\n  the image is too large: it is " + std::to_string(h) +
                  " pixels high, but the tallest symbol at "
                  "this module width (90 rows of at most 20 modules, " +
                  std::to_string(kMaxRowModules * mw) + " pixels each, and its quiet zone) is " +
                  std::to_string(TallestSymbol(mw)) + " pixels; give a --height of at most " +
                  InchesOf(TallestSymbol(mw), ppi) + ", leave it out, or give a larger --module-width";
            // Too much width alone is not the cause, as the rest becomes margin, so it is only
            // mentioned beside the height.
            if (w > SymbolWidth(kMaxColumns, mw))
                why += " (its width, " + std::to_string(w) + " pixels, is also more than the widest symbol, " +
                       std::to_string(SymbolWidth(kMaxColumns, mw)) + " pixels: the rest is margin)";
        } else if (w >= 1 && w < SymbolWidth(kMinColumns, mw)) {
            // One data column is the narrowest symbol, so below this width no message fits,
            // however short.
            why = "\n  the image is too narrow: " + std::to_string(w) +
                  " pixels, but a symbol of one data column "
                  "is " +
                  std::to_string(SymbolWidth(kMinColumns, mw)) +
                  " pixels wide at this module width; give a --width "
                  "of at least " +
                  InchesOf(SymbolWidth(kMinColumns, mw), ppi) + " or a smaller --module-width";
        } else if (w >= 1 && h >= 1) {
            // Both sides are fixed and neither breaks a limit alone, so the message is what does
            // not fit.
            why = "\n  the image is too small for this message: give a larger --width or --height (or leave them "
                  "out, so that the plug-in chooses), a lower --ecc, or a shorter message";
        } else if (w >= 1) {
            // With the width fixed and the height open, a symbol can grow only by rows.
            why = "\n  at this width the message needs more than 90 rows: give a larger --width, or leave it out";
        } else if (h >= 1) {
            // With the height fixed and the width open, it can grow only by columns.
            why = "\n  at this height the message needs more than 30 data columns: give a larger --height, or "
                  "leave it out";
        }
    }
    if (status != PMP_ENCODER_MESSAGE_TOO_BIG)
        return why;
    // With both sides open no size is to blame, and the empty reason makes TooBigText say that the
    // message is too long for one symbol.
    return TooBigText(why.empty() || (w < 1 && h < 1) ? std::string() : why, context);
}

std::string RecordPlan::ExplainModuleSize(int32_t status) const {
    const Setting setting = status == PMP_ENCODER_XSYMWIDTH ? Setting::ModuleWidth : Setting::RowHeight;
    const char *flag = status == PMP_ENCODER_XSYMWIDTH ? "--module-width" : "--row-height";
    const std::optional<int32_t> pixels = Pixels(setting);
    // One status covers both directions, so the pixel count tells too small from too large; an
    // unknown count gets the second text.
    if (pixels && *pixels < 1)
        return std::string("\n  it is less than one pixel: raise ") + flag + " or --resolution";
    return std::string("\n  it is too large: at this resolution it is beyond any image's pixel count; lower ") + flag +
           " or --resolution";
}

// After the heading, each line has the NAME:TYPE=VALUE form that ParseParamRecord reads.
void RecordPlan::PrintParams(std::FILE *out) const {
    std::fprintf(out, "# %s scheme, %zu records\n", SchemeName(scheme), params.size());
    for (const ParamRecord &s : params)
        std::fprintf(out, "%s\n", FormatParamRecord(s).c_str());
}

void RecordPlan::PrintNotes(std::FILE *out) const {
    const std::string inScheme = std::string("the ") + SchemeName(scheme) + " scheme";
    for (const SchemeParam &p : TableOf(scheme).params) {
        const ParamRecord *found = FindParam(params, p.name);
        // Required parameters are passed over here because ExplainInvalidArgument reports those.
        if (!p.required && found != nullptr && found->tag != p.tag)
            std::fprintf(out,
                         "pdf417-encode: note: '%s' (%s) is sent as %s, but %s reads it as %s; the plug-in "
                         "uses its default instead\n",
                         p.name, p.role, DescribeTag(found->tag).c_str(), inScheme.c_str(), DescribeTag(p.tag).c_str());
    }
    // These parameters are checked whichever scheme is in use, and a wrong tag has a different
    // effect: the value counts as 0.
    for (const SchemeParam &p : ParamsReadByName()) {
        const ParamRecord *found = FindParam(params, p.name);
        if (found != nullptr && found->tag != p.tag)
            std::fprintf(out,
                         "pdf417-encode: note: '%s' (%s) is sent as %s, but the plug-in reads it as %s; it "
                         "counts as 0\n",
                         p.name, p.role, DescribeTag(found->tag).c_str(), DescribeTag(p.tag).c_str());
    }
    const Shave shave = BarShave();
    const std::optional<int32_t> module = Pixels(Setting::ModuleWidth);
    // Warns of shaves that still leave a bar but thin it a good deal; those of half a module or
    // more are the business of ShaveRefusal. A shave of 1 on 3-pixel modules would be described as
    // taking 2 of every 3 pixels.
    if (module && *module > 0 && shave.x > 0 && shave.x >= ScreenShaveLimit(*module))
        std::fprintf(out,
                     "pdf417-encode: note: an x-shave of %d pixel%s a side takes %d of every %d-pixel module off the "
                     "bars; that makes up for ink spread on paper, but on screen the drawn image reads poorly or "
                     "not at all (--verify checks it as printed, with the bars spread back)\n",
                     shave.x, shave.x == 1 ? "" : "s", 2 * shave.x, *module);
}
