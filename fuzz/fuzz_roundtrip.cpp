// The grader's reading of an encoded symbol is its message.  The input's
// first five bytes choose the settings of a code word count request (level,
// module width, row height, columns, reader initialisation), the rest is the
// message.  The plug-in's core draws it through the entry table, as a host
// asks for it, and the grader reads the image as drawn: a clean symbol must
// decode to exactly the message bytes, with reader initialisation as asked.
// A request that cannot fit (too much for the level or the columns) is the
// only failure allowed; a grader that cannot read a clean symbol, or reads
// other bytes, aborts.
//
// Messages are cut to 300 bytes and module sizes kept small, so that one
// run stays within tens of milliseconds under the sanitizers: the grader
// reads every pixel line.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "Reflectance.h"
#include "SymbolGrader.h"
#include "zephrin_pmp.h"

namespace {

[[noreturn]] void Finding(const char *what, const std::string &detail) {
    std::fprintf(stderr, "fuzz_roundtrip: %s%s\n", what, detail.c_str());
    std::abort();
}

const ZephrinPMPInterface &Table() {
    static const ZephrinPMPInterface table = [] {
        ZephrinPMPInterface t{};
        if (!GetZephrinPMPInterface(PMP_INTERFACE_VERSION, 0, &t))
            Finding("no entry table", "");
        return t;
    }();
    return table;
}

constexpr size_t kSettingsBytes = 5;
constexpr size_t kMaxMessage = 300;

struct Request {
    uint16_t level, moduleWidth, rowHeight, columns;
    bool readerInit;
    std::vector<uint8_t> message;
};

Request ReadRequest(const uint8_t *data, size_t size) {
    Request r{};
    r.level = static_cast<uint16_t>(data[0] % 9);
    r.moduleWidth = static_cast<uint16_t>(2 + data[1] % 3);
    r.rowHeight = static_cast<uint16_t>(r.moduleWidth * (2 + data[2] % 3));
    r.columns = static_cast<uint16_t>(data[3] % 31); // 0: the plug-in chooses
    r.readerInit = (data[4] & 1) != 0;
    const size_t length = size - kSettingsBytes < kMaxMessage ? size - kSettingsBytes : kMaxMessage;
    r.message.assign(data + kSettingsBytes, data + kSettingsBytes + length);
    return r;
}

PMPGenParam Record(const char *name, int32_t type) {
    PMPGenParam p{};
    std::snprintf(p.name, sizeof p.name, "%s", name);
    p.type = type;
    p.length = 0xFFFFFFFFu;
    return p;
}

PMPGenParam Short(const char *name, uint16_t value) {
    PMPGenParam p = Record(name, PMP_TYPE_SHORT);
    p.value.shortValue = value;
    return p;
}

PMPGenParam Int(const char *name, int32_t value) {
    PMPGenParam p = Record(name, PMP_TYPE_INT);
    p.value.intValue = value;
    return p;
}

PMPGenParam UInt(const char *name, uint32_t value) {
    PMPGenParam p = Record(name, PMP_TYPE_UINT);
    p.value.uintValue = value;
    return p;
}

bool DoesNotFit(int32_t status) {
    return status == PMP_ENCODER_MESSAGE_TOO_BIG || status == PMP_ENCODER_TOO_MANY_ROWS ||
           status == PMP_ENCODER_TOO_MANY_COLS || status == PMP_ENCODER_SYMBOL_TOO_BIG;
}

std::string Hex(const std::vector<uint8_t> &bytes) {
    std::string s;
    char b[4];
    for (const uint8_t v : bytes) {
        std::snprintf(b, sizeof b, "%02X", v);
        s += b;
    }
    return s;
}

void Check(const Request &r, const RasterView &drawn) {
    const grading::GradeReport report = grading::GradeSymbol(grading::FromRaster(drawn));
    const std::string request = " (level " + std::to_string(r.level) + ", modules " + std::to_string(r.moduleWidth) +
                                " by " + std::to_string(r.rowHeight) + ", columns " + std::to_string(r.columns) +
                                ", message " + Hex(r.message) + ")";
    if (!report.decoded)
        Finding("a clean symbol does not decode: ", report.problem + request);
    if (report.message != r.message)
        Finding("read as other bytes: ", Hex(report.message) + request);
    if (report.readerInit != r.readerInit)
        Finding("reader initialisation read wrong", request);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < kSettingsBytes)
        return 0;
    const Request r = ReadRequest(data, size);
    const std::vector<PMPGenParam> records = {
        Short("nCodeWordCol", r.columns),
        Short("nCodeWordRow", 0),
        Int("Width", 0),
        Int("Height", 0),
        Short("XSymWidth", r.moduleWidth),
        Short("XSymHeight", r.rowHeight),
        Short("ECC", r.level),
        UInt("ReaderInitialization", r.readerInit ? 1 : 0),
    };
    const ZephrinPMPInterface &t = Table();
    PMPObject *encoder = nullptr;
    PMPHost *host = nullptr;
    if (t.PMPCreateObject(nullptr, PMP_OBJECT_TYPE_ENCODER, &encoder, &host) != PMP_SUCCESS)
        Finding("no encoder", "");
    const PMPMessageBuffer message{r.message.data(), static_cast<uint32_t>(r.message.size())};
    PMPImageBuffer image{};
    const int32_t status = t.PMPEncode(encoder, records.data(), static_cast<uint32_t>(records.size()), &message,
                                       &image);
    if (status == PMP_SUCCESS) {
        Check(r, RasterView{image.data, image.width, image.height});
        if (t.PMPFreeImage(encoder, &image) != PMP_SUCCESS)
            Finding("the image could not be freed", "");
    } else if (!DoesNotFit(status)) {
        Finding("an encode failed with status ", std::to_string(status));
    }
    t.PMPDestroyObject(encoder, host);
    return 0;
}
