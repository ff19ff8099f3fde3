// The encoder's error classes answer for themselves: code, name and class.

#include <gtest/gtest.h>

#include <cstring>

#include "encoder/PDF417EncoderException.h"

namespace {

// Thirteen codes have a name of their own. The last three rows check that a code without one gives
// the text UNKNOWN.
TEST(PDF417EncoderException, NamesEveryCodeAndUnknownOutsideTheRange) {
    const struct {
        int32_t code;
        const char *name;
    } rows[] = {
        {PDF417_MESSAGE_TOO_BIG, "MESSAGE_TOO_BIG"},
        {PDF417_IMAGE_TOO_SMALL, "IMAGE_TOO_SMALL"},
        {PDF417_TOO_MANY_ROWS, "TOO_MANY_ROWS"},
        {PDF417_TOO_MANY_COLS, "TOO_MANY_COLS"},
        {PDF417_SYMBOL_TOO_BIG, "SYMBOL_TOO_BIG"},
        {PDF417_RESOLUTION, "RESOLUTION"},
        {PDF417_ECC, "ECC"},
        {PDF417_WIDTH, "WIDTH"},
        {PDF417_HEIGHT, "HEIGHT"},
        {PDF417_XSYMWIDTH, "XSYMWIDTH"},
        {PDF417_XSYMHEIGHT, "XSYMHEIGHT"},
        {PDF417_NCODEWORDROW, "NCODEWORDROW"},
        {PDF417_NCODEWORDCOL, "NCODEWORDCOL"},
        {0, "UNKNOWN"},
        {14, "UNKNOWN"},
        {-1, "UNKNOWN"},
    };
    for (const auto &r : rows) {
        const PDF417EncoderException e(r.code);
        // The calls go through a reference to the base class, so they reach the encoder's answers
        // only by virtual dispatch, as for a handler that catches the base type.
        const OrvaneException &base = e;
        EXPECT_EQ(base.GetCode(), r.code);
        // STREQ compares the characters; EXPECT_EQ would compare the pointers.
        EXPECT_STREQ(base.GetCodeName(), r.name) << r.code;
        EXPECT_STREQ(base.GetClassName(), "PDF417EncoderException");
    }
}

// The base class on its own gives an empty code name, not a null pointer, so a caller can print it
// unchecked.
TEST(OrvaneException, AnswersZeroEmptyAndItsOwnName) {
    const OrvaneException e;
    EXPECT_EQ(e.GetCode(), 0);
    EXPECT_STREQ(e.GetCodeName(), "");
    EXPECT_STREQ(e.GetClassName(), "OrvaneException");
}

} // namespace
