#include <cstddef>
#include <limits>
#include <memory>
#include <string_view>

#include "encoder/PDF417Encoder.h"
#include "encoder/PDF417EncoderException.h"
#include "params/EncoderGenParams.h"
#include "render/PDF417ImageBuilder.h"
#include "render/PDF417XSequenceBuilder.h"

namespace {

// The codewords of any message that gets as far as compaction.
constexpr size_t kCodewordStorageBytes = CodewordCapacity(2 * static_cast<size_t>(kMaxCodewords)) * sizeof(int32_t);

[[noreturn]] void Fail(int32_t code) { throw PDF417EncoderException(code); }

// value x resolution + 0.5, truncated toward zero; anything that does not
// truncate into a 32-bit integer (NaN and infinities included) fails.
int32_t ToPixels(double value, double resolution, int32_t code) {
    const double scaled = value * resolution;
    const double pixels = scaled + 0.5;
    if (!(pixels > -2147483649.0 && pixels < 2147483648.0))
        Fail(code);
    return static_cast<int32_t>(pixels);
}

// The C locale's white space, whatever locale the host process runs in.
bool IsCSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// Decimal text to integer: leading white space, an optional sign, digits up
// to the first other character; no digits gives 0, too many saturate.
int32_t ParseLevel(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && IsCSpace(text[i]))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    int64_t value = 0;
    constexpr int64_t kLimit = int64_t{1} << 40;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
        if (value < kLimit)
            value = value * 10 + (text[i] - '0');
    if (negative)
        value = -value;
    if (value > std::numeric_limits<int32_t>::max())
        return std::numeric_limits<int32_t>::max();
    if (value < std::numeric_limits<int32_t>::min())
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(value);
}

// PMP_TYPE_UINT values are kept as signed settings: 0x80000000 and up are negative.
int32_t Signed(uint32_t value) { return static_cast<int32_t>(value); }

struct Settings {
    int32_t level = 0;
    int32_t imageWidth = 0;
    int32_t imageHeight = 0;
    int32_t moduleWidth = 0;
    int32_t moduleHeight = 0;
    int32_t xShave = 0;
    int32_t yShave = 0;
    int32_t readerInit = 0;
};

// Reads and checks the settings in their fixed order; the first bad one
// decides the failure and nothing after it is read.
Settings ReadSettings(const EncoderGenParams &gp) {
    Settings s;
    const EGPScheme scheme = gp.Scheme();

    const double resolution = gp.GetDouble(EGP_RESOLUTION);
    if (!(resolution >= 1.0))
        Fail(PDF417_RESOLUTION);

    switch (scheme) {
    case EGPSchemeGeneral: {
        // The text of the value's bytes, zero bytes included, read in place.
        const PMPGenParamRef::BytesRef level = gp.GetBytesInPlace(EGP_ECC_LEVEL);
        s.level = ParseLevel(std::string_view(reinterpret_cast<const char *>(level.data), level.size));
    } break;
    case EGPSchemeCodeWordCount:
        s.level = gp.GetShort(EGP_ECC_LEVEL);
        break;
    default:
        s.level = Signed(gp.GetUInt(EGP_ECC_LEVEL));
        break;
    }
    if (static_cast<uint32_t>(s.level) > 8)
        Fail(PDF417_ECC);

    if (scheme == EGPSchemeCodeWordCount) {
        s.imageWidth = gp.GetInt(EGP_WIDTH);
        s.imageHeight = gp.GetInt(EGP_HEIGHT);
    } else {
        s.imageWidth = ToPixels(gp.GetDouble(EGP_WIDTH), resolution, PDF417_WIDTH);
        s.imageHeight = ToPixels(gp.GetDouble(EGP_HEIGHT), resolution, PDF417_HEIGHT);
    }

    auto moduleSize = [&](int32_t index, int32_t code) {
        int32_t pixels = 0;
        switch (scheme) {
        case EGPSchemePaperMetaData:
            pixels = Signed(gp.GetUInt(index));
            break;
        case EGPSchemeCodeWordCount:
            pixels = gp.GetShort(index);
            break;
        default:
            pixels = ToPixels(gp.GetDouble(index), resolution, code);
            break;
        }
        if (pixels < 1)
            Fail(code);
        return pixels;
    };
    s.moduleWidth = moduleSize(EGP_MODULE_WIDTH, PDF417_XSYMWIDTH);
    s.moduleHeight = moduleSize(EGP_MODULE_HEIGHT, PDF417_XSYMHEIGHT);
    // Hosts send this pair for their standard 3-pixel module (0.01 and 0.2
    // inch at 300 dpi) and mean rows of 3 modules, 9 pixels, as the forms
    // they print show.  Only these pairs carry that meaning; any other row
    // height is drawn as asked.
    if (s.moduleWidth == 3 && (s.moduleHeight == 59 || s.moduleHeight == 60))
        s.moduleHeight = 9;

    s.xShave = Signed(gp.GetUIntByName("XShave", 0));
    s.yShave = Signed(gp.GetUIntByName("YShave", 0));
    s.readerInit = Signed(gp.GetUIntByName("ReaderInitialization", 0));
    return s;
}

} // namespace

void PDF417Encoder::EncodeSymbol(ByteView message, const ParamList &params, PMPImageBuffer &image) const {
    // The parameter set lives only while the settings are read, and the list
    // outlives it, so the set reads the list in place.
    const Settings s = ReadSettings(DefaultEncoderGenParams(params, EncoderGenParams::InPlace{}));

    // The codewords live on the stack: under some hosts' heaps (Wine's) every
    // block costs several times what it does under glibc, and the image is
    // the one block an encode needs.  Longer messages than a symbol can hold
    // are refused before the array grows past it.
    alignas(std::max_align_t) unsigned char storage[kCodewordStorageBytes];
    FrameArena arena(storage, sizeof storage);
    const ComposedMatrix matrix = ComposeMatrix(message, s.imageWidth, s.imageHeight, s.moduleWidth, s.moduleHeight,
                                                s.level, s.readerInit, &arena);
    const Layout &layout = matrix.layout;

    // The rows go to the image builder as module bits: the same symbol as the
    // X-sequence, without digits to read back.
    const ModuleRows symbol = PDF417XSequenceBuilder().BuildModuleRows(matrix.codewords, layout.columns, layout.rows,
                                                                       s.level);
    const PDF417ImageBuilder builder;
    ImageLayout drawing{};
    drawing.moduleWidth = layout.moduleWidth;
    drawing.moduleHeight = layout.moduleHeight;
    drawing.xShave = s.xShave;
    drawing.yShave = s.yShave;
    drawing.columns = layout.columns;
    drawing.rows = layout.rows;
    drawing.imageWidth = layout.imageWidth;
    drawing.imageHeight = layout.imageHeight;
    PmpImage pixels = builder.Draw(symbol, drawing);
    PMPImageBuffer filled{};
    pixels.ExportTo(filled);
    pixels.Detach();
    image = filled;
}
