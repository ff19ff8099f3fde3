#include "SchemeRecords.h"

#include <algorithm>
#include <string>
#include <utility>

#include "Numbers.h"
#include "ToolErrors.h"

namespace {

const char *FlagOf(Setting setting) {
    switch (setting) {
    case Setting::Resolution:
        return "--resolution";
    case Setting::Level:
        return "--ecc";
    case Setting::ImageWidth:
        return "--width";
    case Setting::ImageHeight:
        return "--height";
    case Setting::ModuleWidth:
        return "--module-width";
    case Setting::RowHeight:
        return "--row-height";
    case Setting::XShave:
        return "--xshave";
    case Setting::YShave:
        return "--yshave";
    case Setting::ReaderInit:
        break;
    }
    return "--reader-init";
}

int32_t Pixels(double inches, double resolution, Setting setting) {
    const std::optional<int32_t> pixels = ToPixels(inches, resolution);
    if (!pixels)
        throw UsageError(std::string(FlagOf(setting)) + " " + FormatDouble(inches) + " at " + FormatDouble(resolution) +
                         " pixels per inch is too many pixels");
    return *pixels;
}

// An integer as a 16-bit record, which the plug-in reads as unsigned.
uint16_t Short(int64_t value, const std::string &shown, Scheme scheme, Setting setting) {
    if (value > UINT16_MAX || value < 0)
        throw UsageError(std::string(FlagOf(setting)) + " " + shown + " cannot be sent in the " + SchemeName(scheme) +
                         " scheme, which carries it as short (0 to 65535)");
    return static_cast<uint16_t>(value);
}

// A length in the type the scheme reads: inches as a double, else pixels by
// the plug-in's own rounding, so that all three schemes draw the same image.
// An open image side is 0 in either form.
ParamRecord Length(const SchemeParam &p, Scheme scheme, std::optional<double> inches, double resolution) {
    if (p.tag == PMP_TYPE_DOUBLE)
        return ParamRecord::Double(p.name, inches.value_or(0.0));
    const int32_t pixels = inches ? Pixels(*inches, resolution, p.setting) : 0;
    if (p.tag == PMP_TYPE_INT)
        return ParamRecord::Int(p.name, pixels);
    if (p.tag == PMP_TYPE_UINT)
        return ParamRecord::UInt(p.name, static_cast<uint32_t>(pixels));
    // Below one pixel the plug-in refuses the size in every scheme, so 0 stands for all such values.
    const std::string shown = inches ? FormatDouble(*inches) + " (" + std::to_string(pixels) + " pixels)" : "0";
    return ParamRecord::Short(p.name, Short(std::max(pixels, 0), shown, scheme, p.setting));
}

ParamRecord Level(const SchemeParam &p, Scheme scheme, int32_t ecc) {
    if (p.tag == PMP_TYPE_BYTES)
        return ParamRecord::Bytes(p.name, std::to_string(ecc));
    if (p.tag == PMP_TYPE_SHORT)
        return ParamRecord::Short(p.name, Short(ecc, std::to_string(ecc), scheme, p.setting));
    return ParamRecord::UInt(p.name, static_cast<uint32_t>(ecc));
}

ParamRecord SchemeRecord(const SchemeParam &p, Scheme scheme, const SymbolSettings &s) {
    switch (p.setting) {
    case Setting::Level:
        return Level(p, scheme, s.ecc);
    case Setting::ImageWidth:
        return Length(p, scheme, s.width, s.resolution);
    case Setting::ImageHeight:
        return Length(p, scheme, s.height, s.resolution);
    case Setting::ModuleWidth:
        return Length(p, scheme, s.moduleWidth, s.resolution);
    case Setting::RowHeight:
        return Length(p, scheme, RowHeightOf(s), s.resolution);
    default:
        break;
    }
    return ParamRecord::Double(p.name, s.resolution);
}

} // namespace

double RowHeightOf(const SymbolSettings &s) {
    constexpr int32_t kRowModules = 3;
    if (s.rowHeight)
        return *s.rowHeight;
    // Whole module pixels times three, so that the plug-in's rounding of each
    // gives rows of exactly three modules.
    const std::optional<int32_t> module = s.resolution > 0 ? ToPixels(s.moduleWidth, s.resolution) : std::nullopt;
    if (!module || *module < 1)
        return kRowModules * s.moduleWidth;
    return kRowModules * static_cast<double>(*module) / s.resolution;
}

std::vector<ParamRecord> SchemeRecords(Scheme scheme, const SymbolSettings &s) {
    const SchemeTable &table = TableOf(scheme);
    std::vector<ParamRecord> out;
    for (const SchemeSelector &selector : table.selectors)
        out.push_back(selector.bytes != nullptr ? ParamRecord::Bytes(selector.name, selector.bytes)
                                                : ParamRecord::Short(selector.name, 0));
    for (const SchemeParam &p : table.params)
        out.push_back(SchemeRecord(p, scheme, s));
    for (const SchemeParam &p : ParamsReadByName()) {
        const std::optional<int32_t> value = p.setting == Setting::XShave   ? s.xShave
                                             : p.setting == Setting::YShave ? s.yShave
                                             : s.readerInit                 ? std::optional<int32_t>(1)
                                                                            : std::nullopt;
        if (value)
            out.push_back(ParamRecord::UInt(p.name, static_cast<uint32_t>(*value)));
    }
    return out;
}

std::vector<ParamRecord> MergeRawRecords(std::vector<ParamRecord> built, const std::vector<ParamRecord> &raw) {
    std::vector<bool> placed(raw.size(), false);
    std::vector<ParamRecord> out;
    for (ParamRecord &b : built) {
        size_t i = 0;
        while (i < raw.size() && raw[i].name != b.name)
            ++i;
        if (i == raw.size()) {
            out.push_back(std::move(b));
        } else if (!placed[i]) {
            out.push_back(raw[i]);
            placed[i] = true;
        }
    }
    for (size_t i = 0; i < raw.size(); ++i)
        if (!placed[i])
            out.push_back(raw[i]);
    return out;
}
