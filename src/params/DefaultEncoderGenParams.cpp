#include "params/EncoderGenParams.h"

#include <atomic>
#include <mutex>

namespace {

// Process-wide: filled by the first parameter set, read-only afterwards.
EGPDefaultTable g_paperMetaDataDefaults;
EGPDefaultTable g_generalDefaults;
EGPDefaultTable g_codeWordCountDefaults;

// Set, with release, only after all three fills have returned; a reader that
// sees it with acquire sees complete tables.  Not std::call_once: the MinGW
// runtime leaves its once-flag locked when the callable throws, and every
// later caller would wait for ever.
std::atomic<bool> g_defaultsFilled{false};
std::mutex g_fillMutex;

// One row of a default table.  Integer defaults ride in `number`; `text` is
// the byte-string default (its bytes, no terminator).
struct DefaultRow {
    int32_t index;
    const char *name;
    int32_t tag;
    EGPPresence presence;
    double number;
    const char *text;
};

constexpr int32_t kShort = PMP_TYPE_SHORT;
constexpr int32_t kInt = PMP_TYPE_INT;
constexpr int32_t kUInt = PMP_TYPE_UINT;
constexpr int32_t kDouble = PMP_TYPE_DOUBLE;
constexpr int32_t kBytes = PMP_TYPE_BYTES;
constexpr EGPPresence kReq = EGPRequired;
constexpr EGPPresence kOpt = EGPOptional;

constexpr DefaultRow kPaperMetaDataRows[] = {
    {EGP_SYMBOLOGY, "Symbology", kBytes, kOpt, 0, ""},
    {EGP_TYPE, "Type", kBytes, kOpt, 0, ""},
    {EGP_VERSION, "Version", kUInt, kOpt, 1, nullptr},
    {EGP_WIDTH, "Width", kDouble, kReq, 0, nullptr},
    {EGP_HEIGHT, "Height", kDouble, kReq, 0, nullptr},
    {EGP_RESOLUTION, "Resolution", kDouble, kReq, 0, nullptr},
    {EGP_ROWS, "nCodeWordRow", kUInt, kOpt, 0, nullptr},
    {EGP_COLUMNS, "nCodeWordCol", kUInt, kOpt, 0, nullptr},
    {EGP_MODULE_WIDTH, "XSymWidth", kUInt, kReq, 0, nullptr},
    {EGP_MODULE_HEIGHT, "XSymHeight", kUInt, kReq, 0, nullptr},
    {EGP_ECC_LEVEL, "ECC", kUInt, kReq, 0, nullptr},
    {EGP_MODEL_NUMBER, "modelNumber", kUInt, kOpt, 2, nullptr},
};

// The module sizes are the doubles nearest these decimals, not 1/75 and 2/75.
constexpr DefaultRow kGeneralRows[] = {
    {EGP_SYMBOLOGY, "Symbology", kBytes, kOpt, 0, ""},
    {EGP_TYPE, "type", kBytes, kOpt, 0, ""},
    {EGP_VERSION, "Version", kUInt, kOpt, 1, nullptr},
    {EGP_WIDTH, "Width", kDouble, kReq, 0, nullptr},
    {EGP_HEIGHT, "Height", kDouble, kReq, 0, nullptr},
    {EGP_RESOLUTION, "Resolution", kDouble, kReq, 0, nullptr},
    {EGP_ROWS, "dataRowCount", kBytes, kOpt, 0, "0"},
    {EGP_COLUMNS, "dataColumnCount", kBytes, kOpt, 0, "0"},
    {EGP_MODULE_WIDTH, "moduleWidth", kDouble, kOpt, 0.01333333, nullptr},
    {EGP_MODULE_HEIGHT, "moduleHeight", kDouble, kOpt, 0.02666667, nullptr},
    {EGP_ECC_LEVEL, "errorCorrectionLevel", kBytes, kOpt, 0, "0"},
    {EGP_MODEL_NUMBER, "modelNumber", kUInt, kOpt, 2, nullptr},
};

constexpr DefaultRow kCodeWordCountRows[] = {
    {EGP_SYMBOLOGY, "Symbology", kBytes, kOpt, 0, ""},
    {EGP_TYPE, "Type", kBytes, kOpt, 0, ""},
    {EGP_VERSION, "Version", kUInt, kOpt, 1, nullptr},
    {EGP_WIDTH, "Width", kInt, kReq, 0, nullptr},
    {EGP_HEIGHT, "Height", kInt, kReq, 0, nullptr},
    {EGP_RESOLUTION, "Resolution", kDouble, kOpt, 300.0, nullptr},
    {EGP_ROWS, "nCodeWordRow", kShort, kOpt, 0, nullptr},
    {EGP_COLUMNS, "nCodeWordCol", kShort, kOpt, 0, nullptr},
    {EGP_MODULE_WIDTH, "XSymWidth", kShort, kReq, 0, nullptr},
    {EGP_MODULE_HEIGHT, "XSymHeight", kShort, kReq, 0, nullptr},
    {EGP_ECC_LEVEL, "ECC", kShort, kReq, 0, nullptr},
    {EGP_MODEL_NUMBER, "modelNumber", kUInt, kOpt, 2, nullptr},
};

PMPGenParamValue Prototype(const DefaultRow &row) {
    switch (row.tag) {
    case PMP_TYPE_SHORT:
        return PMPGenParamValue(row.name, static_cast<uint16_t>(row.number));
    case PMP_TYPE_INT:
        return PMPGenParamValue(row.name, static_cast<int32_t>(row.number));
    case PMP_TYPE_UINT:
        return PMPGenParamValue(row.name, static_cast<uint32_t>(row.number), PMPGenParamValue::UIntTag{});
    case PMP_TYPE_DOUBLE:
        return PMPGenParamValue(row.name, row.number);
    default:
        return PMPGenParamValue(row.name, Bytes(row.text, row.text + std::char_traits<char>::length(row.text)));
    }
}

// An index already present keeps its entry, so a fill that failed half way
// can simply run again.
template <size_t N> void Fill(EGPDefaultTable &table, const DefaultRow (&rows)[N]) {
    for (const DefaultRow &row : rows)
        table.emplace(row.index, EGPDefault{Prototype(row), row.presence});
}

} // namespace

DefaultEncoderGenParams::DefaultEncoderGenParams(const ParamList &list) : EncoderGenParams(list) {
    DetectScheme();
}

void DefaultEncoderGenParams::EnsureDefaultsFilled() {
    if (g_defaultsFilled.load(std::memory_order_acquire))
        return;
    const std::lock_guard<std::mutex> lock(g_fillMutex);
    if (g_defaultsFilled.load(std::memory_order_relaxed))
        return;
    // A fill that throws leaves the flag false and the mutex released: the
    // next caller adds what is missing.
    FillPaperMetaDataDefaults();
    FillGeneralDefaults();
    FillCodeWordCountDefaults();
    g_defaultsFilled.store(true, std::memory_order_release);
}

void DefaultEncoderGenParams::FillPaperMetaDataDefaults() { Fill(g_paperMetaDataDefaults, kPaperMetaDataRows); }

void DefaultEncoderGenParams::FillGeneralDefaults() { Fill(g_generalDefaults, kGeneralRows); }

void DefaultEncoderGenParams::FillCodeWordCountDefaults() { Fill(g_codeWordCountDefaults, kCodeWordCountRows); }

const EGPDefaultTable &DefaultEncoderGenParams::PaperMetaDataDefaults() const { return g_paperMetaDataDefaults; }
const EGPDefaultTable &DefaultEncoderGenParams::GeneralDefaults() const { return g_generalDefaults; }
const EGPDefaultTable &DefaultEncoderGenParams::CodeWordCountDefaults() const { return g_codeWordCountDefaults; }
