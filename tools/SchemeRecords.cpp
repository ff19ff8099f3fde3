/*
 * Turns the symbol settings into the records of one naming scheme and lets the user's raw records
 * override them. SchemeRecords converts inches to pixels where the scheme wants integers, and
 * throws UsageError for values that its types cannot hold. MergeRawRecords then works by name
 * alone, without regard to type or scheme.
 */
#include "SchemeRecords.h"

#include <algorithm>
#include <utility>
#include <string>

#include "Numbers.h"
#include "ToolErrors.h"

namespace {

// The plug-in's pixel rule: value x resolution + 0.5, truncated.  Kept as two
// separate roundings (no fused multiply-add) to give the very same pixels.
int32_t Pixels(double inches, double resolution, const char *flag) {
    // 0.013 inches at 300 give 3.9, then 4.4, and so 4 pixels; 0.001 inches give 0.3, then 0.8,
    // and so 0.
    const double scaled = inches * resolution;
    const double pixels = scaled + 0.5;
    // The bounds are those between which truncation still fits an int32_t. Written as a negated
    // test so that NaN, which fails each comparison, is refused too.
    if (!(pixels > -2147483649.0 && pixels < 2147483648.0))
        throw UsageError(std::string(flag) + " " + FormatDouble(inches) + " at " + FormatDouble(resolution) +
                         " pixels per inch is too many pixels");
    return static_cast<int32_t>(pixels);
}

// Pixels as the codewords scheme's 16-bit sizes.  Below one pixel the plug-in
// refuses the size in every scheme, so 0 stands for all such values.
uint16_t ShortPixels(double inches, double resolution, const char *flag) {
    const int32_t pixels = Pixels(inches, resolution, flag);
    if (pixels > UINT16_MAX)
        throw UsageError(std::string(flag) + " " + FormatDouble(inches) + " is " + std::to_string(pixels) +
                         " pixels, more than the codewords scheme can carry (65535)");
    // Without the lower limit a negative count would wrap: -2 would become 65534.
    return static_cast<uint16_t>(std::max(pixels, 0));
}

} // namespace

std::vector<ParamRecord> SchemeRecords(Scheme scheme, const SymbolSettings &s) {
    // A side that was not given is sent as 0, which leaves its size to the plug-in.
    const double width = s.width.value_or(0.0);
    const double height = s.height.value_or(0.0);
    std::vector<ParamRecord> out;
    switch (scheme) {
    case Scheme::Paper:
        // In this scheme the image sides stay in inches, while the module and row sizes below go
        // out as pixels.
        out.push_back(ParamRecord::Bytes("Type", "PaperMetaData"));
        out.push_back(ParamRecord::Double("Resolution", s.resolution));
        out.push_back(ParamRecord::UInt("ECC", static_cast<uint32_t>(s.ecc)));
        out.push_back(ParamRecord::Double("Width", width));
        out.push_back(ParamRecord::Double("Height", height));
        out.push_back(ParamRecord::UInt("XSymWidth",
                                      static_cast<uint32_t>(Pixels(s.moduleWidth, s.resolution, "--module-width"))));
        out.push_back(ParamRecord::UInt("XSymHeight",
                                      static_cast<uint32_t>(Pixels(s.rowHeight, s.resolution, "--row-height"))));
        break;
    case Scheme::General:
        out.push_back(ParamRecord::Double("Resolution", s.resolution));
        // The level travels as decimal text here, "5" for 5.
        out.push_back(ParamRecord::Bytes("errorCorrectionLevel", std::to_string(s.ecc)));
        out.push_back(ParamRecord::Double("Width", width));
        out.push_back(ParamRecord::Double("Height", height));
        out.push_back(ParamRecord::Double("moduleWidth", s.moduleWidth));
        out.push_back(ParamRecord::Double("moduleHeight", s.rowHeight));
        break;
    case Scheme::Codewords:
        // Checked before the cast to 16 bits, which would turn 70000 into 4464.
        if (s.ecc < 0 || s.ecc > UINT16_MAX)
            throw UsageError("--ecc " + std::to_string(s.ecc) + " cannot be sent in the codewords scheme (0 to 65535)");
        // Their presence selects the scheme; the plug-in lays the symbol out itself.
        out.push_back(ParamRecord::Short("nCodeWordCol", 0));
        out.push_back(ParamRecord::Short("nCodeWordRow", 0));
        out.push_back(ParamRecord::Double("Resolution", s.resolution));
        out.push_back(ParamRecord::Short("ECC", static_cast<uint16_t>(s.ecc)));
        out.push_back(ParamRecord::Int("Width", s.width ? Pixels(width, s.resolution, "--width") : 0));
        out.push_back(ParamRecord::Int("Height", s.height ? Pixels(height, s.resolution, "--height") : 0));
        out.push_back(ParamRecord::Short("XSymWidth", ShortPixels(s.moduleWidth, s.resolution, "--module-width")));
        out.push_back(ParamRecord::Short("XSymHeight", ShortPixels(s.rowHeight, s.resolution, "--row-height")));
        break;
    }
    // An explicit 0 is still sent; only a shave that was not given has no record.
    if (s.xShave)
        out.push_back(ParamRecord::UInt("XShave", static_cast<uint32_t>(*s.xShave)));
    if (s.yShave)
        out.push_back(ParamRecord::UInt("YShave", static_cast<uint32_t>(*s.yShave)));
    if (s.readerInit)
        out.push_back(ParamRecord::UInt("ReaderInitialization", 1));
    return out;
}

// Raw records replace built ones in place, and the rest follow at the end in their own order.
// Built Resolution and ECC with raw ECC 5, ECC 6 and Foo give Resolution, ECC 5, ECC 6, Foo: the
// first ECC takes the built one's place, the second is kept as an extra.
std::vector<ParamRecord> MergeRawRecords(std::vector<ParamRecord> built, const std::vector<ParamRecord> &raw) {
    std::vector<bool> placed(raw.size(), false);
    std::vector<ParamRecord> out;
    for (ParamRecord &b : built) {
        size_t i = 0;
        while (i < raw.size() && raw[i].name != b.name)
            ++i;
        if (i == raw.size()) {
            out.push_back(std::move(b));
        } else if (!placed[i]) {
            // Placed once only: a second built record of the same name would be dropped, not
            // replaced by another copy.
            out.push_back(raw[i]);
            placed[i] = true;
        }
    }
    for (size_t i = 0; i < raw.size(); ++i)
        if (!placed[i])
            out.push_back(raw[i]);
    return out;
}
