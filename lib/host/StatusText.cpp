/*
 * Turns a host status into words through one constant table, in which a row ties the number to its
 * constant's name and to advice for the user. StatusName and StatusMeaning each look the number up
 * with Find and have their own fallback for one without a row. DescribeStatus joins the two, so
 * the wording of a status lives in one place.
 */
#include "StatusText.h"

#include "zephrin_pmp.h"

namespace {

struct StatusText {
    int32_t status;
    const char *name;
    const char *meaning;
};

// A status added to the interface needs a row here, or it is reported as unknown. The meanings
// name command-line flags such as --width and --ecc, so they have to follow when a flag is
// renamed.
constexpr StatusText kStatuses[] = {
    {PMP_SUCCESS, "PMP_SUCCESS", "success"},
    {PMP_CREATE_FAILED, "PMP_CREATE_FAILED", "the plug-in could not create its encoder (memory exhausted?)"},
    {PMP_INVALID_ARGUMENT, "PMP_INVALID_ARGUMENT",
     "a parameter is missing or has the wrong type for the scheme in force"},
    {PMP_ENCODER_UNKNOWN, "PMP_ENCODER_UNKNOWN", "the encoder failed for a reason it does not name"},
    {PMP_ENCODER_MESSAGE_TOO_BIG, "PMP_ENCODER_MESSAGE_TOO_BIG",
     "the message does not fit: it needs more codewords than one PDF417 symbol holds (928), or the requested image "
     "size cannot take a symbol for it at these module sizes"},
    {PMP_ENCODER_IMAGE_TOO_SMALL, "PMP_ENCODER_IMAGE_TOO_SMALL",
     "the image is too small for this message at these module sizes: the given --width or --height cannot hold "
     "the whole symbol; make it larger, leave it out so that the plug-in chooses, or use a smaller "
     "--module-width/--row-height"},
    {PMP_ENCODER_TOO_MANY_ROWS, "PMP_ENCODER_TOO_MANY_ROWS", "the symbol would need more than 90 rows"},
    {PMP_ENCODER_TOO_MANY_COLS, "PMP_ENCODER_TOO_MANY_COLS", "the symbol would need more than 30 data columns"},
    {PMP_ENCODER_SYMBOL_TOO_BIG, "PMP_ENCODER_SYMBOL_TOO_BIG",
     "the requested image at these module sizes makes a symbol of more than 928 codewords; give a smaller "
     "--width/--height or larger modules"},
    {PMP_ENCODER_RESOLUTION, "PMP_ENCODER_RESOLUTION", "the resolution must be at least 1 pixel per inch"},
    {PMP_ENCODER_ECC, "PMP_ENCODER_ECC", "the error-correction level must be 0 to 8 (--ecc)"},
    {PMP_ENCODER_WIDTH, "PMP_ENCODER_WIDTH", "the image width is out of range: too many pixels"},
    {PMP_ENCODER_HEIGHT, "PMP_ENCODER_HEIGHT", "the image height is out of range: too many pixels"},
    {PMP_ENCODER_XSYMWIDTH, "PMP_ENCODER_XSYMWIDTH", "the module width at this resolution is not a usable pixel count"},
    {PMP_ENCODER_XSYMHEIGHT, "PMP_ENCODER_XSYMHEIGHT", "the row height at this resolution is not a usable pixel count"},
    {PMP_ENCODER_NCODEWORDROW, "PMP_ENCODER_NCODEWORDROW", "the requested number of rows is not possible"},
    {PMP_ENCODER_NCODEWORDCOL, "PMP_ENCODER_NCODEWORDCOL", "the requested number of columns is not possible"},
    {PMP_UNEXPECTED, "PMP_UNEXPECTED", "the plug-in failed unexpectedly (memory exhausted or an internal error)"},
};

const StatusText *Find(int32_t status) {
    for (const StatusText &s : kStatuses)
        if (s.status == status)
            return &s;
    // Null is an ordinary answer: the number comes from the plug-in and can be any int32_t, so a
    // caller tests the pointer before use.
    return nullptr;
}

} // namespace

// The result points to a string literal: it stays valid for the whole run and is not to be freed.
const char *StatusName(int32_t status) {
    const StatusText *s = Find(status);
    return s != nullptr ? s->name : "unknown status";
}

std::string StatusMeaning(int32_t status) {
    const StatusText *s = Find(status);
    return s != nullptr ? s->meaning : "the plug-in returned a status that its interface does not define";
}

// The number is printed even when the table lacks it, since "unknown status" alone would not tell
// one such status from another.
std::string DescribeStatus(int32_t status) {
    return "status " + std::to_string(status) + " (" + StatusName(status) + "): " + StatusMeaning(status);
}
