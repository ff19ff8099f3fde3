// Encoder errors as the host sees them, and the one guard that makes every
// failure a status.

#include <gtest/gtest.h>

#include <new>
#include <stdexcept>

#include "params/EncoderGenParams.h"
#include "plugin/BoundaryGuard.h"

namespace {

// Checks how encoder error codes map to the status values the host receives, and that RunGuarded
// turns whatever is thrown inside it into a status. The first test calls StatusFromEncoderError
// directly with a table of codes; the second throws through StatusOfThrowing, where encoder errors
// must come out with the same statuses.
TEST(StatusFromEncoderError, EveryCodeHasItsStatusAndNoneGivesEleven) {
    // The last three rows, 0, 14 and -1, are codes without a status of their own and share
    // PMP_ENCODER_UNKNOWN.
    const struct {
        int32_t code;
        int32_t status;
    } rows[] = {
        {PDF417_MESSAGE_TOO_BIG, PMP_ENCODER_MESSAGE_TOO_BIG},
        {PDF417_IMAGE_TOO_SMALL, PMP_ENCODER_IMAGE_TOO_SMALL},
        {PDF417_TOO_MANY_ROWS, PMP_ENCODER_TOO_MANY_ROWS},
        {PDF417_TOO_MANY_COLS, PMP_ENCODER_TOO_MANY_COLS},
        {PDF417_SYMBOL_TOO_BIG, PMP_ENCODER_SYMBOL_TOO_BIG},
        {PDF417_RESOLUTION, PMP_ENCODER_RESOLUTION},
        {PDF417_ECC, PMP_ENCODER_ECC},
        {PDF417_WIDTH, PMP_ENCODER_WIDTH},
        {PDF417_HEIGHT, PMP_ENCODER_HEIGHT},
        {PDF417_XSYMWIDTH, PMP_ENCODER_XSYMWIDTH},
        {PDF417_XSYMHEIGHT, PMP_ENCODER_XSYMHEIGHT},
        {PDF417_NCODEWORDROW, PMP_ENCODER_NCODEWORDROW},
        {PDF417_NCODEWORDCOL, PMP_ENCODER_NCODEWORDCOL},
        {0, PMP_ENCODER_UNKNOWN},
        {14, PMP_ENCODER_UNKNOWN},
        {-1, PMP_ENCODER_UNKNOWN},
    };
    for (const auto &r : rows) {
        EXPECT_EQ(StatusFromEncoderError(PDF417EncoderException(r.code)), r.status) << r.code;
        // Not implied by the check above, which would still pass if an expected constant were
        // itself 11.
        EXPECT_NE(StatusFromEncoderError(PDF417EncoderException(r.code)), 11) << r.code;
    }
}

template <typename E> int32_t StatusOfThrowing(E e) {
    // The return type is spelled out because a body that only throws would be deduced as void.
    return RunGuarded([&]() -> int32_t { throw e; });
}

TEST(BoundaryGuard, EveryKindOfFailureBecomesItsStatus) {
    EXPECT_EQ(RunGuarded([] { return PMP_SUCCESS; }), PMP_SUCCESS);
    EXPECT_EQ(StatusOfThrowing(PMPException(PMP_CREATE_FAILED)), PMP_CREATE_FAILED);
    EXPECT_EQ(StatusOfThrowing(PMPGenParamException{kParamWrongType}), PMP_INVALID_ARGUMENT);
    EXPECT_EQ(StatusOfThrowing(PMPGenParamException{kParamMissing}), PMP_INVALID_ARGUMENT);
    EXPECT_EQ(StatusOfThrowing(PDF417EncoderException(PDF417_TOO_MANY_ROWS)), PMP_ENCODER_TOO_MANY_ROWS);
    EXPECT_EQ(StatusOfThrowing(PDF417EncoderException(0)), PMP_ENCODER_UNKNOWN);
    EXPECT_EQ(StatusOfThrowing(EncoderGenParams::EGPInternalException()), PMP_UNEXPECTED);
    EXPECT_EQ(StatusOfThrowing(std::bad_alloc()), PMP_UNEXPECTED);
    EXPECT_EQ(StatusOfThrowing(std::length_error("vector")), PMP_UNEXPECTED);
    // An int has no std::exception base, so only a catch-all handler can turn it into a status.
    EXPECT_EQ(StatusOfThrowing(42), PMP_UNEXPECTED);
}

} // namespace
