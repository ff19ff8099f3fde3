#include "params/EncoderGenParams.h"

#include <mutex>

namespace {

// Process-wide: filled by the first parameter set, read-only afterwards.
EGPDefaultTable g_paperMetaDataDefaults;
EGPDefaultTable g_generalDefaults;
EGPDefaultTable g_codeWordCountDefaults;
std::once_flag g_defaultsFilled;

using Name = const char *;

void Insert(EGPDefaultTable &table, int32_t index, PMPGenParamValue prototype, EGPPresence presence) {
    table.emplace(index, EGPDefault{std::move(prototype), presence});
}

PMPGenParamValue Text(Name name, const char *text) {
    return PMPGenParamValue(name, Bytes(text, text + std::char_traits<char>::length(text)));
}
PMPGenParamValue UInt(Name name, uint32_t value) {
    return PMPGenParamValue(name, value, PMPGenParamValue::UIntTag{});
}
PMPGenParamValue Int(Name name, int32_t value) { return PMPGenParamValue(name, value); }
PMPGenParamValue Short(Name name, uint16_t value) { return PMPGenParamValue(name, value); }
PMPGenParamValue Double(Name name, double value) { return PMPGenParamValue(name, value); }

} // namespace

DefaultEncoderGenParams::DefaultEncoderGenParams(const ParamList &list) : EncoderGenParams(list) {
    DetectScheme();
}

void DefaultEncoderGenParams::EnsureDefaultsFilled() {
    std::call_once(g_defaultsFilled, [this] {
        FillPaperMetaDataDefaults();
        FillGeneralDefaults();
        FillCodeWordCountDefaults();
    });
}

void DefaultEncoderGenParams::FillPaperMetaDataDefaults() {
    EGPDefaultTable &t = g_paperMetaDataDefaults;
    Insert(t, EGP_SYMBOLOGY, Text("Symbology", ""), EGPOptional);
    Insert(t, EGP_TYPE, Text("Type", ""), EGPOptional);
    Insert(t, EGP_VERSION, UInt("Version", 1), EGPOptional);
    Insert(t, EGP_WIDTH, Double("Width", 0.0), EGPRequired);
    Insert(t, EGP_HEIGHT, Double("Height", 0.0), EGPRequired);
    Insert(t, EGP_RESOLUTION, Double("Resolution", 0.0), EGPRequired);
    Insert(t, EGP_ROWS, UInt("nCodeWordRow", 0), EGPOptional);
    Insert(t, EGP_COLUMNS, UInt("nCodeWordCol", 0), EGPOptional);
    Insert(t, EGP_MODULE_WIDTH, UInt("XSymWidth", 0), EGPRequired);
    Insert(t, EGP_MODULE_HEIGHT, UInt("XSymHeight", 0), EGPRequired);
    Insert(t, EGP_ECC_LEVEL, UInt("ECC", 0), EGPRequired);
    Insert(t, EGP_MODEL_NUMBER, UInt("modelNumber", 2), EGPOptional);
}

void DefaultEncoderGenParams::FillGeneralDefaults() {
    EGPDefaultTable &t = g_generalDefaults;
    Insert(t, EGP_SYMBOLOGY, Text("Symbology", ""), EGPOptional);
    Insert(t, EGP_TYPE, Text("type", ""), EGPOptional);
    Insert(t, EGP_VERSION, UInt("Version", 1), EGPOptional);
    Insert(t, EGP_WIDTH, Double("Width", 0.0), EGPRequired);
    Insert(t, EGP_HEIGHT, Double("Height", 0.0), EGPRequired);
    Insert(t, EGP_RESOLUTION, Double("Resolution", 0.0), EGPRequired);
    Insert(t, EGP_ROWS, Text("dataRowCount", "0"), EGPOptional);
    Insert(t, EGP_COLUMNS, Text("dataColumnCount", "0"), EGPOptional);
    Insert(t, EGP_MODULE_WIDTH, Double("moduleWidth", 0.01333333), EGPOptional);
    Insert(t, EGP_MODULE_HEIGHT, Double("moduleHeight", 0.02666667), EGPOptional);
    Insert(t, EGP_ECC_LEVEL, Text("errorCorrectionLevel", "0"), EGPOptional);
    Insert(t, EGP_MODEL_NUMBER, UInt("modelNumber", 2), EGPOptional);
}

void DefaultEncoderGenParams::FillCodeWordCountDefaults() {
    EGPDefaultTable &t = g_codeWordCountDefaults;
    Insert(t, EGP_SYMBOLOGY, Text("Symbology", ""), EGPOptional);
    Insert(t, EGP_TYPE, Text("Type", ""), EGPOptional);
    Insert(t, EGP_VERSION, UInt("Version", 1), EGPOptional);
    Insert(t, EGP_WIDTH, Int("Width", 0), EGPRequired);
    Insert(t, EGP_HEIGHT, Int("Height", 0), EGPRequired);
    Insert(t, EGP_RESOLUTION, Double("Resolution", 300.0), EGPOptional);
    Insert(t, EGP_ROWS, Short("nCodeWordRow", 0), EGPOptional);
    Insert(t, EGP_COLUMNS, Short("nCodeWordCol", 0), EGPOptional);
    Insert(t, EGP_MODULE_WIDTH, Short("XSymWidth", 0), EGPRequired);
    Insert(t, EGP_MODULE_HEIGHT, Short("XSymHeight", 0), EGPRequired);
    Insert(t, EGP_ECC_LEVEL, Short("ECC", 0), EGPRequired);
    Insert(t, EGP_MODEL_NUMBER, UInt("modelNumber", 2), EGPOptional);
}

const EGPDefaultTable &DefaultEncoderGenParams::PaperMetaDataDefaults() const { return g_paperMetaDataDefaults; }
const EGPDefaultTable &DefaultEncoderGenParams::GeneralDefaults() const { return g_generalDefaults; }
const EGPDefaultTable &DefaultEncoderGenParams::CodeWordCountDefaults() const { return g_codeWordCountDefaults; }
