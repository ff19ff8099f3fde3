/*
 * Holds the tables of what the plug-in reads in each naming scheme: the record name, its type,
 * whether it must be present, and the words for it in messages. Callers choose a table by Scheme
 * and walk it in order; the records read in every scheme have a table of their own. The tables are
 * built on first use and do not change, so the references returned stay valid.
 */
#include "Scheme.h"

#include "zephrin_pmp.h"

namespace {

constexpr const char *kResolution = "resolution";
constexpr const char *kLevel = "error-correction level";
constexpr const char *kWidth = "image width";
constexpr const char *kHeight = "image height";
constexpr const char *kModuleWidth = "module width";
constexpr const char *kRowHeight = "row height";

} // namespace

const char *SchemeName(Scheme scheme) {
    // Without a default label, compilers can warn when a new scheme is not handled.
    switch (scheme) {
    case Scheme::Paper:
        return "paper";
    case Scheme::Codewords:
        return "codewords";
    case Scheme::General:
        break;
    }
    return "general";
}

std::optional<Scheme> SchemeFromName(const std::string &name) {
    // Compares with SchemeName, so a printed name is also an accepted one; case matters.
    for (const Scheme s : {Scheme::Paper, Scheme::General, Scheme::Codewords})
        if (name == SchemeName(s))
            return s;
    return std::nullopt;
}

// The same setting can differ in name and type: the module width is XSymWidth as an unsigned
// integer in paper, moduleWidth as a double in general, and XSymWidth as a short in codewords.
const std::vector<SchemeParam> &ParamsReadIn(Scheme scheme) {
    static const std::vector<SchemeParam> paper = {
        {Setting::Resolution, "Resolution", PMP_TYPE_DOUBLE, true, kResolution},
        {Setting::Level, "ECC", PMP_TYPE_UINT, true, kLevel},
        {Setting::ImageWidth, "Width", PMP_TYPE_DOUBLE, true, kWidth},
        {Setting::ImageHeight, "Height", PMP_TYPE_DOUBLE, true, kHeight},
        {Setting::ModuleWidth, "XSymWidth", PMP_TYPE_UINT, true, kModuleWidth},
        {Setting::RowHeight, "XSymHeight", PMP_TYPE_UINT, true, kRowHeight},
    };
    static const std::vector<SchemeParam> general = {
        {Setting::Resolution, "Resolution", PMP_TYPE_DOUBLE, true, kResolution},
        {Setting::Level, "errorCorrectionLevel", PMP_TYPE_BYTES, false, kLevel},
        {Setting::ImageWidth, "Width", PMP_TYPE_DOUBLE, true, kWidth},
        {Setting::ImageHeight, "Height", PMP_TYPE_DOUBLE, true, kHeight},
        {Setting::ModuleWidth, "moduleWidth", PMP_TYPE_DOUBLE, false, kModuleWidth},
        {Setting::RowHeight, "moduleHeight", PMP_TYPE_DOUBLE, false, kRowHeight},
    };
    static const std::vector<SchemeParam> codewords = {
        {Setting::Resolution, "Resolution", PMP_TYPE_DOUBLE, false, kResolution},
        {Setting::Level, "ECC", PMP_TYPE_SHORT, true, kLevel},
        {Setting::ImageWidth, "Width", PMP_TYPE_INT, true, kWidth},
        {Setting::ImageHeight, "Height", PMP_TYPE_INT, true, kHeight},
        {Setting::ModuleWidth, "XSymWidth", PMP_TYPE_SHORT, true, kModuleWidth},
        {Setting::RowHeight, "XSymHeight", PMP_TYPE_SHORT, true, kRowHeight},
    };
    switch (scheme) {
    case Scheme::Paper:
        return paper;
    case Scheme::Codewords:
        return codewords;
    case Scheme::General:
        break;
    }
    return general;
}

const std::vector<SchemeParam> &ParamsReadByName() {
    // None of these is required, so leaving one out is not an error.
    static const std::vector<SchemeParam> extras = {
        {Setting::XShave, "XShave", PMP_TYPE_UINT, false, "bar x-shave"},
        {Setting::YShave, "YShave", PMP_TYPE_UINT, false, "bar y-shave"},
        {Setting::ReaderInit, "ReaderInitialization", PMP_TYPE_UINT, false, "reader initialisation"},
    };
    return extras;
}
