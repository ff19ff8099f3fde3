// The four sizing operations: the worked examples, the limits of the image
// record and of the arithmetic, and invariants over many random requests.

#include <gtest/gtest.h>

#include <limits>
#include <random>
#include <string>

#include "encoder/PDF417Encoder.h"
#include "encoder/PDF417EncoderException.h"

namespace {

constexpr int32_t kMax32 = std::numeric_limits<int32_t>::max();

// The random test casts 0 to 3 to this type and uses the value as an index into successes[4], so a
// new operation needs both widened.
enum class Op { Image, Width, Height, Free };

const char *Name(Op op) {
    switch (op) {
    case Op::Image:
        return "LayoutForImage";
    case Op::Width:
        return "LayoutForWidth";
    case Op::Height:
        return "LayoutForHeight";
    case Op::Free:
        return "LayoutFree";
    }
    // Reached only by a value outside the enum.
    return "?";
}

// The tables fill this by position and mostly stop after height, which leaves modules of 4 by 8.
struct Request {
    Op op;
    int32_t n;
    int32_t width;  // given, or ignored when the operation computes it
    int32_t height; // likewise
    int32_t mw = 4;
    int32_t mh = 8;
};

// A sizing either fails with a code or gives a layout.
struct Outcome {
    int32_t code = 0; // 0: success
    Layout layout;
};

// Compares the layout after a failure too. That works because Size and Fails both leave a default
// layout beside the code.
bool operator==(const Outcome &a, const Outcome &b) {
    const Layout &l = a.layout;
    const Layout &m = b.layout;
    return a.code == b.code && l.columns == m.columns && l.rows == m.rows && l.moduleWidth == m.moduleWidth &&
           l.moduleHeight == m.moduleHeight && l.imageWidth == m.imageWidth && l.imageHeight == m.imageHeight;
}

// GoogleTest prints both sides of a failed comparison through this operator, as a code or as a
// layout.
std::ostream &operator<<(std::ostream &os, const Outcome &o) {
    if (o.code != 0)
        return os << "code " << o.code;
    const Layout &l = o.layout;
    return os << l.columns << " columns x " << l.rows << " rows, modules " << l.moduleWidth << "x" << l.moduleHeight
              << ", image " << l.imageWidth << "x" << l.imageHeight;
}

std::ostream &operator<<(std::ostream &os, const Request &r) {
    return os << Name(r.op) << "(N " << r.n << ", W " << r.width << ", H " << r.height << ", mw " << r.mw << ", mh "
              << r.mh << ")";
}

// Calls the one operation and passes only the dimensions it takes; the others in the request are
// ignored. Exceptions other than the encoder's pass through.
Outcome Size(const Request &r) {
    const PDF417Encoder encoder;
    try {
        switch (r.op) {
        case Op::Image:
            return {0, encoder.LayoutForImage(r.n, r.width, r.height, r.mw, r.mh)};
        case Op::Width:
            return {0, encoder.LayoutForWidth(r.n, r.width, r.mw, r.mh)};
        case Op::Height:
            return {0, encoder.LayoutForHeight(r.n, r.height, r.mw, r.mh)};
        case Op::Free:
            return {0, encoder.LayoutFree(r.n, r.mw, r.mh)};
        }
    } catch (const PDF417EncoderException &e) {
        return {e.code, {}};
    }
    // For an op outside the enum. No table row expects -1 and the random test does not allow it.
    return {-1, {}};
}

Outcome Fails(int32_t code) { return {code, {}}; }
// The arguments go into Layout by position, so they must keep the order of its fields.
Outcome Gives(int32_t columns, int32_t rows, int32_t mw, int32_t mh, int32_t width, int32_t height) {
    return {0, Layout{columns, rows, mw, mh, width, height}};
}

struct Case {
    const char *what;
    Request request;
    Outcome expected;
};

// Takes [first, last) and uses EXPECT, so one wrong row does not hide those after it.
void RunTable(const Case *first, const Case *last) {
    for (const Case *c = first; c != last; ++c)
        EXPECT_EQ(Size(c->request), c->expected) << c->what << ": " << c->request;
}

// Modules 4 by 8 unless a row says otherwise; 0 marks a dimension the
// operation computes.
const Case kExamples[] = {
    {"free, 100 codewords", {Op::Free, 100, 0, 0}, Gives(2, 50, 4, 8, 428, 416)},
    {"free, 20 codewords", {Op::Free, 20, 0, 0}, Gives(1, 20, 4, 8, 360, 176)},
    {"free, 928 overflows 11x85 and falls back to 16x58", {Op::Free, 928, 0, 0}, Gives(16, 58, 4, 8, 1380, 480)},
    {"free, modules 3 by 9", {Op::Free, 300, 0, 0, 3, 9}, Gives(6, 50, 3, 9, 525, 462)},
    {"free, 929", {Op::Free, 929, 0, 0}, Fails(1)},

    {"height 400", {Op::Height, 100, 0, 400}, Gives(3, 48, 4, 8, 496, 400)},
    {"height 40 needs 167 columns", {Op::Height, 500, 0, 40}, Fails(1)},
    {"height, 929", {Op::Height, 929, 0, 400}, Fails(1)},

    {"width 600", {Op::Width, 100, 600, 0}, Gives(4, 25, 4, 8, 600, 216)},
    {"width 1000, columns capped by N, rows raised to 3", {Op::Width, 4, 1000, 0}, Gives(4, 3, 4, 8, 1000, 40)},
    {"width 300 needs 900 rows", {Op::Width, 900, 300, 0}, Fails(1)},
    {"width, 929", {Op::Width, 929, 600, 0}, Fails(1)},

    {"image 600x400", {Op::Image, 100, 600, 400}, Gives(4, 25, 4, 15, 600, 400)},
    {"image 1000x300, rows of 20 modules", {Op::Image, 20, 1000, 300}, Gives(10, 3, 4, 80, 1000, 300)},
    {"image 1000x1000 at mw 1 holds 1470 places", {Op::Image, 20, 1000, 1000, 1, 8}, Fails(5)},
    {"image 400x2000 at mw 1: shortest row over tallest", {Op::Image, 20, 400, 2000, 1, 8}, Fails(1)},
    {"image 80x300 at mw 1: no column fits", {Op::Image, 20, 80, 300, 1, 8}, Fails(1)},
    {"image, 929", {Op::Image, 929, 600, 400}, Fails(1)},
};

// Width 600 with 100 codewords: 150 modules hold (150 - 73) / 17 = 4 columns, so 25 rows, 25 * 8 +
// 16 = 216 high. In a 600 by 400 image the rows grow to (400 - 16) / 25 = 15 pixels. For 20
// codewords in 1000 by 300, ten columns need 2 rows, raised to 3; each could be 94 high but stops
// at 20 modules, 80. At 1000 by 1000 and module width 1, rows of at most 20 pixels need 49 rows to
// fill the height, and 30 * 49 = 1470 is over 928.
TEST(SymbolSizing, Examples) { RunTable(std::begin(kExamples), std::end(kExamples)); }

// Fits in 32 bits itself, but three rows or a single column of such modules do not.
constexpr int32_t k2p30 = 1 << 30;

// Where a request breaks two limits, the row fixes which code is reported, so reordering checks in
// the encoder shows up here. For a given width, too many rows (1) comes before the computed height
// (9), and that before a width too small (2) and before the capacity (5).
const Case kLimits[] = {
    // A given dimension must hold the whole symbol with its quiet zones.
    {"height exactly 3 rows and quiet zones", {Op::Height, 10, 0, 40}, Gives(4, 3, 4, 8, 564, 40)},
    {"height one pixel short", {Op::Height, 10, 0, 39}, Fails(2)},
    {"height far too small, rows raised to 3", {Op::Height, 10, 0, 1}, Fails(2)},
    {"width exactly one column and quiet zones", {Op::Width, 10, 360, 0}, Gives(1, 10, 4, 8, 360, 96)},
    {"width one pixel short", {Op::Width, 10, 359, 0}, Fails(2)},
    {"width far too small, columns raised to 1", {Op::Width, 10, 1, 0}, Fails(2)},
    {"width check comes after the row check", {Op::Width, 900, 1, 0}, Fails(1)},

    // A computed dimension must fit the image record.
    {"computed height exactly INT32_MAX",
     {Op::Width, 4, 1000, 0, 1, 715827881},
     Gives(4, 3, 1, 715827881, 1000, kMax32)},
    {"computed height over INT32_MAX", {Op::Width, 4, 1000, 0, 1, 715827882}, Fails(9)},
    {"height too big wins over width too small", {Op::Width, 10, 300, 0, 4, k2p30}, Fails(9)},
    {"computed width over INT32_MAX", {Op::Height, 10, 0, kMax32, k2p30, 1}, Fails(8)},
    {"free, width over INT32_MAX", {Op::Free, 10, 0, 0, k2p30 / 4, 1}, Fails(8)},
    {"free, height over INT32_MAX", {Op::Free, 10, 0, 0, 1, k2p30}, Fails(9)},
    {"free, both over: width first", {Op::Free, 10, 0, 0, k2p30, k2p30}, Fails(8)},
    {"width, 30 columns x 31 rows", {Op::Width, 928, 1000, 0, 1, 8}, Fails(5)},
    {"width, height over INT32_MAX before the capacity", {Op::Width, 928, 1000, 0, 1, 1 << 27}, Fails(9)},
    {"height, 11 columns x 90 rows", {Op::Height, 928, 0, kMax32, 1, 1}, Fails(5)},
    {"height, width over INT32_MAX before the capacity", {Op::Height, 928, 0, kMax32, 1 << 24, 1}, Fails(8)},

    // Module sizes at the top of the range: exact 64-bit arithmetic, no wrap.
    {"image, module width INT32_MAX", {Op::Image, 10, kMax32, kMax32, kMax32, 1}, Fails(1)},
    {"image, module height INT32_MAX", {Op::Image, 10, kMax32, kMax32, 1, kMax32}, Fails(1)},
    {"width, module width INT32_MAX", {Op::Width, 10, kMax32, 0, kMax32, 1}, Fails(9)},
    {"height, module width INT32_MAX", {Op::Height, 10, 0, kMax32, kMax32, 1}, Fails(8)},
    {"height, module height INT32_MAX", {Op::Height, 10, 0, kMax32, 1, kMax32}, Fails(2)},
    {"free, module width INT32_MAX", {Op::Free, 10, 0, 0, kMax32, 1}, Fails(8)},
    {"free, module height INT32_MAX", {Op::Free, 928, 0, 0, 1, kMax32}, Fails(9)},
    {"image, 73 x mw wraps 32 bits", {Op::Image, 10, kMax32, 600, 30000000, 1}, Fails(1)},
};

// Exact edges: 3 * 715827881 + 4 is 2147483647, the largest height, and one more pixel a row is
// too much. Capacity: 928 codewords in 30 columns need 31 rows, and 930 places exceed 928; in 90
// rows they need 11 columns, 990 places. 73 * 30000000 is 2190000000, which would turn negative in
// 32 bits and make a narrow image look wide enough.
TEST(SymbolSizing, LimitsOfTheImageAndOfTheArithmetic) { RunTable(std::begin(kLimits), std::end(kLimits)); }

// Whatever the request, a success is a legal symbol that fits its image, and
// a failure is one of the operation's own codes.
TEST(SymbolSizing, RandomRequestsGiveLegalSymbolsThatFit) {
    // The fixed seed repeats the same requests with the same library, and a failure message prints
    // the whole request.
    std::mt19937 rng(3202);
    auto pick = [&rng](int32_t lo, int32_t hi) { return std::uniform_int_distribution<int32_t>(lo, hi)(rng); };
    int successes[4] = {};
    for (int i = 0; i < 20000; ++i) {
        const Op op = static_cast<Op>(pick(0, 3));
        // Both dimensions are drawn for each operation, and Size ignores the ones it does not
        // take. The ranges keep computed sizes small: at most 583 * 8 = 4664 pixels wide and 90 *
        // 60 + 32 = 5432 high.
        Request r{op, pick(1, 928), pick(1, 4000), pick(1, 4000), pick(1, 8), pick(1, 60)};
        const Outcome o = Size(r);
        const Layout &l = o.layout;
        if (o.code != 0) {
            // Codes 8 and 9 are left out because of those small sizes. Code 2 belongs to the
            // operations given one dimension, and the free layout must not report 5.
            const bool allowed = o.code == 1 || (op != Op::Free && o.code == 5) ||
                                 ((op == Op::Width || op == Op::Height) && o.code == 2);
            ASSERT_TRUE(allowed) << r << " -> " << o;
            continue;
        }
        ++successes[static_cast<int>(op)];
        // The format's own limits: 1 to 30 columns, 3 to 90 rows and, below, at most 928 places.
        ASSERT_TRUE(l.columns >= 1 && l.columns <= 30) << r << " -> " << o;
        ASSERT_TRUE(l.rows >= 3 && l.rows <= 90) << r << " -> " << o;
        // The places must hold all n codewords; a surplus is left for pads.
        ASSERT_GE(l.columns * l.rows, r.n) << r << " -> " << o;
        ASSERT_LE(l.columns * l.rows, 928) << r << " -> " << o;
        ASSERT_EQ(l.moduleWidth, r.mw) << r << " -> " << o;
        if (op != Op::Image) {
            ASSERT_EQ(l.moduleHeight, r.mh) << r << " -> " << o;
        } else {
            // Rows are stretched to fill a given image, between the larger of mh and 2 modules and
            // at most 20 modules. With mw 1 and mh 60 the bounds cross, so such a request has to
            // fail.
            ASSERT_GE(l.moduleHeight, std::max(r.mh, 2 * r.mw)) << r << " -> " << o;
            ASSERT_LE(l.moduleHeight, 20 * r.mw) << r << " -> " << o;
        }
        // A given dimension comes back unchanged, and a computed one is exactly the symbol with
        // its quiet zones.
        if (op == Op::Image || op == Op::Width)
            ASSERT_EQ(l.imageWidth, r.width) << r << " -> " << o;
        else
            ASSERT_EQ(l.imageWidth, (17 * l.columns + 73) * r.mw) << r << " -> " << o;
        if (op == Op::Image || op == Op::Height)
            ASSERT_EQ(l.imageHeight, r.height) << r << " -> " << o;
        else
            ASSERT_EQ(l.imageHeight, l.rows * r.mh + 4 * r.mw) << r << " -> " << o;
        // Matters for given dimensions, which may exceed the symbol: 4 columns at module width 4
        // use 564 of 600 pixels.
        ASSERT_GE(l.imageWidth, (17 * l.columns + 73) * l.moduleWidth) << r << " -> " << o;
        ASSERT_GE(l.imageHeight, l.rows * l.moduleHeight + 4 * l.moduleWidth) << r << " -> " << o;
    }
    // Failures skip the layout checks, so an operation that always failed would otherwise pass
    // unnoticed.
    for (int op = 0; op < 4; ++op)
        EXPECT_GT(successes[op], 0) << Name(static_cast<Op>(op)) << " never succeeded: the requests miss it";
}

} // namespace
