#include "params/EncoderGenParams.h"
#include "params/OnceOnlyFill.h"

namespace {

constexpr int32_t kShort = PMP_TYPE_SHORT;
constexpr int32_t kInt = PMP_TYPE_INT;
constexpr int32_t kUInt = PMP_TYPE_UINT;
constexpr int32_t kDouble = PMP_TYPE_DOUBLE;
constexpr int32_t kBytes = PMP_TYPE_BYTES;
constexpr EGPPresence kReq = EGPRequired;
constexpr EGPPresence kOpt = EGPOptional;

// clang-format off
constexpr EGPDefault kPaperMetaDataRows[] = {
    {EGP_SYMBOLOGY, "Symbology", kBytes, kOpt, 0, ""},
    {EGP_TYPE, "Type", kBytes, kOpt, 0, ""},
    {EGP_VERSION, "Version", kUInt, kOpt, 1, ""},
    {EGP_WIDTH, "Width", kDouble, kReq, 0, ""},
    {EGP_HEIGHT, "Height", kDouble, kReq, 0, ""},
    {EGP_RESOLUTION, "Resolution", kDouble, kReq, 0, ""},
    {EGP_ROWS, "nCodeWordRow", kUInt, kOpt, 0, ""},
    {EGP_COLUMNS, "nCodeWordCol", kUInt, kOpt, 0, ""},
    {EGP_MODULE_WIDTH, "XSymWidth", kUInt, kReq, 0, ""},
    {EGP_MODULE_HEIGHT, "XSymHeight", kUInt, kReq, 0, ""},
    {EGP_ECC_LEVEL, "ECC", kUInt, kReq, 0, ""},
    {EGP_MODEL_NUMBER, "modelNumber", kUInt, kOpt, 2, ""},
};
// clang-format on

// The module sizes are the doubles nearest these decimals, not 1/75 and 2/75.
// clang-format off
constexpr EGPDefault kGeneralRows[] = {
    {EGP_SYMBOLOGY, "Symbology", kBytes, kOpt, 0, ""},
    // Lower case like every other name of this scheme's hosts.  Scheme
    // detection looks for "Type" only, so a list that says "type" =
    // "PaperMetaData" stays in this scheme.
    {EGP_TYPE, "type", kBytes, kOpt, 0, ""},
    {EGP_VERSION, "Version", kUInt, kOpt, 1, ""},
    {EGP_WIDTH, "Width", kDouble, kReq, 0, ""},
    {EGP_HEIGHT, "Height", kDouble, kReq, 0, ""},
    {EGP_RESOLUTION, "Resolution", kDouble, kReq, 0, ""},
    {EGP_ROWS, "dataRowCount", kBytes, kOpt, 0, "0"},
    {EGP_COLUMNS, "dataColumnCount", kBytes, kOpt, 0, "0"},
    {EGP_MODULE_WIDTH, "moduleWidth", kDouble, kOpt, 0.01333333, ""},
    {EGP_MODULE_HEIGHT, "moduleHeight", kDouble, kOpt, 0.02666667, ""},
    {EGP_ECC_LEVEL, "errorCorrectionLevel", kBytes, kOpt, 0, "0"},
    {EGP_MODEL_NUMBER, "modelNumber", kUInt, kOpt, 2, ""},
};
// clang-format on

// clang-format off
constexpr EGPDefault kCodeWordCountRows[] = {
    {EGP_SYMBOLOGY, "Symbology", kBytes, kOpt, 0, ""},
    {EGP_TYPE, "Type", kBytes, kOpt, 0, ""},
    {EGP_VERSION, "Version", kUInt, kOpt, 1, ""},
    {EGP_WIDTH, "Width", kInt, kReq, 0, ""},
    {EGP_HEIGHT, "Height", kInt, kReq, 0, ""},
    {EGP_RESOLUTION, "Resolution", kDouble, kOpt, 300.0, ""},
    {EGP_ROWS, "nCodeWordRow", kShort, kOpt, 0, ""},
    {EGP_COLUMNS, "nCodeWordCol", kShort, kOpt, 0, ""},
    {EGP_MODULE_WIDTH, "XSymWidth", kShort, kReq, 0, ""},
    {EGP_MODULE_HEIGHT, "XSymHeight", kShort, kReq, 0, ""},
    {EGP_ECC_LEVEL, "ECC", kShort, kReq, 0, ""},
    {EGP_MODEL_NUMBER, "modelNumber", kUInt, kOpt, 2, ""},
};
// clang-format on

static_assert(EGPDefaultTable::Ascending(kPaperMetaDataRows) && EGPDefaultTable::Ascending(kGeneralRows) &&
                  EGPDefaultTable::Ascending(kCodeWordCountRows),
              "the default tables are searched by ascending index");

// The three tables and their once-only fill: written by the fill alone, read
// by every encode.  On cache lines of their own, so that nothing an encode
// writes lands beside them.
struct alignas(64) SharedDefaults {
    EGPDefaultTable paperMetaData;
    EGPDefaultTable general;
    EGPDefaultTable codeWordCount;
    OnceOnlyFill fill;
};
SharedDefaults g_defaults;

} // namespace

DefaultEncoderGenParams::DefaultEncoderGenParams(const ParamList &list) : EncoderGenParams(list) { DetectScheme(); }

DefaultEncoderGenParams::DefaultEncoderGenParams(const ParamList &list, InPlace) : EncoderGenParams(list, InPlace{}) {
    DetectScheme();
}

void DefaultEncoderGenParams::EnsureDefaultsFilled() {
    g_defaults.fill.Run([this] {
        FillPaperMetaDataDefaults();
        FillGeneralDefaults();
        FillCodeWordCountDefaults();
    });
}

// Filling points a table at its constant entries: nothing is allocated, and a
// second fill changes nothing.
void DefaultEncoderGenParams::FillPaperMetaDataDefaults() {
    g_defaults.paperMetaData = EGPDefaultTable(kPaperMetaDataRows);
}

void DefaultEncoderGenParams::FillGeneralDefaults() { g_defaults.general = EGPDefaultTable(kGeneralRows); }

void DefaultEncoderGenParams::FillCodeWordCountDefaults() {
    g_defaults.codeWordCount = EGPDefaultTable(kCodeWordCountRows);
}

const EGPDefaultTable &DefaultEncoderGenParams::PaperMetaDataDefaults() const { return g_defaults.paperMetaData; }
const EGPDefaultTable &DefaultEncoderGenParams::GeneralDefaults() const { return g_defaults.general; }
const EGPDefaultTable &DefaultEncoderGenParams::CodeWordCountDefaults() const { return g_defaults.codeWordCount; }

PMPGenParamValue EGPDefault::Prototype() const {
    const std::string owned(name);
    switch (tag) {
    case PMP_TYPE_SHORT:
        return PMPGenParamValue(owned, static_cast<uint16_t>(number));
    case PMP_TYPE_INT:
        return PMPGenParamValue(owned, static_cast<int32_t>(number));
    case PMP_TYPE_UINT:
        return PMPGenParamValue(owned, static_cast<uint32_t>(number), PMPGenParamValue::UIntTag{});
    case PMP_TYPE_DOUBLE:
        return PMPGenParamValue(owned, number);
    default:
        return PMPGenParamValue(owned, Bytes(text.begin(), text.end()));
    }
}
