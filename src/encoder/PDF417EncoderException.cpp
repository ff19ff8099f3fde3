/*
 * Maps a failure's numeric code to a fixed text name through a constant table.
 */
#include "encoder/PDF417EncoderException.h"

namespace {

// Indexed by code - 1.
constexpr const char *kCodeNames[kPDF417ErrorCodeCount] = {
    "MESSAGE_TOO_BIG", "IMAGE_TOO_SMALL", "TOO_MANY_ROWS", "TOO_MANY_COLS", "SYMBOL_TOO_BIG", "RESOLUTION",   "ECC",
    "WIDTH",           "HEIGHT",          "XSYMWIDTH",     "XSYMHEIGHT",    "NCODEWORDROW",   "NCODEWORDCOL",
};

} // namespace

// Unsigned arithmetic lets one comparison guard both ends: code 0 wraps to 4294967295 and yields
// "UNKNOWN", while 13 reads index 12, the last name.
const char *PDF417EncoderException::GetCodeName() const {
    const uint32_t index = static_cast<uint32_t>(code) - 1u;
    return index < static_cast<uint32_t>(kPDF417ErrorCodeCount) ? kCodeNames[index] : "UNKNOWN";
}
