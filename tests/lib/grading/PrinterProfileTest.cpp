// Printer profiles: what is saved reads back the same, and a profile that is
// not one, is of a later version or says what no printer does is refused
// with the field at fault named; the JSON reader under it is strict.
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <string>

#include "Json.h"
#include "PrinterProfile.h"

namespace {

// Only the file name, the gain along and the blur vary. Both module gains are the dot gains over
// three: 0.3 dots gives an alongX of 0.1, and 0.15 across gives 0.05.
grading::PrinterScan Scan(const std::string &file, double along, double blur) {
    grading::PrinterScan s;
    s.file = file;
    s.scanResolution = 600;
    s.alongX = along / 3;
    s.acrossX = 0.05;
    s.gainAlongDots = along;
    s.gainAcrossDots = 0.15;
    s.blurDots = blur;
    s.ink = 0.07;
    s.paper = 0.83;
    return s;
}

TEST(PrinterProfile, KeepsTheMeanAndTheSpreadOfItsScansAndReadsBackAsWritten) {
    // The means are checked by hand: gains 0.3, 0.5 and 0.4 average 0.4, and blurs 0.5, 0.7 and
    // 0.9 average 0.7. The second name holds quotes, a two-byte and a four-byte UTF-8 character,
    // so that both quoting and encoding must survive the round trip.
    const grading::PrinterProfile p = grading::ProfileOf(
        300, {Scan("a.png", 0.3, 0.5), Scan("b \"odd\" caf\xc3\xa9 \xf0\x9f\x98\x80.png", 0.5, 0.7),
              Scan("c.png", 0.4, 0.9)});
    EXPECT_NEAR(p.gainAlongDots, 0.4, 1e-12);
    EXPECT_NEAR(p.blurDots, 0.7, 1e-12);
    EXPECT_DOUBLE_EQ(p.gainAlong.min, 0.3);
    EXPECT_DOUBLE_EQ(p.gainAlong.max, 0.5);
    const std::string json = grading::PrinterProfileJson(p);
    const grading::PrinterProfile back = grading::ReadPrinterProfile(json);
    // Comparing the text saved again covers all that is written, without naming each field.
    EXPECT_EQ(grading::PrinterProfileJson(back), json);
    ASSERT_EQ(back.scans.size(), 3u);
    EXPECT_EQ(back.scans[1].file, "b \"odd\" caf\xc3\xa9 \xf0\x9f\x98\x80.png");
    // A name that is not UTF-8 is kept byte by byte, as Latin-1.
    const grading::PrinterProfile latin = grading::ReadPrinterProfile(
        grading::PrinterProfileJson(grading::ProfileOf(300, {Scan("caf\xe9.png", 0.3, 0.5)})));
    // The single byte E9 comes back as the UTF-8 pair C3 A9, so such a name is readable after
    // saving but not equal to the one given.
    EXPECT_EQ(latin.scans[0].file, "caf\xc3\xa9.png");
    EXPECT_EQ(back.version, 1);
    EXPECT_DOUBLE_EQ(back.printerResolution, 300);
}

// A profile written by hand needs only the printer's own figures.
TEST(PrinterProfile, NeedsNoScansOrSpread) {
    const grading::PrinterProfile p = grading::ReadPrinterProfile(
        R"({"version": 1, "printer_resolution": 203, "gain_along_dots": 0.5, "gain_across_dots": -0.25,
            "blur_dots": 0.6, "ink": 0.05, "paper": 0.9})");
    EXPECT_DOUBLE_EQ(p.gainAcrossDots, -0.25);
    // With no spread in the text, the figure itself stands as its own bound.
    EXPECT_DOUBLE_EQ(p.blur.min, 0.6);
    EXPECT_TRUE(p.scans.empty());
}

// One edit to a good profile and the field its refusal must name. An empty from means that to is
// the whole text.
struct Refusal {
    const char *what;
    std::string from, to; // in the saved profile's text
    std::string field;
};

class RefusedProfile : public ::testing::TestWithParam<Refusal> {};

TEST_P(RefusedProfile, NamesTheFieldAtFault) {
    const Refusal &r = GetParam();
    std::string json = grading::PrinterProfileJson(grading::ProfileOf(300, {Scan("a.png", 0.3, 0.5)}));
    if (!r.from.empty()) {
        // The first match is the one replaced, so a figure found both at the top and in a scan
        // needs enough text around it to pick the right one: the ink case for a scan adds the
        // paper key that follows.
        const size_t at = json.find(r.from);
        // Without this stop, a change in how profiles are written would leave an edit undone and
        // blame the reader for accepting it.
        ASSERT_NE(at, std::string::npos) << r.from;
        json.replace(at, r.from.size(), r.to);
    } else {
        json = r.to;
    }
    try {
        grading::ReadPrinterProfile(json);
        // FAIL records the failure and returns, so it does not end up in the catch below. An error
        // of another type, such as a bare JsonError, escapes the catch and fails the test too.
        FAIL() << r.what << ": accepted";
    } catch (const grading::ProfileError &e) {
        EXPECT_EQ(e.field, r.field) << r.what << ": " << e.what();
        // A reverse search from position 0 can match only at the start, so this asks that the
        // message begin with the field and a colon.
        EXPECT_EQ(std::string(e.what()).rfind(r.field + ": ", 0), 0u) << e.what();
    }
}

// The texts to find must match the saved form exactly, down to four decimals such as 0.3000.
// Several cases sit at a limit: ink of 0.83 equals the paper and is refused, and a 450 scan of a
// 300 printer has 1.5 pixels a dot where the good one has 2. Broken JSON and repeated names fail
// before fields are looked at, so they name the profile as a whole. The last case moves the old
// list under another name to keep the JSON well formed.
const Refusal kRefusals[] = {
    {"not JSON", "", "{\"version\": 1,", "profile"},
    {"not an object", "", "[1, 2]", "profile"},
    {"from a later version", "\"version\": 1", "\"version\": 2", "version"},
    {"version zero", "\"version\": 1", "\"version\": 0", "version"},
    {"a version that is no whole number", "\"version\": 1", "\"version\": 1.5", "version"},
    {"no version", "\"version\": 1,", "", "version"},
    {"a negative resolution", "\"printer_resolution\": 300", "\"printer_resolution\": -300", "printer_resolution"},
    {"a resolution as text", "\"printer_resolution\": 300", "\"printer_resolution\": \"300\"", "printer_resolution"},
    {"blur below 0", "\"blur_dots\": 0.5000,", "\"blur_dots\": -0.1,", "blur_dots"},
    {"ink as light as the paper", "\"ink\": 0.0700,", "\"ink\": 0.83,", "ink"},
    {"paper above 1", "\"paper\": 0.8300,", "\"paper\": 1.2,", "paper"},
    {"a gain past 100 dots", "\"gain_along_dots\": 0.3000,", "\"gain_along_dots\": 150,", "gain_along_dots"},
    {"no gain across", "\"gain_across_dots\": 0.1500,", "", "gain_across_dots"},
    {"a field it does not know", "\"version\": 1,", "\"version\": 1, \"colour\": \"red\",", "colour"},
    {"a field named by no characters", "\"version\": 1,", "\"version\": 1, \"\": 0.05,", "\"\""},
    {"a name given twice", "\"version\": 1,", "\"version\": 1, \"version\": 1,", "profile"},
    {"a scan's gain past a whole module", "\"along_x\": 0.1000", "\"along_x\": 1.5", "scans[0].along_x"},
    {"a scan too coarse for the dots", "\"scan_resolution\": 600", "\"scan_resolution\": 450",
     "scans[0].scan_resolution"},
    {"a scan with no file", "{\"file\": \"a.png\", ", "{", "scans[0].file"},
    {"a scan's ink below paper", "\"ink\": 0.0700, \"paper\"", "\"ink\": 0.9, \"paper\"", "scans[0].ink"},
    {"a spread upside down", "\"blur_dots\": {\"min\": 0.5000, \"max\": 0.5000}",
     "\"blur_dots\": {\"min\": 0.6, \"max\": 0.4}", "spread.blur_dots"},
    {"scans that are not a list", "\"scans\": [", "\"scans\": 5, \"more\": [", "scans"},
};

INSTANTIATE_TEST_SUITE_P(Profiles, RefusedProfile, ::testing::ValuesIn(kRefusals));

TEST(PrinterProfile, TakesTheFlagsOverItsOwnAndOnlyAtItsResolution) {
    const grading::PrinterProfile p = grading::ProfileOf(300, {Scan("a.png", 0.6, 0.5)});
    grading::PrintRequest request;
    request.rest.blur = 1.25;
    // The second flag says that blur was given, so 1.25 stays although the profile has 0.5; the
    // gains and the ink, not flagged, come from the profile.
    grading::UsePrinterProfile(p, {false, true, false, false}, 300.0, request);
    EXPECT_DOUBLE_EQ(request.gainX.Dots(3), 0.6);
    EXPECT_DOUBLE_EQ(request.gainY.Dots(3), 0.15);
    EXPECT_DOUBLE_EQ(request.rest.blur, 1.25); // given, so kept
    EXPECT_DOUBLE_EQ(request.rest.ink, 0.07);
    grading::UsePrinterProfile(p, {}, std::nullopt, request); // resolution unknown: one pixel a dot
    // The profile is for 300, so a symbol drawn at 600 is refused rather than given gains measured
    // in dots of another size.
    EXPECT_THROW(grading::UsePrinterProfile(p, {}, 600.0, request), grading::ProfileError);
}

struct JsonCase {
    const char *text;
    bool ok;
};

class JsonReading : public ::testing::TestWithParam<JsonCase> {};

// A refusal must be a JsonError; any other exception fails the case.
TEST_P(JsonReading, TakesOnlyWhatTheGrammarAllows) {
    const JsonCase &c = GetParam();
    if (c.ok)
        EXPECT_NO_THROW(grading::ParseJson(c.text)) << c.text;
    else
        EXPECT_THROW(grading::ParseJson(c.text), grading::JsonError) << c.text;
}

// A doubled backslash puts a JSON escape in the text, while a single one puts in the raw byte.
// Some cases are refused for more than their grammar: 1e999 is a well-formed number too large for
// a double, and the last is nothing but deep nesting.
const JsonCase kJson[] = {
    {"{}", true},
    {" [1, -0.5e3, \"a\\u00e9\\ud83d\\ude00\", true, false, null] ", true},
    {"{\"a\": {\"b\": [{}]}}", true},
    {"", false},
    {"{} {}", false},
    {"{\"a\": 1,}", false},
    {"[1,]", false},
    {"01", false},
    {"1.", false},
    {".5", false},
    {"+1", false},
    {"1e999", false},
    {"NaN", false},
    {"\"a\tb\"", false},
    {"\"\\x41\"", false},
    {"\"\\ud83d\"", false},
    {"\"caf\xc3\xa9 \xf0\x9f\x98\x80\"", true},
    {"\"\xff\"", false},         // no UTF-8 byte
    {"\"\xc0\xaf\"", false},     // overlong
    {"\"\xed\xa0\x80\"", false}, // a surrogate
    {"\"\xe2\x82\"", false},     // cut short
    {"'a'", false},
    {"{a: 1}", false},
    {"tru", false},
    {"[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]", false},
};

INSTANTIATE_TEST_SUITE_P(Texts, JsonReading, ::testing::ValuesIn(kJson));

TEST(Json, RefusesTextPastItsBoundAndSaysWhere) {
    EXPECT_THROW(grading::ParseJson(std::string(grading::kJsonMaxBytes + 1, ' ')), grading::JsonError);
    try {
        grading::ParseJson("{\n  \"a\": 1,\n  \"a\": 2\n}");
        FAIL();
    } catch (const grading::JsonError &e) {
        // Lines and columns count from 1 and point at the start of the second name: two spaces
        // come before it on the third line, hence column 3.
        EXPECT_NE(std::string(e.what()).find("a name given twice at line 3, column 3"), std::string::npos) << e.what();
    }
    // The two escapes of a surrogate pair join into one character, U+1F600, written as four UTF-8
    // bytes rather than three for each half.
    EXPECT_EQ(grading::ParseJson("\"\\u00e9\\ud83d\\ude00\"").text, "\xc3\xa9\xf0\x9f\x98\x80");
    // JsonQuote adds the outer quotes, writes a line end as a numbered escape and takes the stray
    // byte E9 as Latin-1.
    EXPECT_EQ(grading::JsonQuote("a\"b\\c\n\xe9"), "\"a\\\"b\\\\c\\u000a\\u00e9\"");
}

// A file that cannot be opened gives an empty string, which ParseJson refuses, so a missing
// document still fails the test.
std::string ReadDoc(const std::string &name) {
    std::ifstream f(std::string(PDF417_DOCS_DIR) + "/" + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
}

// Takes the names of one level only; callers step down to nested objects themselves. A set makes
// the order of the fields irrelevant.
std::set<std::string> Names(const grading::JsonValue &object) {
    std::set<std::string> names;
    for (const auto &[name, value] : object.members)
        names.insert(name);
    return names;
}

// The documented schema names every field a saved profile has, and no other.
TEST(PrinterProfile, IsWhatItsSchemaSays) {
    const grading::JsonValue schema = grading::ParseJson(ReadDoc("printer-profile.schema.json"));
    const grading::JsonValue saved = grading::ParseJson(
        grading::PrinterProfileJson(grading::ProfileOf(300, {Scan("a.png", 0.3, 0.5), Scan("b.png", 0.4, 0.6)})));
    // Only names are compared, not types or ranges. A field added to the saved profile must be
    // added to the schema as well, at the same level, and at() throws if a level is missing.
    const grading::JsonValue &properties = schema.members.at("properties");
    EXPECT_EQ(Names(saved), Names(properties));
    EXPECT_EQ(Names(saved.members.at("spread")), Names(properties.members.at("spread").members.at("properties")));
    EXPECT_EQ(Names(saved.members.at("scans").items.at(0)),
              Names(properties.members.at("scans").members.at("items").members.at("properties")));
    // Ties the schema to the code, so that raising the version in one alone fails.
    EXPECT_EQ(properties.members.at("version").members.at("const").number, grading::kPrinterProfileVersion);
    // The page's example, saved from its scan, is a profile.
    const grading::PrinterProfile example = grading::ReadPrinterProfile(ReadDoc("grading/label-printer.json"));
    EXPECT_EQ(example.scans.size(), 1u);
}

} // namespace
