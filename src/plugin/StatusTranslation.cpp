#include "plugin/StatusTranslation.h"

#include "zephrin_pmp.h"

namespace {

// Indexed by code - 1.  No code maps to status 11: the host's numbering has a
// gap there.
constexpr int32_t kStatusOfCode[kPDF417ErrorCodeCount] = {
    PMP_ENCODER_MESSAGE_TOO_BIG, PMP_ENCODER_IMAGE_TOO_SMALL, PMP_ENCODER_TOO_MANY_ROWS, PMP_ENCODER_TOO_MANY_COLS,
    PMP_ENCODER_SYMBOL_TOO_BIG,  PMP_ENCODER_RESOLUTION,      PMP_ENCODER_ECC,           PMP_ENCODER_WIDTH,
    PMP_ENCODER_HEIGHT,          PMP_ENCODER_XSYMWIDTH,       PMP_ENCODER_XSYMHEIGHT,    PMP_ENCODER_NCODEWORDROW,
    PMP_ENCODER_NCODEWORDCOL,
};

} // namespace

int32_t StatusFromEncoderError(const OrvaneException &error) {
    const uint32_t index = static_cast<uint32_t>(error.GetCode()) - 1u;
    return index < static_cast<uint32_t>(kPDF417ErrorCodeCount) ? kStatusOfCode[index] : PMP_ENCODER_UNKNOWN;
}
