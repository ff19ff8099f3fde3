#include "Scheme.h"

#include "zephrin_pmp.h"

namespace {

constexpr const char *kResolution = "resolution";
constexpr const char *kLevel = "error-correction level";
constexpr const char *kWidth = "image width";
constexpr const char *kHeight = "image height";
constexpr const char *kModuleWidth = "module width";
constexpr const char *kRowHeight = "row height";

bool Selects(const SchemeTable &table, const std::vector<ParamRecord> &records) {
    for (const SchemeSelector &s : table.selectors) {
        const ParamRecord *found = FindParam(records, s.name);
        if (found == nullptr || (s.bytes != nullptr && (found->tag != s.tag || found->bytes != s.bytes)))
            return false;
    }
    return true;
}

} // namespace

const char *SchemeName(Scheme scheme) {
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
    for (const Scheme s : {Scheme::Paper, Scheme::General, Scheme::Codewords})
        if (name == SchemeName(s))
            return s;
    return std::nullopt;
}

const SchemeTable &TableOf(Scheme scheme) {
    static const SchemeTable paper = {{{"Type", PMP_TYPE_BYTES, "PaperMetaData"}},
                                      {
                                          {Setting::Resolution, "Resolution", PMP_TYPE_DOUBLE, true, kResolution},
                                          {Setting::Level, "ECC", PMP_TYPE_UINT, true, kLevel},
                                          {Setting::ImageWidth, "Width", PMP_TYPE_DOUBLE, true, kWidth},
                                          {Setting::ImageHeight, "Height", PMP_TYPE_DOUBLE, true, kHeight},
                                          {Setting::ModuleWidth, "XSymWidth", PMP_TYPE_UINT, true, kModuleWidth},
                                          {Setting::RowHeight, "XSymHeight", PMP_TYPE_UINT, true, kRowHeight},
                                      }};
    static const SchemeTable general = {{},
                                        {
                                            {Setting::Resolution, "Resolution", PMP_TYPE_DOUBLE, true, kResolution},
                                            {Setting::Level, "errorCorrectionLevel", PMP_TYPE_BYTES, false, kLevel},
                                            {Setting::ImageWidth, "Width", PMP_TYPE_DOUBLE, true, kWidth},
                                            {Setting::ImageHeight, "Height", PMP_TYPE_DOUBLE, true, kHeight},
                                            {Setting::ModuleWidth, "moduleWidth", PMP_TYPE_DOUBLE, false, kModuleWidth},
                                            {Setting::RowHeight, "moduleHeight", PMP_TYPE_DOUBLE, false, kRowHeight},
                                        }};
    // The two selectors' values are not read: the plug-in lays the symbol out itself.
    static const SchemeTable codewords = {
        {{"nCodeWordCol", PMP_TYPE_SHORT, nullptr}, {"nCodeWordRow", PMP_TYPE_SHORT, nullptr}},
        {
            {Setting::Resolution, "Resolution", PMP_TYPE_DOUBLE, false, kResolution},
            {Setting::Level, "ECC", PMP_TYPE_SHORT, true, kLevel},
            {Setting::ImageWidth, "Width", PMP_TYPE_INT, true, kWidth},
            {Setting::ImageHeight, "Height", PMP_TYPE_INT, true, kHeight},
            {Setting::ModuleWidth, "XSymWidth", PMP_TYPE_SHORT, true, kModuleWidth},
            {Setting::RowHeight, "XSymHeight", PMP_TYPE_SHORT, true, kRowHeight},
        }};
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
    static const std::vector<SchemeParam> extras = {
        {Setting::XShave, "XShave", PMP_TYPE_UINT, false, "bar x-shave"},
        {Setting::YShave, "YShave", PMP_TYPE_UINT, false, "bar y-shave"},
        {Setting::ReaderInit, "ReaderInitialization", PMP_TYPE_UINT, false, "reader initialisation"},
    };
    return extras;
}

Scheme SchemeOf(const std::vector<ParamRecord> &records) {
    // The general scheme has no selectors, so it is what remains.
    for (const Scheme s : {Scheme::Paper, Scheme::Codewords})
        if (Selects(TableOf(s), records))
            return s;
    return Scheme::General;
}

const ParamRecord *SettingRecord(const std::vector<ParamRecord> &records, Scheme scheme, Setting setting) {
    for (const std::vector<SchemeParam> *list : {&TableOf(scheme).params, &ParamsReadByName()})
        for (const SchemeParam &p : *list)
            if (p.setting == setting) {
                const ParamRecord *found = FindParam(records, p.name);
                return found != nullptr && found->tag == p.tag ? found : nullptr;
            }
    return nullptr;
}

std::optional<int32_t> ToPixels(double inches, double resolution) {
    const double scaled = inches * resolution;
    const double pixels = scaled + 0.5;
    if (!(pixels > -2147483649.0 && pixels < 2147483648.0))
        return std::nullopt;
    return static_cast<int32_t>(pixels);
}
