#pragma once

#include <cstdint>

// Failures of the encoder core.  The plug-in boundary turns their codes into
// host statuses; nothing inside the library asks for the names.

class OrvaneException {
public:
    virtual ~OrvaneException() = default;
    virtual int32_t GetCode() const { return 0; }
    virtual const char *GetCodeName() const { return ""; }
    virtual const char *GetClassName() const { return "OrvaneException"; }
};

// Encoder error codes carried by PDF417EncoderException.
enum PDF417ErrorCode : int32_t {
    PDF417_MESSAGE_TOO_BIG = 1,
    PDF417_IMAGE_TOO_SMALL = 2,
    PDF417_TOO_MANY_ROWS = 3,
    PDF417_TOO_MANY_COLS = 4,
    PDF417_SYMBOL_TOO_BIG = 5,
    PDF417_RESOLUTION = 6,
    PDF417_ECC = 7,
    PDF417_WIDTH = 8,
    PDF417_HEIGHT = 9,
    PDF417_XSYMWIDTH = 10,
    PDF417_XSYMHEIGHT = 11,
    PDF417_NCODEWORDROW = 12,
    PDF417_NCODEWORDCOL = 13,
};
constexpr int32_t kPDF417ErrorCodeCount = 13;

class PDF417EncoderException : public OrvaneException {
public:
    explicit PDF417EncoderException(int32_t code) : code(code) {}
    int32_t GetCode() const override { return code; }
    // "UNKNOWN" for any code outside 1..13.
    const char *GetCodeName() const override;
    const char *GetClassName() const override { return "PDF417EncoderException"; }

    int32_t code;
};
