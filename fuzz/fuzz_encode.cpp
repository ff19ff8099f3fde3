// The whole encode call as a host makes it, through the entry table: the
// fuzzer's bytes become a run of parameter records and a message (format in
// FuzzFormat.h).  Every call must end in one of two ways:
//   status 0 with a well-formed image, which is then freed; or
//   a failure status, with the host's image record exactly as it was.
// Anything else aborts, and so does a call that writes into the host's
// records, byte strings or message, or an image that differs when the same
// request is encoded a second time.
//
// Sizes are bounded here, not in the library: the library accepts images of
// up to 4 GiB, and a valid request for one would only hit the fuzzer's memory
// limit and slow it down.  Before the call the harness rewrites the values
// that decide the image size where they could make a valid but large image: a
// "Resolution" between 1200 and 2e11 pixels per unit, an image "Width" or
// "Height" of more than 4096 pixels, a module width of more than 16 pixels and
// a row height of more than 64 pixels are folded back into range
// (BoundSizes).  Values for which every layout fails before drawing (NaN,
// infinities, sizes beyond the 32-bit range or too large for any image,
// negatives) go through unchanged, so the overflow checks are fuzzed too.
// The largest image a run can draw is about 7 MB (9328 x 5824 pixels).

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "FuzzFormat.h"
#include "zephrin_pmp.h"

namespace {

using namespace fuzzformat;

// Statuses a failed encode may return here.  8 (an encoder code the library
// does not know) and 23 (an exception it did not expect) are not among them:
// nothing raises an unknown code, and with bounded sizes no allocation fails,
// so either would be a fault.
bool AllowedFailure(int32_t status) {
    return status == PMP_INVALID_ARGUMENT || status == PMP_ENCODER_MESSAGE_TOO_BIG ||
           status == PMP_ENCODER_IMAGE_TOO_SMALL ||
           (status >= PMP_ENCODER_TOO_MANY_ROWS && status <= PMP_ENCODER_NCODEWORDCOL);
}

[[noreturn]] void Finding() { std::abort(); }

void Require(bool condition) {
    if (!condition)
        Finding();
}

const ZephrinPMPInterface &Table() {
    static const ZephrinPMPInterface table = [] {
        ZephrinPMPInterface t{};
        Require(GetZephrinPMPInterface(PMP_INTERFACE_VERSION, 0, &t));
        return t;
    }();
    return table;
}

// The host's side of one call: records and byte strings each in an
// allocation of exactly their size, so that any read past them is caught.
struct HostRun {
    std::unique_ptr<PMPGenParam[]> records;
    uint32_t count = 0;
    std::vector<std::unique_ptr<unsigned char[]>> strings;
    std::vector<std::vector<uint8_t>> stringContents; // what each string held
};

double ReadDouble(Reader &in) {
    switch (static_cast<DoubleClass>(in.Byte() % static_cast<uint8_t>(DoubleClass::Count))) {
    case DoubleClass::Raw: {
        const uint64_t bits = in.U64();
        double v;
        std::memcpy(&v, &bits, sizeof v);
        return v;
    }
    case DoubleClass::Special:
        return DoubleSpecials()[in.Byte() % DoubleSpecials().size()];
    case DoubleClass::Fixed4:
        return static_cast<int16_t>(in.U16()) / 16.0;
    default:
        return static_cast<int32_t>(in.U32()) / 16777216.0;
    }
}

uint32_t ReadInt(Reader &in) {
    switch (static_cast<IntClass>(in.Byte() % static_cast<uint8_t>(IntClass::Count))) {
    case IntClass::Raw:
        return in.U32();
    case IntClass::Special:
        return IntSpecials()[in.Byte() % IntSpecials().size()];
    default:
        return static_cast<uint32_t>(static_cast<int32_t>(static_cast<int8_t>(in.Byte())));
    }
}

void ReadBytes(Reader &in, PMPGenParam &r, HostRun &run) {
    std::vector<uint8_t> bytes;
    switch (static_cast<BytesClass>(in.Byte() % static_cast<uint8_t>(BytesClass::Count))) {
    case BytesClass::Short:
        bytes = in.Take(in.Byte());
        break;
    case BytesClass::Special: {
        const std::string &s = TextSpecials()[in.Byte() % TextSpecials().size()];
        bytes.assign(s.begin(), s.end());
        break;
    }
    case BytesClass::NullPointer:
        r.value.bytesValue = nullptr;
        r.length = in.Byte();
        return;
    default:
        bytes = in.Take(in.U16() % 2048);
        break;
    }
    // An empty string still gets a pointer of its own, which must not be read.
    run.strings.emplace_back(new unsigned char[bytes.size()]);
    std::copy(bytes.begin(), bytes.end(), run.strings.back().get());
    run.stringContents.push_back(bytes);
    r.value.bytesValue = run.strings.back().get();
    r.length = static_cast<uint32_t>(bytes.size());
}

PMPGenParam ReadRecord(Reader &in, HostRun &run) {
    PMPGenParam r;
    std::memset(&r, 0, sizeof r);
    r.reserved1 = 0xCCCCCCCCu;
    r.reserved2 = 0xCCCCCCCCu;

    const uint8_t nameSel = in.Byte();
    if (nameSel < kNameFromInput) {
        const std::string &name = KnownNames()[nameSel % KnownNames().size()];
        std::memcpy(r.name, name.data(), name.size() < 255 ? name.size() : 255);
    } else if (nameSel < kNameNoNul) {
        const std::vector<uint8_t> name = in.Take(in.Byte());
        std::copy_n(name.begin(), name.size() < 255 ? name.size() : 255, r.name);
    } else {
        std::vector<uint8_t> name = in.Take(sizeof r.name);
        if (nameSel == kNameNoNul)
            for (uint8_t &b : name)
                b = b == 0 ? 'x' : b;
        std::memcpy(r.name, name.data(), sizeof r.name);
    }

    const uint8_t tagSel = in.Byte();
    r.type = tagSel < kTagRaw ? kTags[tagSel % 5] : static_cast<int32_t>(in.U32());
    switch (r.type) {
    case PMP_TYPE_DOUBLE:
        r.value.doubleValue = ReadDouble(in);
        r.length = 0xFFFFFFFFu;
        break;
    case PMP_TYPE_SHORT:
        r.value.shortValue = static_cast<uint16_t>(ReadInt(in));
        r.length = 0xFFFFFFFFu;
        break;
    case PMP_TYPE_INT:
    case PMP_TYPE_UINT:
        r.value.uintValue = ReadInt(in);
        r.length = 0xFFFFFFFFu;
        break;
    case PMP_TYPE_BYTES:
        ReadBytes(in, r, run);
        break;
    default: {
        // An unknown tag: whatever the value area holds is never a pointer
        // the library may follow.
        const uint64_t raw = in.U64();
        std::memcpy(r.value.raw, &raw, sizeof raw);
        r.length = in.U32();
        break;
    }
    }
    return r;
}

// The record's name as the library sees it, or false when it has no NUL (the
// whole call then fails at the intake).
bool NameOf(const PMPGenParam &r, std::string &name) {
    const void *nul = std::memchr(r.name, 0, sizeof r.name);
    if (nul == nullptr)
        return false;
    name.assign(r.name, static_cast<const char *>(nul));
    return true;
}

// A size setting is folded when, in pixels, it lies in (fold, keep): above
// fold a request may ask for a large image, and from keep on every layout
// fails before anything is drawn, so those values go through and reach the
// library's overflow checks.
struct Bound {
    double fold;
    double keep;
};
// Pixel conversion fails from 2^31 on.
constexpr Bound kImageBound{kMaxImagePixels, 2147483648.0};
// From 9771 pixels no symbol fits an image of at most 4096 pixels, and an
// open image would need more than 4 GiB (at least 90 x 4 square modules).
constexpr Bound kModuleWidthBound{kMaxModuleWidthPixels, 9771.0};
// From 1.2e8 pixels rows do not fit a given height of at most 4096, and an
// open height of 3 rows times 12 row bytes passes 4 GiB.
constexpr Bound kModuleHeightBound{kMaxModuleHeightPixels, 1.2e8};

constexpr double kResolutionOverflow = 2e11; // default module sizes overflow

// The pixel rule, as the library applies it.
double Pixels(double value, double resolution) { return value * resolution + 0.5; }

double FoldDouble(double value, double resolution, Bound bound) {
    if (!std::isfinite(resolution))
        return value; // nothing converts
    const double pixels = Pixels(value, resolution);
    if (pixels >= bound.fold + 1.0 && pixels < bound.keep)
        return std::fmod(value, bound.fold / resolution);
    return value;
}

int64_t FoldInteger(int64_t value, Bound bound) {
    const auto fold = static_cast<int64_t>(bound.fold);
    return value > fold && static_cast<double>(value) < bound.keep ? value % (fold + 1) : value;
}

// The size in pixels that the library takes from a record, for the type
// that it reads that name as: a double by the pixel rule, or an integer.
bool PixelsOf(const PMPGenParam &r, double resolution, double &pixels) {
    if (r.type == PMP_TYPE_DOUBLE && std::isfinite(resolution)) {
        pixels = std::trunc(Pixels(r.value.doubleValue, resolution));
        return pixels >= -2147483648.0 && pixels < 2147483648.0;
    }
    if (r.type == PMP_TYPE_INT) {
        pixels = r.value.intValue;
        return true;
    }
    return false;
}

void BoundSizes(HostRun &run) {
    // The first "Resolution" is the one the library reads; where it is
    // missing or of another type, only the code word count scheme goes on,
    // with 300, and that scheme scales no size by it.
    std::string name;
    double resolution = 300.0;
    bool resolutionSeen = false;
    const PMPGenParam *width = nullptr;
    const PMPGenParam *height = nullptr;
    for (uint32_t i = 0; i < run.count; ++i) {
        PMPGenParam &r = run.records[i];
        if (!NameOf(r, name))
            continue;
        if (name == "Width" && width == nullptr)
            width = &r;
        if (name == "Height" && height == nullptr)
            height = &r;
        if (name != "Resolution")
            continue;
        if (r.type == PMP_TYPE_DOUBLE) {
            double &v = r.value.doubleValue;
            if (v > kMaxResolution && v < kResolutionOverflow)
                v = 1.0 + std::fmod(v, kMaxResolution - 1.0);
            if (!resolutionSeen && v >= 1.0)
                resolution = v;
        }
        resolutionSeen = true;
    }

    // Both image sizes given and together over 4 GiB: the call fails on the
    // byte count before it allocates, so they stay as they are.
    double w = 0.0;
    double h = 0.0;
    const bool imageTooBig = width != nullptr && height != nullptr && PixelsOf(*width, resolution, w) &&
                             PixelsOf(*height, resolution, h) && w >= 1.0 && h >= 1.0 &&
                             std::ceil(w / 8.0) * h > 4294967295.0;

    for (uint32_t i = 0; i < run.count; ++i) {
        PMPGenParam &r = run.records[i];
        if (!NameOf(r, name))
            continue;
        const bool image = name == "Width" || name == "Height";
        const bool moduleWidth = name == "moduleWidth" || name == "XSymWidth";
        const bool moduleHeight = name == "moduleHeight" || name == "XSymHeight";
        if ((image && imageTooBig) || (!image && !moduleWidth && !moduleHeight))
            continue;
        const Bound bound = image ? kImageBound : moduleWidth ? kModuleWidthBound : kModuleHeightBound;
        switch (r.type) {
        case PMP_TYPE_DOUBLE:
            r.value.doubleValue = FoldDouble(r.value.doubleValue, resolution, bound);
            break;
        case PMP_TYPE_INT:
        case PMP_TYPE_UINT: // module sizes of PMP_TYPE_UINT are signed settings
            r.value.intValue = static_cast<int32_t>(FoldInteger(r.value.intValue, bound));
            break;
        case PMP_TYPE_SHORT:
            r.value.shortValue = static_cast<uint16_t>(FoldInteger(r.value.shortValue, bound));
            break;
        default:
            break;
        }
    }
}

struct Outcome {
    int32_t status = -1;
    int32_t width = 0;
    int32_t height = 0;
    std::vector<unsigned char> pixels;
};

// Checks the image record of a successful call, copies the pixels out and
// frees the image.
void TakeImage(PMPObject *encoder, PMPImageBuffer &image, Outcome &out) {
    Require(image.data != nullptr && image.width >= 1 && image.height >= 1);
    Require(image.attribute1 == 1 && image.attribute2 == 0);
    const uint64_t rowBytes = (static_cast<uint64_t>(image.width) + 7) / 8;
    Require(image.size == rowBytes * static_cast<uint64_t>(image.height));
    // The bits past the last pixel of a row are background.
    if (image.width % 8 != 0) {
        const unsigned char pad = static_cast<unsigned char>(0xFFu >> (image.width % 8));
        for (int32_t y = 0; y < image.height; ++y)
            Require((image.data[rowBytes * y + rowBytes - 1] & pad) == pad);
    }
    out.width = image.width;
    out.height = image.height;
    out.pixels.assign(image.data, image.data + image.size);
    Require(Table().PMPFreeImage(encoder, &image) == PMP_SUCCESS);
}

Outcome EncodeOnce(const HostRun &run, const PMPGenParam *records, const PMPMessageBuffer *message, bool nullImage,
                   bool nullEncoder) {
    const ZephrinPMPInterface &t = Table();
    PMPObject *object = nullptr;
    PMPHost *host = nullptr;
    Require(t.PMPCreateObject(nullptr, PMP_OBJECT_TYPE_ENCODER, &object, &host) == PMP_SUCCESS);

    PMPImageBuffer image;
    std::memset(&image, 0xA5, sizeof image);
    PMPImageBuffer before;
    std::memcpy(&before, &image, sizeof image);

    Outcome out;
    out.status = t.PMPEncode(nullEncoder ? nullptr : object, records, run.count, message, nullImage ? nullptr : &image);
    if (out.status == PMP_SUCCESS) {
        Require(!nullImage);
        TakeImage(object, image, out);
    } else {
        Require(AllowedFailure(out.status));
        Require(std::memcmp(&image, &before, sizeof image) == 0);
    }
    Require(t.PMPDestroyObject(object, host) == PMP_SUCCESS);
    return out;
}

// PDF417_FUZZ_TRACE=1 prints each request and its outcome, to see what a
// saved input does: fuzz_encode <file>.
bool Tracing() {
    static const bool on = std::getenv("PDF417_FUZZ_TRACE") != nullptr;
    return on;
}

void Trace(const HostRun &run, const PMPMessageBuffer &message, const Outcome &out) {
    for (uint32_t i = 0; i < run.count; ++i) {
        const PMPGenParam &r = run.records[i];
        std::string name;
        if (!NameOf(r, name))
            name = "<no NUL>";
        std::fprintf(stderr, "  %-24s tag %d ", name.c_str(), r.type);
        if (r.type == PMP_TYPE_DOUBLE)
            std::fprintf(stderr, "%.17g\n", r.value.doubleValue);
        else if (r.type == PMP_TYPE_BYTES)
            std::fprintf(stderr, "%s, %u bytes\n", r.value.bytesValue ? "bytes" : "null", r.length);
        else
            std::fprintf(stderr, "0x%08x\n", r.value.uintValue);
    }
    std::fprintf(stderr, "  message %u bytes -> status %d, %d x %d\n", message.length, out.status, out.width,
                 out.height);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    Reader in(data, size);
    const uint8_t shapeByte = in.Byte();
    const auto shape = static_cast<CallShape>(shapeByte);
    const bool normal = shapeByte < kShapeNormalEnd;

    HostRun run;
    run.count = in.Byte() % (kMaxRecords + 1u);
    run.records.reset(new PMPGenParam[run.count]);
    for (uint32_t i = 0; i < run.count; ++i)
        run.records[i] = ReadRecord(in, run);
    BoundSizes(run);

    // The message in an allocation of its own exact size.
    const std::vector<uint8_t> rest = in.Rest();
    const std::unique_ptr<unsigned char[]> messageBytes(new unsigned char[rest.size()]);
    std::copy(rest.begin(), rest.end(), messageBytes.get());
    PMPMessageBuffer message{messageBytes.get(), static_cast<uint32_t>(rest.size())};
    if (!normal && (shape == CallShape::NullDataWithLength || shape == CallShape::NullDataEmpty))
        message.data = nullptr;
    if (!normal && shape == CallShape::NullDataEmpty)
        message.length = 0;

    // With no records the pointer still addresses an empty block that must
    // not be read.
    const PMPGenParam *records = run.records.get();
    if (!normal && shape == CallShape::NullRecords)
        records = nullptr;
    const bool nullMessage = !normal && shape == CallShape::NullMessage;
    const bool nullImage = !normal && shape == CallShape::NullImage;
    const bool nullEncoder = !normal && shape == CallShape::NullEncoder;

    // What the host handed over is only read.
    const std::vector<PMPGenParam> recordsBefore(run.records.get(), run.records.get() + run.count);
    const Outcome first = EncodeOnce(run, records, nullMessage ? nullptr : &message, nullImage, nullEncoder);
    if (Tracing())
        Trace(run, message, first);
    Require(run.count == 0 ||
            std::memcmp(recordsBefore.data(), run.records.get(), run.count * sizeof(PMPGenParam)) == 0);
    Require(std::equal(rest.begin(), rest.end(), messageBytes.get()));
    for (size_t i = 0; i < run.strings.size(); ++i)
        Require(std::equal(run.stringContents[i].begin(), run.stringContents[i].end(), run.strings[i].get()));

    // The host's mistakes are refused as invalid arguments.
    const bool refused = nullMessage || nullImage || nullEncoder || (records == nullptr && run.count > 0) ||
                         (message.data == nullptr && message.length > 0);
    if (refused) {
        Require(first.status == PMP_INVALID_ARGUMENT);
        return 0;
    }

    // The same request on a fresh encoder gives the same answer, pixel for
    // pixel: nothing depends on memory the library did not write.
    const Outcome second = EncodeOnce(run, records, &message, false, false);
    Require(second.status == first.status && second.width == first.width && second.height == first.height &&
            second.pixels == first.pixels);
    return 0;
}
