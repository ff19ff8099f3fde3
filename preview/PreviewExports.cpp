// The module's boundary to the page's script: plain C functions over an
// outcome the script holds by pointer and gives back to be freed.

#include <emscripten/emscripten.h>

#include <cmath>
#include <new>
#include <string>
#include <vector>

#include "EncodeGrade.h"
#include "ImageFormat.h"
#include "MessageInput.h"
#include "PreviewGrade.h"
#include "PreviewRequest.h"
#include "SchemeRecords.h"

namespace {

// Written bytes, or why they could not be written.
struct PreviewBytes {
    std::vector<uint8_t> bytes;
    std::string error;
};

enum class Text { Explanation, Params, Notes, StatusName };
enum class GradedText { Report, Json, MarginSvg, MarginText };

} // namespace

extern "C" {

// flags: NUL-terminated strings one after the other, count of them.
EMSCRIPTEN_KEEPALIVE PreviewOutcome *PreviewRun(const char *flags, uint32_t count, const uint8_t *message,
                                                uint32_t messageSize) {
    try {
        std::vector<std::string> list;
        for (uint32_t i = 0; i < count; ++i) {
            list.emplace_back(flags);
            flags += list.back().size() + 1;
        }
        return new PreviewOutcome(RunPreview(list, std::string(reinterpret_cast<const char *>(message), messageSize)));
    } catch (const std::exception &) {
        return nullptr; // memory ran out; the page says so
    }
}

EMSCRIPTEN_KEEPALIVE void PreviewFree(PreviewOutcome *outcome) { delete outcome; }

// 0 image, 1 refused by the plug-in, 2 usage error, 3 other error.
EMSCRIPTEN_KEEPALIVE int32_t PreviewKind(const PreviewOutcome *o) { return static_cast<int32_t>(o->kind); }
EMSCRIPTEN_KEEPALIVE int32_t PreviewStatus(const PreviewOutcome *o) { return o->status; }
EMSCRIPTEN_KEEPALIVE int32_t PreviewWidth(const PreviewOutcome *o) { return o->image.width; }
EMSCRIPTEN_KEEPALIVE int32_t PreviewHeight(const PreviewOutcome *o) { return o->image.height; }
EMSCRIPTEN_KEEPALIVE const uint8_t *PreviewBits(const PreviewOutcome *o) { return o->image.bits.data(); }
EMSCRIPTEN_KEEPALIVE uint32_t PreviewBitsSize(const PreviewOutcome *o) {
    return static_cast<uint32_t>(o->image.bits.size());
}
// NaN when the records fix no resolution.
EMSCRIPTEN_KEEPALIVE double PreviewPpi(const PreviewOutcome *o) { return o->ppi.value_or(std::nan("")); }

EMSCRIPTEN_KEEPALIVE const char *PreviewText(const PreviewOutcome *o, int32_t which) {
    switch (static_cast<Text>(which)) {
    case Text::Explanation:
        return o->text.c_str();
    case Text::Params:
        return o->params.c_str();
    case Text::Notes:
        return o->notes.c_str();
    case Text::StatusName:
        return o->statusName.c_str();
    }
    return "";
}

// format: "png", "pbm" or "svg".
EMSCRIPTEN_KEEPALIVE PreviewBytes *PreviewWrite(const PreviewOutcome *o, const char *format) {
    auto *out = new (std::nothrow) PreviewBytes;
    if (out == nullptr)
        return nullptr;
    try {
        const std::optional<ImageFormat> f = FormatFromName(format);
        if (!f)
            throw std::invalid_argument(std::string("no such format: ") + format);
        out->bytes = PreviewFile(*o, *f);
    } catch (const std::exception &e) {
        out->bytes.clear();
        out->error = e.what();
    }
    return out;
}

EMSCRIPTEN_KEEPALIVE const uint8_t *PreviewBytesData(const PreviewBytes *b) { return b->bytes.data(); }
EMSCRIPTEN_KEEPALIVE uint32_t PreviewBytesSize(const PreviewBytes *b) { return static_cast<uint32_t>(b->bytes.size()); }
EMSCRIPTEN_KEEPALIVE const char *PreviewBytesError(const PreviewBytes *b) { return b->error.c_str(); }
EMSCRIPTEN_KEEPALIVE void PreviewBytesFree(PreviewBytes *b) { delete b; }

// The image printed and graded; gain and blur as --print-gain and
// --print-blur take them.  Null when memory ran out.
EMSCRIPTEN_KEEPALIVE PreviewGraded *PreviewGrade(const PreviewOutcome *o, const char *gain, const char *blur,
                                                 int32_t margin) {
    try {
        try {
            return new PreviewGraded(GradePreview(*o, PreviewPrinter{gain, blur}, margin != 0));
        } catch (const std::bad_alloc &) {
            throw;
        } catch (const std::exception &e) {
            // The grader's own failure is shown, not taken for a lack of memory.
            auto *failed = new PreviewGraded;
            failed->text = e.what();
            return failed;
        }
    } catch (const std::exception &) {
        return nullptr;
    }
}

EMSCRIPTEN_KEEPALIVE void PreviewGradedFree(PreviewGraded *g) { delete g; }
// 0 graded, 1 a print setting refused, 2 no symbol to grade.
EMSCRIPTEN_KEEPALIVE int32_t PreviewGradedKind(const PreviewGraded *g) { return static_cast<int32_t>(g->kind); }
EMSCRIPTEN_KEEPALIVE double PreviewGradedOverall(const PreviewGraded *g) { return g->overall; }
EMSCRIPTEN_KEEPALIVE int32_t PreviewGradedWidth(const PreviewGraded *g) { return g->print.width; }
EMSCRIPTEN_KEEPALIVE int32_t PreviewGradedHeight(const PreviewGraded *g) { return g->print.height; }
// Eight-bit grey, rows without padding.
EMSCRIPTEN_KEEPALIVE const uint8_t *PreviewGradedPixels(const PreviewGraded *g) { return g->print.pixels.data(); }

EMSCRIPTEN_KEEPALIVE const char *PreviewGradedText(const PreviewGraded *g, int32_t which) {
    switch (static_cast<GradedText>(which)) {
    case GradedText::Report:
        return g->text.c_str();
    case GradedText::Json:
        return g->json.c_str();
    case GradedText::MarginSvg:
        return g->marginSvg.c_str();
    case GradedText::MarginText:
        return g->marginText.c_str();
    }
    return "";
}

EMSCRIPTEN_KEEPALIVE const uint8_t *PreviewGradedMap(const PreviewGraded *g) { return g->map.data(); }
EMSCRIPTEN_KEEPALIVE uint32_t PreviewGradedMapSize(const PreviewGraded *g) {
    return static_cast<uint32_t>(g->map.size());
}

// A print's grey pixels, as PreviewGradedPixels gave them, as a PNG; NaN ppi
// for none.
EMSCRIPTEN_KEEPALIVE PreviewBytes *PreviewWritePrint(const uint8_t *pixels, int32_t width, int32_t height, double ppi) {
    auto *out = new (std::nothrow) PreviewBytes;
    if (out == nullptr)
        return nullptr;
    try {
        GreyImage print;
        print.width = width;
        print.height = height;
        print.pixels.assign(pixels, pixels + static_cast<size_t>(width) * static_cast<size_t>(height));
        if (std::isfinite(ppi))
            print.ppi = ppi;
        out->bytes = PrintPng(print);
    } catch (const std::exception &e) {
        out->bytes.clear();
        out->error = e.what();
    }
    return out;
}

// The tool's own defaults, so that the page shows what the tool sends: 0
// resolution, 1 module width, 2 row height (inches), 3 error-correction level,
// 4 print gain (dots), 5 print blur (sigma, dots).
EMSCRIPTEN_KEEPALIVE double PreviewDefault(int32_t which) {
    const SymbolSettings defaults;
    switch (which) {
    case 0:
        return defaults.resolution;
    case 1:
        return defaults.moduleWidth;
    case 2:
        return defaults.rowHeight;
    case 3:
        return defaults.ecc;
    case 4:
        return GradeRequest{}.print.gainX.value;
    case 5:
        return GradeRequest{}.print.rest.blur;
    default:
        return std::nan("");
    }
}

// The longest message the tool reads.
EMSCRIPTEN_KEEPALIVE uint32_t PreviewMaxMessageBytes() { return static_cast<uint32_t>(kMaxInputBytes); }

} // extern "C"
