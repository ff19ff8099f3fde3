/*
 * Looks up an encoder error code in one table that holds both its name and its host status, with a
 * fallback for codes outside the table.
 */
#include "plugin/Exceptions.h"

#include "zephrin_pmp.h"

namespace {

struct CodeEntry {
    const char *name;
    int32_t status;
};

// Indexed by code - 1.  No code maps to status 11.
constexpr CodeEntry kCodes[] = {
    {"MESSAGE_TOO_BIG", PMP_ENCODER_MESSAGE_TOO_BIG},
    {"IMAGE_TOO_SMALL", PMP_ENCODER_IMAGE_TOO_SMALL},
    {"TOO_MANY_ROWS", PMP_ENCODER_TOO_MANY_ROWS},
    {"TOO_MANY_COLS", PMP_ENCODER_TOO_MANY_COLS},
    {"SYMBOL_TOO_BIG", PMP_ENCODER_SYMBOL_TOO_BIG},
    {"RESOLUTION", PMP_ENCODER_RESOLUTION},
    {"ECC", PMP_ENCODER_ECC},
    {"WIDTH", PMP_ENCODER_WIDTH},
    {"HEIGHT", PMP_ENCODER_HEIGHT},
    {"XSYMWIDTH", PMP_ENCODER_XSYMWIDTH},
    {"XSYMHEIGHT", PMP_ENCODER_XSYMHEIGHT},
    {"NCODEWORDROW", PMP_ENCODER_NCODEWORDROW},
    {"NCODEWORDCOL", PMP_ENCODER_NCODEWORDCOL},
};
constexpr uint32_t kCodeCount = sizeof(kCodes) / sizeof(kCodes[0]);

// One unsigned comparison rejects every bad code: 0 wraps to 4294967295 and negatives also land
// far above the table, while 13 gives index 12, the last entry. The result is null for an unknown
// code, so callers must test it.
const CodeEntry *Lookup(int32_t code) {
    const uint32_t index = static_cast<uint32_t>(code) - 1u;
    return index < kCodeCount ? &kCodes[index] : nullptr;
}

} // namespace

const char *PDF417EncoderException::GetCodeName() const {
    const CodeEntry *entry = Lookup(code);
    return entry ? entry->name : "UNKNOWN";
}

int32_t StatusFromEncoderError(const OrvaneException &error) {
    const CodeEntry *entry = Lookup(error.GetCode());
    return entry ? entry->status : PMP_ENCODER_UNKNOWN;
}
