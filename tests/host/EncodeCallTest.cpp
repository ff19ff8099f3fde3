// The encode call as a host makes it: how the settings are read and checked,
// what a failure leaves behind, and who owns what afterwards.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "support/SchemeRecords.h"

namespace {

using testhost::Encoded;
using testhost::Records;
using Params = testhost::Setup;

// NaN makes every ordered comparison false, so a range check of the form v < low || v > high would
// let it pass. That is why it is sent alongside the infinities.
const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

const ZephrinPMPInterface &T() { return testhost::SharedPlugin().Table(); }

const std::string kMessage = "Encode call, 0123456789";

using testhost::CodeWordCount;
using testhost::EncodeWith;
using testhost::General;
using testhost::PaperMetaData;
using testhost::With;
using testhost::Without;

// One encode of the setup's records, by default of kMessage.
Encoded EncodeWith(const Params &setup) { return testhost::EncodeWith(setup, kMessage); }

// For cases where only the outcome counts; the image of a successful encode is dropped.
int32_t StatusOf(const Params &setup, const std::string &message = kMessage) {
    return EncodeWith(setup, message).status;
}

// Asserts success and equal images; the setups are described by `what`.
void ExpectSameImage(const Params &a, const Params &b, const std::string &what, const std::string &message = kMessage) {
    // The ASSERT lines leave only this function, so a caller's loop goes on to its next case. They
    // come before the comparisons because two failed encodes could otherwise pass as equal.
    const Encoded ea = EncodeWith(a, message), eb = EncodeWith(b, message);
    ASSERT_EQ(ea.status, PMP_SUCCESS) << what;
    ASSERT_EQ(eb.status, PMP_SUCCESS) << what;
    EXPECT_EQ(ea.width, eb.width) << what;
    EXPECT_EQ(ea.height, eb.height) << what;
    EXPECT_TRUE(ea.pixels == eb.pixels) << what;
}

// The -1 defaults mean that nothing could be measured. No expected size is negative, so an
// unreadable image shows up as a mismatch.
struct Modules {
    int width = -1;
    int height = -1;
};

// Module sizes read off an image of computed size: the first row begins two
// module widths in from the top and the left with the start pattern's bar of
// eight modules, and its pixel rows repeat until the second symbol row, of
// another cluster, begins.
Modules Measure(const Encoded &e) {
    // Rows are padded to whole bytes: 124 pixels take 16 bytes, 450 take 57.
    const size_t rowBytes = static_cast<size_t>(e.width + 7) / 8;
    for (int y = 0; y < e.height; ++y)
        for (int x = 0; x < e.width; ++x) {
            // The scan runs row by row from the top left, so the first black pixel is the top left
            // corner of the start bar.
            if (!testhost::IsBar(e, x, y))
                continue;
            int end = x;
            while (end < e.width && testhost::IsBar(e, end, y))
                ++end;
            Modules m;
            // Checks the layout before trusting the run. With modules 4 pixels wide the bar is 32
            // pixels long, and 32 / 4 = 8 is the margin expected at the left and at the top. A
            // shaved or widened bar breaks these relations and gives the -1 pair.
            if ((end - x) % 8 != 0 || x != (end - x) / 4 || y != x)
                return m;
            m.width = (end - x) / 8;
            // Counts the pixel rows equal to row y. With 8-pixel module rows and y = 8, rows 9 to
            // 15 match, next stops at 16 and the height is 8. Whole rows are compared because the
            // start bar alone looks the same in each symbol row.
            int next = y + 1;
            while (next < e.height &&
                   std::equal(e.pixels.begin() + rowBytes * next, e.pixels.begin() + rowBytes * (next + 1),
                              e.pixels.begin() + rowBytes * y))
                ++next;
            m.height = next - y;
            return m;
        }
    return {};
}

// One refused or accepted setup with the status it must give; `what` is printed when the row
// fails.
struct StatusRow {
    const char *what;
    Params setup;
    int32_t status;
};

// Uses EXPECT, so one wrong row does not hide the ones after it.
void ExpectStatuses(const std::vector<StatusRow> &rows) {
    for (const StatusRow &row : rows)
        EXPECT_EQ(StatusOf(row.setup), row.status) << row.what;
}

// Each row breaks one setting or more, and the status names the one reached first. Together the
// rows fix the order: resolution, level, width, height, module width, module height. A change in
// the order of the checks shows up here even if each check by itself still works.
TEST(EncodeChecks, TheFirstBadSettingInReadOrderDecides) {
    // Builds the records from nothing, with a level of 9 and module sizes of 0 that would each be
    // refused. Getting the resolution status therefore proves that the resolution was judged
    // before them.
    const auto resolution = [](double v) {
        return [=](Records &r) {
            r.Double("Resolution", v).Double("Width", 0.0).Double("Height", 0.0).Text("errorCorrectionLevel", "9");
            r.Double("moduleWidth", 0.0).Double("moduleHeight", 0.0);
        };
    };
    // The module rows work through rounding at 300 pixels per inch: 0.0016 inch is 0.48 pixels and
    // becomes 0, while 0.01 inch is 3 pixels. The infinite resolution is itself accepted; the
    // width fails because infinity times 0 is NaN.
    ExpectStatuses({
        {"resolution 0.999 before a bad level and bad modules", resolution(0.999), PMP_ENCODER_RESOLUTION},
        {"resolution 0", resolution(0.0), PMP_ENCODER_RESOLUTION},
        {"resolution NaN", resolution(kNaN), PMP_ENCODER_RESOLUTION},
        {"resolution minus infinity", resolution(-kInf), PMP_ENCODER_RESOLUTION},
        {"level before module sizes", General(0, 0, "9", 0.0001, 0.0001), PMP_ENCODER_ECC},
        {"level before a NaN width", General(kNaN, 0, "9"), PMP_ENCODER_ECC},
        {"width before height", General(kNaN, kNaN), PMP_ENCODER_WIDTH},
        {"width before module sizes", General(kInf, 0, "2", 0.0, 0.0), PMP_ENCODER_WIDTH},
        {"height before module sizes", General(0, kNaN, "2", 0.0, 0.0), PMP_ENCODER_HEIGHT},
        {"module width before module height", General(0, 0, "2", 0.0016, 0.0016), PMP_ENCODER_XSYMWIDTH},
        {"module height", General(0, 0, "2", 0.01, 0.0016), PMP_ENCODER_XSYMHEIGHT},
        // A NaN width is refused where it is read, before the missing height is looked for.
        {"NaN width and no height", Without(General(kNaN, 0), "Height"), PMP_ENCODER_WIDTH},
        {"no height, width fine", Without(General(1.0, 0), "Height"), PMP_INVALID_ARGUMENT},
        {"infinite resolution makes a width of 0 NaN",
         With(Without(General(0, 0), "Resolution"), [](Records &r) { r.Double("Resolution", kInf); }),
         PMP_ENCODER_WIDTH},
        {"resolution sent as an integer",
         With(Without(General(0, 0), "Resolution"), [](Records &r) { r.Int("Resolution", 300); }),
         PMP_INVALID_ARGUMENT},
    });
    // One pixel per inch is a resolution like any other: 4 by 8 inch modules.
    ExpectSameImage(
        [](Records &r) {
            // At one pixel per inch, inches and pixels are the same number, so 4.0 by 8.0 must
            // match the 4 by 8 pixels of the other setup.
            r.Double("Resolution", 1.0).Double("Width", 0.0).Double("Height", 0.0).Text("errorCorrectionLevel", "2");
            r.Double("moduleWidth", 4.0).Double("moduleHeight", 8.0);
        },
        PaperMetaData(0, 0, 4, 8, 2), "resolution 1.0");
}

TEST(EncodeChecks, SizesOutsideTheIntegerRangeAreRefused) {
    // 7158279 inches at 300 pixels per inch is just above 2^31 pixels.
    for (const double v : {kNaN, kInf, -kInf, 1e300, -1e300, 7158279.0, -7158279.0}) {
        // Negative values are refused here because they leave the integer range, not because of
        // their sign: -7158279 inches is -2147483700 pixels, below -2^31. A negative size within
        // the range, such as -1e6 inches, leaves the size to the encoder.
        EXPECT_EQ(StatusOf(General(v, 0)), PMP_ENCODER_WIDTH) << v;
        EXPECT_EQ(StatusOf(General(0, v)), PMP_ENCODER_HEIGHT) << v;
        EXPECT_EQ(StatusOf(PaperMetaData(v, 1.0, 4, 8, 2)), PMP_ENCODER_WIDTH) << v;
        EXPECT_EQ(StatusOf(General(0, 0, "2", v)), PMP_ENCODER_XSYMWIDTH) << v;
        // The module width of 0.01 inch is good, so the check gets as far as the height; a bad
        // width would be reported first.
        EXPECT_EQ(StatusOf(General(0, 0, "2", 0.01, v)), PMP_ENCODER_XSYMHEIGHT) << v;
    }
}

// The level text is read as C's decimal conversion reads it; the image must
// be the one that the same level sent as a number gives.
TEST(EncodeChecks, LevelText) {
    // For a refused text the level is not looked at, so those rows just carry 0.
    struct Row {
        std::string text;
        int32_t status;
        uint32_t level;
    };
    // The cases follow the conversion step by step: leading white space is skipped, one sign is
    // taken, digits are read up to the first other character, and no digits at all give 0. So
    // "4.9" is 4, and "- 3" is 0 because a space follows the sign. The row with a zero byte is
    // given its length of 3, so that the 9 after the zero is really sent and must be ignored.
    const Row rows[] = {
        {"8", PMP_SUCCESS, 8},
        {"0", PMP_SUCCESS, 0},
        {"abc", PMP_SUCCESS, 0},
        {"", PMP_SUCCESS, 0},
        {" 3", PMP_SUCCESS, 3},
        {" \t\n\v\f\r3", PMP_SUCCESS, 3},
        {"+3", PMP_SUCCESS, 3},
        {"03", PMP_SUCCESS, 3},
        {"5abc", PMP_SUCCESS, 5},
        {"4.9", PMP_SUCCESS, 4},
        {"-0", PMP_SUCCESS, 0},
        {"- 3", PMP_SUCCESS, 0},
        {std::string("6\0"
                     "9",
                     3),
         PMP_SUCCESS, 6},
        {"9", PMP_ENCODER_ECC, 0},
        {"-1", PMP_ENCODER_ECC, 0},
        {"10", PMP_ENCODER_ECC, 0},
        {"2147483648", PMP_ENCODER_ECC, 0},
        {"4294967296", PMP_ENCODER_ECC, 0}, // would wrap to 0 in 32 bits
        {"4294967299", PMP_ENCODER_ECC, 0}, // would wrap to 3
        {"99999999999999999999999999", PMP_ENCODER_ECC, 0},
        {"-99999999999999999999999999", PMP_ENCODER_ECC, 0},
    };
    for (const Row &row : rows) {
        // The text goes into the trace because ExpectSameImage is given the same description for
        // each row.
        SCOPED_TRACE("level text \"" + row.text + "\"");
        // A refused level has no image, so the status is all there is to compare.
        if (row.status != PMP_SUCCESS) {
            EXPECT_EQ(StatusOf(General(0, 0, row.text)), row.status);
            continue;
        }
        // An accepted status alone would not show which level was used; the image does, through
        // the numeric level in the other scheme.
        ExpectSameImage(General(0, 0, row.text), PaperMetaData(0, 0, 4, 8, row.level), "against the numeric level");
    }
    // Absent, or not a byte string: the default "0".
    ExpectSameImage(Without(General(0, 0), "errorCorrectionLevel"), PaperMetaData(0, 0, 4, 8, 0), "absent");
    // The 5 must not get through. A record of another type counts as absent, so the image is that
    // of level 0.
    ExpectSameImage(
        With(Without(General(0, 0), "errorCorrectionLevel"), [](Records &r) { r.UInt("errorCorrectionLevel", 5); }),
        PaperMetaData(0, 0, 4, 8, 0), "sent as a number");
}

// Read as signed numbers, 0x80000000 and 0xFFFFFFFF would be negative and slip past a check for
// more than 8. The accepted level 8 at the end marks the upper limit, next to the refused 9.
TEST(EncodeChecks, LevelAsANumberIsComparedUnsigned) {
    ExpectStatuses({
        {"EGPSchemePaperMetaData, level 9", PaperMetaData(0, 0, 4, 8, 9), PMP_ENCODER_ECC},
        {"EGPSchemePaperMetaData, level 0x80000000", PaperMetaData(0, 0, 4, 8, 0x80000000u), PMP_ENCODER_ECC},
        {"EGPSchemePaperMetaData, level 0xFFFFFFFF", PaperMetaData(0, 0, 4, 8, 0xFFFFFFFFu), PMP_ENCODER_ECC},
        {"EGPSchemeCodeWordCount, level 9", CodeWordCount(0, 0, 4, 8, 9), PMP_ENCODER_ECC},
        {"EGPSchemeCodeWordCount, level 0xFFFF", CodeWordCount(0, 0, 4, 8, 0xFFFF), PMP_ENCODER_ECC},
        {"EGPSchemeCodeWordCount, level 8", CodeWordCount(0, 0, 4, 8, 8), PMP_SUCCESS},
    });
}

// Physical module sizes at 300 pixels per inch, as drawn: measured on the
// image and compared with the same pixel sizes sent as pixels.
TEST(EncodeChecks, ModuleSizesBecomePixels) {
    // An empty optional leaves that module size to the defaults. The pixel sizes are those
    // expected in the drawing, not those asked for, and are 0 where the encode is refused.
    struct Row {
        const char *what;
        std::optional<double> mw;
        std::optional<double> mh;
        int32_t status;
        int pixelsWide;
        int pixelsHigh;
    };
    // Sizes go to the nearest pixel: 0.00167 inch is 0.501 pixels and gives 1, 0.0016 inch is 0.48
    // and gives 0. The later rows fence in a special case: only a width of 3 with a height of 59
    // or 60 is drawn 9 high. Heights 58 and 61, and widths 2 and 4 with height 60, stay as they
    // are.
    const Row rows[] = {
        {"the defaults", {}, {}, PMP_SUCCESS, 4, 8},
        {"0.00167 is one pixel", 0.00167, {}, PMP_SUCCESS, 1, 8},
        {"0.0016 is no pixel", 0.0016, {}, PMP_ENCODER_XSYMWIDTH, 0, 0},
        {"a row height of 0.0016 is no pixel", {}, 0.0016, PMP_ENCODER_XSYMHEIGHT, 0, 0},
        {"a negative module width", -0.01, {}, PMP_ENCODER_XSYMWIDTH, 0, 0},
        {"3 by 60 is drawn 3 by 9", 0.01, 0.2, PMP_SUCCESS, 3, 9},
        {"3 by 59 is drawn 3 by 9", 0.01, 59.0 / 300, PMP_SUCCESS, 3, 9},
        {"3 by 61 stays", 0.01, 61.0 / 300, PMP_SUCCESS, 3, 61},
        {"3 by 58 stays", 0.01, 58.0 / 300, PMP_SUCCESS, 3, 58},
        {"4 by 60 stays", 4.0 / 300, 0.2, PMP_SUCCESS, 4, 60},
        {"2 by 60 stays", 2.0 / 300, 0.2, PMP_SUCCESS, 2, 60},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        const Encoded e = EncodeWith(General(0, 0, "1", row.mw, row.mh));
        // A wrong status ends the whole test, since neither the measuring nor the comparison below
        // means anything without the expected outcome.
        ASSERT_EQ(e.status, row.status);
        if (row.status != PMP_SUCCESS)
            continue;
        // Measuring checks the size on the image itself. The comparison that follows could not do
        // that alone, as both schemes might draw the same wrong size.
        const Modules m = Measure(e);
        EXPECT_EQ(m.width, row.pixelsWide);
        EXPECT_EQ(m.height, row.pixelsHigh);
        // The second setup is given the drawn size, so for 3 by 60 it asks for 3 by 9 directly.
        // Equal images show that the replacement changes nothing but the module height.
        ExpectSameImage(
            General(0, 0, "1", row.mw, row.mh),
            CodeWordCount(0, 0, static_cast<uint16_t>(row.pixelsWide), static_cast<uint16_t>(row.pixelsHigh), 1),
            "against pixel sizes");
    }
}

// The values are sent unsigned but judged as signed 32-bit numbers, so 0xFFFFFFFF is refused as -1
// and not taken as a huge module. As with physical sizes, the width is checked before the height.
TEST(EncodeChecks, PixelModuleSizes) {
    ExpectStatuses({
        {"EGPSchemePaperMetaData, width 0", PaperMetaData(0, 0, 0, 8, 2), PMP_ENCODER_XSYMWIDTH},
        {"EGPSchemePaperMetaData, width 0x80000000 is negative", PaperMetaData(0, 0, 0x80000000u, 8, 2),
         PMP_ENCODER_XSYMWIDTH},
        {"EGPSchemePaperMetaData, width 0xFFFFFFFF is -1", PaperMetaData(0, 0, 0xFFFFFFFFu, 8, 2),
         PMP_ENCODER_XSYMWIDTH},
        {"EGPSchemePaperMetaData, height 0x80000000 is negative", PaperMetaData(0, 0, 4, 0x80000000u, 2),
         PMP_ENCODER_XSYMHEIGHT},
        {"EGPSchemePaperMetaData, a bad width before a bad height", PaperMetaData(0, 0, 0xFFFFFFFFu, 0, 2),
         PMP_ENCODER_XSYMWIDTH},
        {"EGPSchemeCodeWordCount, width 0", CodeWordCount(0, 0, 0, 8, 2), PMP_ENCODER_XSYMWIDTH},
        {"EGPSchemeCodeWordCount, height 0", CodeWordCount(0, 0, 4, 0, 2), PMP_ENCODER_XSYMHEIGHT},
    });
    // The 3 by 59 or 60 rule holds for pixel sizes too.
    for (const uint32_t mh : {59u, 60u}) {
        // Both pixel schemes are measured, so the rule cannot live only in the conversion from
        // inches.
        EXPECT_EQ(Measure(EncodeWith(PaperMetaData(0, 0, 3, mh, 1))).height, 9) << mh;
        EXPECT_EQ(Measure(EncodeWith(CodeWordCount(0, 0, 3, static_cast<uint16_t>(mh), 1))).height, 9) << mh;
    }
}

// Zero, a fraction of a pixel and a negative size all mean the same: the encoder picks the size.
// At 300 pixels per inch -0.0016 inch is -0.48 pixels and -1.0 inch is -300, and neither is an
// error as long as the result fits an integer.
TEST(EncodeChecks, AWidthOrHeightBelowOnePixelIsChosenByTheEncoder) {
    // 0.001 inch is 0.3 pixels, -0.0016 inch rounds to 0.
    for (const double v : {-0.0016, 0.001, -1.0, -5.0, -1e6}) {
        ExpectSameImage(General(v, 0), General(0, 0), "width " + std::to_string(v));
        ExpectSameImage(General(0, v), General(0, 0), "height " + std::to_string(v));
    }
    // The same holds for sizes that arrive as whole pixels and need no conversion.
    ExpectSameImage(CodeWordCount(-7, -1, 4, 8, 2), CodeWordCount(0, 0, 4, 8, 2), "pixels");
}

// Requests for rows and columns are accepted, without an error, and have no effect on the image.
// The encoder's own layout stands whether the image size is open or, as in the second case, the
// width is fixed.
TEST(EncodeChecks, RowAndColumnRequestsChangeNothing) {
    ExpectSameImage(With(General(0, 0), [](Records &r) { r.Text("dataRowCount", "30").Text("dataColumnCount", "7"); }),
                    General(0, 0), "EGPSchemeGeneral");
    ExpectSameImage(With(General(3.0, 0), [](Records &r) { r.Text("dataColumnCount", "1"); }), General(3.0, 0),
                    "EGPSchemeGeneral, width given");
    ExpectSameImage(
        With(PaperMetaData(0, 0, 4, 8, 2), [](Records &r) { r.UInt("nCodeWordRow", 40).UInt("nCodeWordCol", 9); }),
        PaperMetaData(0, 0, 4, 8, 2), "EGPSchemePaperMetaData");
    ExpectSameImage(
        [](Records &r) {
            // The requests come first in this list and the sizes after them, so the result does
            // not hang on the records' order either.
            r.Short("nCodeWordCol", 12).Short("nCodeWordRow", 50).Int("Width", 0).Int("Height", 0);
            r.Short("XSymWidth", 4).Short("XSymHeight", 8).Short("ECC", 2);
        },
        CodeWordCount(0, 0, 4, 8, 2), "EGPSchemeCodeWordCount");
}

// The three extras are read by name, and only as PMP_TYPE_UINT.
TEST(EncodeChecks, ExtrasOfAnotherTypeOrNameAreZero) {
    // sameAsNone tells whether the extra must be ignored, leaving the plain image, or must change
    // it.
    struct Row {
        const char *what;
        std::function<void(Records &)> extra;
        bool sameAsNone;
    };
    // A record of the wrong type or in other letter case is passed over silently; it does not make
    // the call fail. The last rows are the counterpart: sent as PMP_TYPE_UINT each extra does
    // change the image, so the rows above cannot pass merely because an extra has no effect at
    // all.
    const Row rows[] = {
        {"XShave as PMP_TYPE_INT", [](Records &r) { r.Int("XShave", 2); }, true},
        {"YShave as PMP_TYPE_INT", [](Records &r) { r.Int("YShave", 2); }, true},
        {"ReaderInitialization as PMP_TYPE_INT", [](Records &r) { r.Int("ReaderInitialization", 1); }, true},
        {"ReaderInitialization as a double", [](Records &r) { r.Double("ReaderInitialization", 1.0); }, true},
        {"XShave as a byte string", [](Records &r) { r.Text("XShave", "2"); }, true},
        {"all three as PMP_TYPE_UINT zero",
         [](Records &r) { r.UInt("XShave", 0).UInt("YShave", 0).UInt("ReaderInitialization", 0); }, true},
        {"a name in other letter case", [](Records &r) { r.UInt("xshave", 2).UInt("readerInitialization", 1); }, true},
        {"XShave as PMP_TYPE_UINT", [](Records &r) { r.UInt("XShave", 1); }, false},
        {"YShave as PMP_TYPE_UINT", [](Records &r) { r.UInt("YShave", 1); }, false},
        {"ReaderInitialization as PMP_TYPE_UINT", [](Records &r) { r.UInt("ReaderInitialization", 1); }, false},
        {"ReaderInitialization as PMP_TYPE_UINT, any non-zero value",
         [](Records &r) { r.UInt("ReaderInitialization", 0x80000000u); }, false},
    };
    // The plain image is encoded once and serves as the reference for each row.
    const Encoded none = EncodeWith(General(0, 0));
    ASSERT_EQ(none.status, PMP_SUCCESS);
    for (const Row &row : rows) {
        const Encoded e = EncodeWith(With(General(0, 0), row.extra));
        ASSERT_EQ(e.status, PMP_SUCCESS) << row.what;
        // Comparing the two truth values covers both kinds of row in one line: equal where the
        // extra is ignored, different where it is used.
        EXPECT_EQ(e.pixels == none.pixels, row.sameAsNone) << row.what;
    }
    // The first record of a name is the one read.
    ExpectSameImage(With(General(0, 0), [](Records &r) { r.Int("XShave", 1).UInt("XShave", 1); }), General(0, 0),
                    "first of two");
}

// Shaves are signed pixels: 0xFFFFFFFF widens every bar by a pixel a side.
TEST(EncodeChecks, ShaveValuesAreSignedPixels) {
    // 0xFFFFFFFF is -1 as a signed number, and a negative shave adds ink instead of taking it
    // away.
    const Encoded plain = EncodeWith(General(0, 0));
    const Encoded wide = EncodeWith(With(General(0, 0), [](Records &r) { r.UInt("XShave", 0xFFFFFFFFu); }));
    ASSERT_EQ(plain.status, PMP_SUCCESS);
    ASSERT_EQ(wide.status, PMP_SUCCESS);
    // The shave moves edges inside the image and not the image size, so the same x means the same
    // place in both images.
    ASSERT_EQ(wide.width, plain.width);
    // The start bar runs through the full height of the symbol, so a row halfway down is sure to
    // cross it.
    const int y = plain.height / 2;
    // The start bar: 8 modules from x = 8, one pixel more on each side.
    for (int x = 0; x < 43; ++x) {
        // Plain, the bar covers pixels 8 to 39; widened, 7 to 40. The loop ends at 42 because the
        // next bar, one module further on at 44, begins at 43 once it is widened.
        EXPECT_EQ(testhost::IsBar(plain, x, y), x >= 8 && x < 40) << x;
        EXPECT_EQ(testhost::IsBar(wide, x, y), x >= 7 && x < 41) << x;
    }
}

// Images whose byte count does not fit the record's 32-bit size field fail
// before anything is allocated: 10 GB and more could not be, and 4 GB would
// be felt.
TEST(EncodeChecks, ImagesTooLargeForTheRecordAreRefused) {
    // Each size by itself fits a signed 32-bit integer, so the range check on sizes lets it
    // through. It is the byte count of the whole image that fails, and that is reported as a
    // height error even when the width is the large one.
    EXPECT_EQ(StatusOf(CodeWordCount(INT32_MAX, 0, 4, 8, 2)), PMP_ENCODER_HEIGHT);
    EXPECT_EQ(StatusOf(CodeWordCount(0, INT32_MAX, 4, 8, 2)), PMP_ENCODER_HEIGHT);
    EXPECT_EQ(StatusOf(General(7158278.0, 0)), PMP_ENCODER_HEIGHT); // 2147483400 pixels wide

    // Exactly 2^32 bytes: 16 bytes a row (124 pixels, 3 columns of 1-pixel
    // modules) times 2^28 rows.
    const std::string message(400, 'a');
    // A small image with the same settings confirms the width behind the sum: 124 pixels round up
    // to 16 bytes a row. If the layout ever changed, the assertion below would say so before the
    // limit case loses its meaning.
    const Encoded probe = EncodeWith(CodeWordCount(0, 1000, 1, 1, 0), message);
    ASSERT_EQ(probe.status, PMP_SUCCESS);
    ASSERT_EQ(probe.width, 124);
    // 2^32 is one more than a 32-bit field can hold and would be stored as 0, so this is the
    // smallest byte count that has to be refused.
    EXPECT_EQ(StatusOf(CodeWordCount(0, 1 << 28, 1, 1, 0), message), PMP_ENCODER_HEIGHT);
}

// Every parameter a scheme requires, left out in turn, or sent with a tag
// other than the one it is read with.
TEST(EncodeChecks, RequiredParameters) {
    // Three complete setups, each good as it stands, from which one record at a time is removed or
    // replaced. The level of EGPSchemeGeneral is not among the required names, because leaving it
    // out selects level 0.
    const Params general = General(0, 0);
    const Params paper = PaperMetaData(0, 0, 4, 8, 2);
    const Params words = CodeWordCount(0, 0, 4, 8, 2);
    for (const char *name : {"Resolution", "Width", "Height"})
        EXPECT_EQ(StatusOf(Without(general, name)), PMP_INVALID_ARGUMENT) << "EGPSchemeGeneral without " << name;
    for (const char *name : {"Resolution", "Width", "Height", "XSymWidth", "XSymHeight", "ECC"})
        EXPECT_EQ(StatusOf(Without(paper, name)), PMP_INVALID_ARGUMENT) << "EGPSchemePaperMetaData without " << name;
    for (const char *name : {"Width", "Height", "XSymWidth", "XSymHeight", "ECC"})
        EXPECT_EQ(StatusOf(Without(words, name)), PMP_INVALID_ARGUMENT) << "EGPSchemeCodeWordCount without " << name;
    // EGPSchemeCodeWordCount has a resolution of its own, and nothing is scaled by it.
    ExpectSameImage(Without(words, "Resolution"), With(words, [](Records &r) { r.Double("Resolution", 600.0); }),
                    "EGPSchemeCodeWordCount resolution");

    // A record with the right name and the wrong type gives the same status as a missing one;
    // nothing is converted, not even an integer 0 to a double 0.
    ExpectStatuses({
        {"EGPSchemePaperMetaData width as an integer",
         With(Without(paper, "Width"), [](Records &r) { r.Int("Width", 0); }), PMP_INVALID_ARGUMENT},
        {"EGPSchemePaperMetaData module width as PMP_TYPE_INT",
         With(Without(paper, "XSymWidth"), [](Records &r) { r.Int("XSymWidth", 4); }), PMP_INVALID_ARGUMENT},
        {"EGPSchemeCodeWordCount width as a double",
         With(Without(words, "Width"), [](Records &r) { r.Double("Width", 0.0); }), PMP_INVALID_ARGUMENT},
        {"EGPSchemeCodeWordCount level as PMP_TYPE_UINT",
         With(Without(words, "ECC"), [](Records &r) { r.UInt("ECC", 2); }), PMP_INVALID_ARGUMENT},
        {"Type of the wrong type", With(general, [](Records &r) { r.Int("Type", 1); }), PMP_INVALID_ARGUMENT},
    });
}

// A host encoder made and destroyed around each test.
class EncodeCall : public ::testing::Test {
protected:
    // A failed ASSERT in SetUp makes GoogleTest skip the test body, so the tests can use object
    // without checking it.
    void SetUp() override {
        ASSERT_EQ(T().PMPCreateObject(nullptr, PMP_OBJECT_TYPE_ENCODER, &object, &host), PMP_SUCCESS);
    }
    // Images are not released here: a test whose encode succeeds has to free its own image.
    void TearDown() override { T().PMPDestroyObject(object, host); }

    // Goes to the table directly with the fixture's encoder, so that a test sees the raw image
    // record. After a success the caller owns the image and has to hand it to PMPFreeImage.
    int32_t Encode(const Records &r, const std::string &message, PMPImageBuffer *image) {
        // The record only points into the string and carries its length, so the message may
        // contain zero bytes. The string has to live until the call returns.
        const PMPMessageBuffer msg{reinterpret_cast<const unsigned char *>(message.data()),
                                   static_cast<uint32_t>(message.size())};
        return T().PMPEncode(object, r.Data(), r.Count(), &msg, image);
    }

    // Fills every byte with 0xA5, so any write by a call is visible. A zeroed record would hide a
    // call that stores a null pointer or a size of 0 before it fails.
    static PMPImageBuffer Sentinel() {
        PMPImageBuffer image;
        std::memset(&image, 0xA5, sizeof image);
        return image;
    }

    PMPObject *object = nullptr;
    PMPHost *host = nullptr;
};

// The rows fail at different stages: reading the parameters, checking the values, sizing the image
// and fitting the symbol. None may store a width or a pointer along the way, or a host could take
// the record for a real image.
TEST_F(EncodeCall, AFailedCallLeavesTheImageRecordAsItWas) {
    const std::vector<StatusRow> rows = {
        {"missing parameter", Without(General(0, 0), "Width"), PMP_INVALID_ARGUMENT},
        {"bad resolution", [](Records &r) { r.Double("Resolution", 0.5).Double("Width", 0.0).Double("Height", 0.0); },
         PMP_ENCODER_RESOLUTION},
        {"bad level", General(0, 0, "9"), PMP_ENCODER_ECC},
        {"bad width", General(kNaN, 0), PMP_ENCODER_WIDTH},
        {"bad height", General(0, kInf), PMP_ENCODER_HEIGHT},
        {"bad module width", General(0, 0, "2", 0.0), PMP_ENCODER_XSYMWIDTH},
        {"bad module height", General(0, 0, "2", 0.01, 0.0), PMP_ENCODER_XSYMHEIGHT},
        {"image too large", CodeWordCount(INT32_MAX, 0, 4, 8, 2), PMP_ENCODER_HEIGHT},
        {"image too small for the message", General(0.4, 0.4), PMP_ENCODER_MESSAGE_TOO_BIG},
        {"fixed image too large for any symbol", CodeWordCount(1000, 1000, 1, 3, 0), PMP_ENCODER_SYMBOL_TOO_BIG},
    };
    for (const StatusRow &row : rows) {
        Records r;
        row.setup(r);
        PMPImageBuffer image = Sentinel();
        // The whole record is compared with this copy, so a field written and only partly restored
        // would be found as well.
        const PMPImageBuffer before = image;
        EXPECT_EQ(Encode(r, kMessage, &image), row.status) << row.what;
        // NOLINTNEXTLINE(bugprone-suspicious-memory-comparison): every byte as the test set it
        EXPECT_EQ(std::memcmp(&image, &before, sizeof image), 0) << row.what;
    }
    // Here the settings are good and only the message is at fault, so the failure comes after all
    // the checks on the parameters have passed.
    Records r;
    General(0, 0)(r);
    PMPImageBuffer image = Sentinel();
    const PMPImageBuffer before = image;
    EXPECT_EQ(Encode(r, std::string(2000, '\x01'), &image), PMP_ENCODER_MESSAGE_TOO_BIG);
    // NOLINTNEXTLINE(bugprone-suspicious-memory-comparison): every byte as the test set it
    EXPECT_EQ(std::memcmp(&image, &before, sizeof image), 0);
}

// A message too long for any symbol gets the status the sizing gives an
// oversized symbol under the same settings, whatever its length: 1857 bytes
// (one more than two a codeword could ever hold) or 64 MB, text or not.
TEST_F(EncodeCall, AMessageTooLongForAnySymbolGetsTheSizingsStatus) {
    // Each setup meets all the messages below, so the expected status must not depend on the
    // length or the kind of bytes.
    struct Row {
        const char *what;
        Params setup;
        int32_t status;
    };
    // The fifth row gave PMP_ENCODER_HEIGHT with the short message in the tests above. With a
    // message that fits no symbol it must give PMP_ENCODER_MESSAGE_TOO_BIG, so the symbol is
    // judged before the image size. A bad level still wins over both, because the settings are
    // checked before the message.
    const std::vector<Row> rows = {
        {"open size", General(0, 0), PMP_ENCODER_MESSAGE_TOO_BIG},
        {"fixed width", General(2.0, 0), PMP_ENCODER_MESSAGE_TOO_BIG},
        {"fixed image", General(2.0, 2.0), PMP_ENCODER_MESSAGE_TOO_BIG},
        {"codeword count", CodeWordCount(0, 0, 4, 8, 2), PMP_ENCODER_MESSAGE_TOO_BIG},
        {"image too large for a fitting message", CodeWordCount(INT32_MAX, 0, 4, 8, 2), PMP_ENCODER_MESSAGE_TOO_BIG},
        {"bad level first", General(0, 0, "9"), PMP_ENCODER_ECC},
    };
    // 1857 is 2 * 928 + 1. Each length comes once as letters and once as bytes that are not plain
    // text, so that both kinds meet the limit. The 64 MB messages also make the test slow if the
    // whole message is worked through before being refused.
    const std::vector<std::string> messages = {std::string(1857, 'a'), std::string(1857, '\x01'),
                                               std::string(size_t{64} << 20, 'A'),
                                               std::string(size_t{64} << 20, '\xFF')};
    for (const Row &row : rows)
        for (const std::string &message : messages)
            EXPECT_EQ(StatusOf(row.setup, message), row.status) << row.what << ", " << message.size() << " bytes";
}

TEST_F(EncodeCall, ASuccessfulCallFillsTheSixFields) {
    // The record starts out as 0xA5 bytes, so each value checked below must have been written by
    // the call, the 0 in attribute2 included.
    Records r;
    General(1.5, 0)(r); // 450 pixels: not a whole number of bytes
    PMPImageBuffer image = Sentinel();
    ASSERT_EQ(Encode(r, kMessage, &image), PMP_SUCCESS);
    EXPECT_EQ(image.width, 450);
    EXPECT_GT(image.height, 0);
    // 450 pixels need 56 bytes and 2 bits, so a row takes 57 bytes, and size covers exactly height
    // rows with nothing between or after them.
    EXPECT_EQ(image.size, 57u * static_cast<uint32_t>(image.height));
    EXPECT_EQ(image.attribute1, 1);
    EXPECT_EQ(image.attribute2, 0);
    ASSERT_NE(image.data, nullptr);
    // The last six bits of every row are past the last pixel.
    for (int y = 0; y < image.height; ++y)
        ASSERT_EQ(image.data[57 * y + 56] & 0x3F, 0x3F) << y;
    // Freed through the encoder that made it, before TearDown destroys that encoder.
    EXPECT_EQ(T().PMPFreeImage(object, &image), PMP_SUCCESS);
}

// Repeating a call on one encoder must not carry anything over from the first, and must not reuse
// its array.
TEST_F(EncodeCall, TwoCallsGiveTheSameBytesInTwoArrays) {
    Records r;
    General(0, 0, "4")(r);
    PMPImageBuffer first{}, second{};
    ASSERT_EQ(Encode(r, kMessage, &first), PMP_SUCCESS);
    ASSERT_EQ(Encode(r, kMessage, &second), PMP_SUCCESS);
    // Both images are alive at this point, so different addresses mean separate arrays; had the
    // first been freed, the second could rightly have got the same address.
    EXPECT_NE(first.data, second.data);
    EXPECT_EQ(first.size, second.size);
    EXPECT_EQ(first.width, second.width);
    EXPECT_EQ(first.height, second.height);
    EXPECT_EQ(std::memcmp(first.data, second.data, first.size), 0);
    // Each image is freed on its own; releasing the first must not release the second with it.
    EXPECT_EQ(T().PMPFreeImage(object, &first), PMP_SUCCESS);
    EXPECT_EQ(T().PMPFreeImage(object, &second), PMP_SUCCESS);
}

// The host scribbles over its records, byte strings and message and frees
// them as soon as the call returns; the image does not change.
TEST_F(EncodeCall, TheHostMayReleaseItsRecordsAndMessageAtOnce) {
    // Made with separate inputs that stay untouched, so it shows what the image should be whatever
    // happens to the ones below.
    const Encoded reference = EncodeWith(General(0, 0, "3"), kMessage);
    ASSERT_EQ(reference.status, PMP_SUCCESS);

    // The inputs live on the heap so that each can really be released before the image is looked
    // at, which locals could not be until the test ends.
    auto level = std::make_unique<std::string>("3");
    auto message = std::make_unique<std::string>(kMessage);
    auto records = std::make_unique<Records>();
    records->Double("Resolution", 300.0).Double("Width", 0.0).Double("Height", 0.0);
    // This record is built by hand so that its pointer leads to the level string above. The test
    // can then overwrite and free the very bytes the call was given.
    PMPGenParam ecc;
    std::memset(&ecc, 0, sizeof ecc);
    std::strcpy(ecc.name, "errorCorrectionLevel");
    ecc.type = PMP_TYPE_BYTES;
    ecc.value.bytesValue = reinterpret_cast<const unsigned char *>(level->data());
    ecc.length = 1;
    records->Raw(ecc);
    // A copy of the records in an array of its own, which is what the call receives. It can be
    // overwritten freely, without going through the Records object.
    auto run = std::make_unique<std::vector<PMPGenParam>>(records->All());

    const PMPMessageBuffer msg{reinterpret_cast<const unsigned char *>(message->data()),
                               static_cast<uint32_t>(message->size())};
    PMPImageBuffer image{};
    ASSERT_EQ(T().PMPEncode(object, run->data(), static_cast<uint32_t>(run->size()), &msg, &image), PMP_SUCCESS);

    // Overwriting comes before freeing, because freed memory often keeps its old contents and a
    // late read might go unnoticed. The level becomes '8', itself a valid level, so a late read
    // would give another image and not just an error.
    std::memset(run->data(), 0x5A, run->size() * sizeof(PMPGenParam));
    std::fill(level->begin(), level->end(), '8');
    std::fill(message->begin(), message->end(), '\xEE');
    run.reset();
    records.reset();
    level.reset();
    message.reset();

    // The sizes have to agree first, since memcmp reads that many bytes from both arrays.
    ASSERT_EQ(image.size, reference.pixels.size());
    EXPECT_EQ(std::memcmp(image.data, reference.pixels.data(), image.size), 0);
    // Freeing must work as well once all the inputs are gone.
    EXPECT_EQ(T().PMPFreeImage(object, &image), PMP_SUCCESS);
}

// Each call below has one null pointer and is otherwise good, so the status can only come from
// that pointer. The last part marks the exception, an empty message.
TEST_F(EncodeCall, NullPointersAreRefusedWithoutTouchingAnything) {
    Records r;
    General(0, 0)(r);
    const PMPMessageBuffer message{reinterpret_cast<const unsigned char *>(kMessage.data()),
                                   static_cast<uint32_t>(kMessage.size())};
    // A length of 5 promises bytes that a null pointer cannot supply; with a length of 0 the same
    // pointer is accepted further down.
    const PMPMessageBuffer nullData{nullptr, 5};
    PMPImageBuffer image = Sentinel();
    const PMPImageBuffer before = image;

    // In turn: no message record, no image record, a message without bytes, no parameters, no
    // encoder.
    EXPECT_EQ(T().PMPEncode(object, r.Data(), r.Count(), nullptr, &image), PMP_INVALID_ARGUMENT);
    EXPECT_EQ(T().PMPEncode(object, r.Data(), r.Count(), &message, nullptr), PMP_INVALID_ARGUMENT);
    EXPECT_EQ(T().PMPEncode(object, r.Data(), r.Count(), &nullData, &image), PMP_INVALID_ARGUMENT);
    EXPECT_EQ(T().PMPEncode(object, nullptr, r.Count(), &message, &image), PMP_INVALID_ARGUMENT);
    EXPECT_EQ(T().PMPEncode(nullptr, r.Data(), r.Count(), &message, &image), PMP_INVALID_ARGUMENT);
    // NOLINTNEXTLINE(bugprone-suspicious-memory-comparison): every byte as the test set it
    EXPECT_EQ(std::memcmp(&image, &before, sizeof image), 0);
    EXPECT_EQ(T().PMPFreeImage(object, nullptr), PMP_INVALID_ARGUMENT);

    // No bytes need no pointer.
    const PMPMessageBuffer empty{nullptr, 0};
    // An empty message is a valid one and still gives an image, which has to be freed like any
    // other.
    ASSERT_EQ(T().PMPEncode(object, r.Data(), r.Count(), &empty, &image), PMP_SUCCESS);
    EXPECT_EQ(T().PMPFreeImage(object, &image), PMP_SUCCESS);
}

// Two encoders exist side by side; the one that made the image is destroyed and the other one
// frees it. The image must therefore not live in memory that goes away with its encoder.
TEST(EncodeCallObjects, AnImageOutlivesItsEncoder) {
    PMPObject *a = nullptr, *b = nullptr;
    PMPHost *ha = nullptr, *hb = nullptr;
    // Each encoder comes with a host pointer of its own, and the two have to be destroyed as the
    // same pair: a with ha, b with hb.
    ASSERT_EQ(T().PMPCreateObject(nullptr, PMP_OBJECT_TYPE_ENCODER, &a, &ha), PMP_SUCCESS);
    ASSERT_EQ(T().PMPCreateObject(nullptr, PMP_OBJECT_TYPE_ENCODER, &b, &hb), PMP_SUCCESS);
    EXPECT_NE(a, b);
    Records r;
    General(0, 0)(r);
    const PMPMessageBuffer message{reinterpret_cast<const unsigned char *>(kMessage.data()),
                                   static_cast<uint32_t>(kMessage.size())};
    PMPImageBuffer image{};
    ASSERT_EQ(T().PMPEncode(a, r.Data(), r.Count(), &message, &image), PMP_SUCCESS);
    // From here on the image has no living maker; the comparison below reads it after that encoder
    // is gone.
    EXPECT_EQ(T().PMPDestroyObject(a, ha), PMP_SUCCESS);

    const Encoded reference = EncodeWith(General(0, 0));
    ASSERT_EQ(image.size, reference.pixels.size());
    EXPECT_EQ(std::memcmp(image.data, reference.pixels.data(), image.size), 0);
    // Destroying one encoder must leave the other in working order.
    EXPECT_EQ(T().PMPQueryObjectStatus(b), PMP_SUCCESS);
    // Any living encoder will do for freeing, so an image is not tied to the object that produced
    // it.
    EXPECT_EQ(T().PMPFreeImage(b, &image), PMP_SUCCESS);
    EXPECT_EQ(T().PMPDestroyObject(b, hb), PMP_SUCCESS);
}

// The same settings spelled in the three schemes draw the same image.
TEST(EncodeSchemes, EquivalentSettingsDrawTheSameImage) {
    // Sizes are kept in inches, and 0 leaves a size open. The four rows cover each combination of
    // open and given.
    struct Row {
        const char *what;
        double widthInches;
        double heightInches;
    };
    const Row rows[] = {
        {"both sizes open", 0, 0},
        {"both sizes given", 2.0, 1.0},
        {"width only", 2.5, 0},
        {"height only", 0, 1.5},
    };
    // All three extras are set at once, so they must be read in the same way whichever scheme they
    // arrive with.
    const auto extras = [](Records &r) { r.UInt("XShave", 1).UInt("YShave", 1).UInt("ReaderInitialization", 1); };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        // The cast cuts off fractions, which is harmless for these rows as they all give whole
        // pixels: 2.5 inches is 750 and 1.5 inches is 450. A new row should keep to such sizes, or
        // the cut may differ from the encoder's own rounding.
        const auto px = [](double inches) { return static_cast<int32_t>(inches * 300); };
        // No module sizes are given here; the defaults are 4 by 8 pixels, the sizes the other two
        // setups spell out.
        const Params general = General(row.widthInches, row.heightInches, "3");
        const Params paper = PaperMetaData(row.widthInches, row.heightInches, 4, 8, 3);
        const Params words = CodeWordCount(px(row.widthInches), px(row.heightInches), 4, 8, 3);
        ExpectSameImage(general, paper, "EGPSchemeGeneral and EGPSchemePaperMetaData");
        ExpectSameImage(general, words, "EGPSchemeGeneral and EGPSchemeCodeWordCount");
        ExpectSameImage(With(paper, extras), With(words, extras),
                        "EGPSchemePaperMetaData and EGPSchemeCodeWordCount with the extras");
        // Both comparisons with the extras use the EGPSchemeCodeWordCount image, so together they
        // also tie the other two schemes to each other.
        ExpectSameImage(With(general, extras), With(words, extras),
                        "EGPSchemeGeneral and EGPSchemeCodeWordCount with the extras");
    }
}

} // namespace
