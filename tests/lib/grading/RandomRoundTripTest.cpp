// Messages nobody chose, drawn by this project's plug-in (called as a host
// calls it) and by zint's command line: every clean symbol must grade as
// decoded with exactly its bytes.  Before them, the two messages that were
// reported read back wrong, through the tools as a user runs them; after
// them, the symbols the round trip once missed.  The messages come from a
// fixed seed; PDF417_ROUNDTRIP_SEED picks another and
// PDF417_ROUNDTRIP_MESSAGES sets how many each encoder draws (100 by default,
// a second or two).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "GradingSupport.h"
#include "SymbolGrader.h"
#include "support/PluginHost.h"

namespace {

bool HaveZint() {
    const std::string zint = PDF417_ZINT_PATH;
    return !zint.empty() && zint.find("NOTFOUND") == std::string::npos;
}

void WriteFile(const std::string &path, const std::string &bytes) {
    std::FILE *f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr) << path;
    ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), f), bytes.size());
    ASSERT_EQ(std::fclose(f), 0);
}

std::string HexOf(const std::string &bytes) {
    std::string hex;
    char b[4];
    for (const char c : bytes) {
        std::snprintf(b, sizeof b, "%02x", static_cast<unsigned char>(c));
        hex += b;
    }
    return hex;
}

// A byte segment ended by the text latch, after text padded with a shift.
TEST(ReportedMessages, PdfEncodeSymbolReadsBack) {
    const std::string message = "997503428164\xc4"
                                "096771lbchfg";
    const std::string input = gradetest::TempPath("reported.bin"), image = gradetest::TempPath("reported.png");
    WriteFile(input, message);
    const gradetest::ToolRun drawn = gradetest::RunTool(PDF417_ENCODE_PATH,
                                                        "-i '" + input + "' -o '" + image + "' --grade", 120);
    EXPECT_EQ(drawn.status, 0) << drawn.out;
    EXPECT_NE(drawn.out.find("096771lbchfg"), std::string::npos) << drawn.out;
    const gradetest::ToolRun graded = gradetest::RunTool(PDF417_GRADE_PATH, "--json '" + image + "'", 120);
    EXPECT_EQ(graded.status, 0) << graded.out;
    EXPECT_NE(graded.out.find("\"message_hex\": \"" + HexOf(message) + "\""), std::string::npos) << graded.out;
    std::remove(input.c_str());
    std::remove(image.c_str());
}

// Text, numeric compaction, text again.
TEST(ReportedMessages, ZintSymbolReadsBack) {
    if (!HaveZint())
        GTEST_SKIP() << "zint is not installed (scripts/setup installs it)";
    const std::string message = "Hello 123456789012345 abc";
    const std::string input = gradetest::TempPath("reported.txt"), image = gradetest::TempPath("reported-zint.png");
    WriteFile(input, message);
    const std::string command = std::string("'") + PDF417_ZINT_PATH + "' -b 55 --binary --input='" + input + "' -o '" +
                                image + "' --scale=2 --quietzones >/dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    const gradetest::ToolRun graded = gradetest::RunTool(PDF417_GRADE_PATH, "--json '" + image + "'", 120);
    EXPECT_EQ(graded.status, 0) << graded.out;
    EXPECT_NE(graded.out.find("\"message_hex\": \"" + HexOf(message) + "\""), std::string::npos) << graded.out;
    std::remove(input.c_str());
    std::remove(image.c_str());
}

uint32_t Setting(const char *name, uint32_t fallback) {
    const char *value = std::getenv(name);
    return value != nullptr && *value != '\0' ? static_cast<uint32_t>(std::strtoul(value, nullptr, 0)) : fallback;
}

uint32_t Seed() { return Setting("PDF417_ROUNDTRIP_SEED", 20240531); }
uint32_t MessageCount() { return Setting("PDF417_ROUNDTRIP_MESSAGES", 100); }

// Raw draws of the engine, which gives the same numbers on every platform
// (the standard distributions need not).
class Draw {
public:
    explicit Draw(uint32_t seed) : engine(seed) {}
    uint32_t Below(uint32_t n) { return static_cast<uint32_t>(engine() % n); }
    uint32_t Between(uint32_t low, uint32_t high) { return low + Below(high - low + 1); }

private:
    std::mt19937 engine;
};

// Runs of one kind each, so that every text sub-mode, its latches and shifts,
// byte segments of every length and digit runs long enough for numeric
// compaction all occur.
std::string RandomMessage(Draw &d, size_t length) {
    static const std::string kPunctuation = ";<>@[\\]_`~!,:-.$/\"|*()?{}'&#+%=^";
    std::string m;
    while (m.size() < length) {
        const uint32_t kind = d.Below(10);
        const uint32_t n = kind == 1 ? d.Between(13, 60) : d.Between(1, 9);
        for (uint32_t i = 0; i < n; ++i) {
            switch (kind) {
            case 0:
            case 1:
                m += static_cast<char>('0' + d.Below(10));
                break;
            case 2:
                m += static_cast<char>('A' + d.Below(26));
                break;
            case 3:
                m += static_cast<char>('a' + d.Below(26));
                break;
            case 4:
                m += d.Below(5) == 0 ? ' ' : static_cast<char>((d.Below(2) ? 'a' : 'A') + d.Below(26));
                break;
            case 5:
                m += kPunctuation[d.Below(static_cast<uint32_t>(kPunctuation.size()))];
                break;
            case 6: // controls, text's tab and line ends among them
                m += static_cast<char>(d.Below(3) == 0 ? "\t\r\n"[d.Below(3)] : d.Below(4) == 0 ? 127 : d.Below(32));
                break;
            case 7:
                m += static_cast<char>(128 + d.Below(128));
                break;
            case 8:
                m += static_cast<char>(d.Below(256));
                break;
            default:
                m += ' ';
                break;
            }
        }
    }
    m.resize(length);
    return m;
}

std::string Shown(const std::string &bytes) {
    std::string s;
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        char hex[8];
        std::snprintf(hex, sizeof hex, "\\x%02X", b);
        s += b >= 32 && b < 127 && b != '\\' ? std::string(1, c) : std::string(hex);
    }
    return s;
}

// What went wrong with one symbol, for the list a failing run prints.
struct Tally {
    int symbols = 0;
    std::vector<std::string> failures;

    void Check(const std::string &what, const std::string &message, const grading::ReflectanceImage &image) {
        ++symbols;
        const grading::GradeReport r = grading::GradeSymbol(image);
        const std::string read(r.message.begin(), r.message.end());
        if (r.decoded && read == message)
            return;
        std::string failure = what + ", message \"" + Shown(message) + "\": ";
        failure += r.decoded ? "read as \"" + Shown(read) + "\"" : "not decoded (" + r.problem + ")";
        failures.push_back(failure);
    }

    void Report(const char *encoder) const {
        std::printf("%s: %d random symbols (seed %u), %zu not read back exactly\n", encoder, symbols, Seed(),
                    failures.size());
        for (size_t i = 0; i < failures.size() && i < 20; ++i)
            ADD_FAILURE() << failures[i];
        EXPECT_TRUE(failures.empty()) << failures.size() << " of " << symbols << " symbols failed";
    }
};

// The code word count scheme: sizes in pixels, 0 columns for the plug-in's choice.
testhost::Encoded EncodeWithPlugin(const std::string &message, uint16_t columns, uint16_t modulePx, uint16_t rowPx,
                                   uint16_t level) {
    testhost::Records r;
    r.Short("nCodeWordCol", columns).Short("nCodeWordRow", 0).Int("Width", 0).Int("Height", 0);
    r.Short("XSymWidth", modulePx).Short("XSymHeight", rowPx).Short("ECC", level);
    return testhost::Encode(r, message);
}

TEST(RandomRoundTrip, PluginSymbolsReadBackAsTheirMessages) {
    Draw d(Seed());
    Tally tally;
    for (uint32_t i = 0; i < MessageCount(); ++i) {
        const std::string message = RandomMessage(d, d.Between(1, 150));
        const auto level = static_cast<uint16_t>(i % 9);
        const auto modulePx = static_cast<uint16_t>(d.Between(2, 5));
        const auto rowPx = static_cast<uint16_t>(modulePx * d.Between(2, 4));
        const auto columns = static_cast<uint16_t>(d.Below(2) == 0 ? 0 : d.Between(1, 20));
        testhost::Encoded e = EncodeWithPlugin(message, columns, modulePx, rowPx, level);
        if (e.status != PMP_SUCCESS && columns != 0) // too few columns for the rows a symbol may have
            e = EncodeWithPlugin(message, 0, modulePx, rowPx, level);
        const std::string what = "plug-in, level " + std::to_string(level) + ", modules " + std::to_string(modulePx) +
                                 " by " + std::to_string(rowPx) + " px, columns " + std::to_string(columns);
        ASSERT_EQ(e.status, PMP_SUCCESS) << what << ", message \"" << Shown(message) << "\"";
        tally.Check(what, message, grading::FromRaster(RasterView{e.pixels.data(), e.width, e.height}));
    }
    tally.Report("plug-in");
}

// zint's PDF417 from the bytes of a file, with quiet zones, cut off after a
// minute so that a hang fails.
std::string ZintCommand(const std::string &options, const std::string &input, const std::string &output) {
    std::string command = "timeout 60 '";
    command += PDF417_ZINT_PATH;
    command += "' -b 55 --binary --quietzones ";
    command += options;
    command += " --input='" + input + "' -o '" + output + "' >/dev/null 2>&1";
    return command;
}

TEST(RandomRoundTrip, ZintSymbolsReadBackAsTheirMessages) {
    if (!HaveZint())
        GTEST_SKIP() << "zint is not installed (scripts/setup installs it)";
    Draw d(Seed() ^ 0x5A5A5A5Au);
    Tally tally;
    const std::string input = gradetest::TempPath("zint-message"), output = gradetest::TempPath("zint.png");
    const char *scales[] = {"1", "1.5", "2"}; // modules of 2, 3 and 4 pixels
    for (uint32_t i = 0; i < MessageCount(); ++i) {
        const std::string message = RandomMessage(d, d.Between(1, 150));
        WriteFile(input, message);
        const uint32_t level = i % 9;
        const uint32_t columns = d.Below(2) == 0 ? 0 : d.Between(1, 20);
        const std::string options = "--secure=" + std::to_string(level) + " --scale=" + scales[d.Below(3)] +
                                    (columns ? " --cols=" + std::to_string(columns) : std::string());
        const std::string command = ZintCommand(options, input, output);
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
        tally.Check("zint " + options, message, grading::FromGrey(ReadImageFile(output)));
    }
    std::remove(input.c_str());
    std::remove(output.c_str());
    tally.Report("zint");
}

// Symbols the random round trip once missed.  Look-alikes of the start or
// stop pattern in the data pulled the fit of an edge: a skew past the limit
// was reported, or the frame leant a little, so that its rows, its row
// indicators or the image border were misread; or a start and a stop
// look-alike in one row were taken for a second symbol.
struct Missed {
    const char *what;
    const char *zintOptions; // nullptr for the plug-in's rows below
    std::string message;
};

const Missed kMissed[] = {
    {"stop_look_alike_in_a_short_wide_symbol", "--secure=1 --scale=1.5 --cols=13",
     "#%#-~*CTVIXZRB\x02\x0A\x1D\x09\x7F"
     "274935       3153615928460549555541524168086420"},
    {"two_spaces_in_seventeen_columns", "--secure=5 --scale=1.5 --cols=17", "  "},
    {"two_rows_of_nineteen_columns", "--secure=0 --scale=1 --cols=19", "jieaj92789957398509334"},
    {"letters_in_seven_columns", "--secure=1 --scale=1.5 --cols=7", "sgtjqbaab  "},
    {"codewords_misread_by_a_leaning_frame", "--secure=7 --scale=1.5 --cols=15",
     "\x03\x18\x1E\x7F"
     "ejXHYNFJ&-;},>~+223958527546619727246,**\"$=|\\"},
    {"frame_past_the_image_border", "--secure=8 --scale=1.5 --cols=19", "89zlkqKZGKV165001758123526jp"},
    {"row_indicators_misread", "--secure=6 --scale=1 --cols=20",
     "&\xDBU*\xBF\xB4k\xDE"
     "8651127716928669441259361766410829381402596156696281qfx:{'&=)?  \x7F\x8D;\x82\x1F\xDA]L\xB9SCGAJUKNC ca"},
    {"row_indicators_unread", "--secure=0 --scale=2 --cols=9",
     "50     \x09\x7F\x7F\x0D\x16\x1D\x0A\x09hkdI gh v  kAtEhgSPwqhqhtgqd287305456042042157387307035"},
    {"start_and_stop_look_alikes_in_one_row", nullptr, "VUFFXYYFBXNQGJ84905542"},
};

class MissedSymbol : public ::testing::TestWithParam<Missed> {};

TEST_P(MissedSymbol, ReadsBackAsItsMessage) {
    const Missed &m = GetParam();
    Tally tally;
    if (m.zintOptions == nullptr) {
        // Level 8, modules of 5 by 20 pixels, two columns asked for.
        const testhost::Encoded e = EncodeWithPlugin(m.message, 2, 5, 20, 8);
        ASSERT_EQ(e.status, PMP_SUCCESS);
        tally.Check("plug-in", m.message, grading::FromRaster(RasterView{e.pixels.data(), e.width, e.height}));
    } else {
        if (!HaveZint())
            GTEST_SKIP() << "zint is not installed (scripts/setup installs it)";
        const std::string input = gradetest::TempPath("missed-message"), output = gradetest::TempPath("missed.png");
        WriteFile(input, m.message);
        const std::string command = ZintCommand(m.zintOptions, input, output);
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
        tally.Check(std::string("zint ") + m.zintOptions, m.message, grading::FromGrey(ReadImageFile(output)));
        std::remove(input.c_str());
        std::remove(output.c_str());
    }
    for (const std::string &failure : tally.failures)
        ADD_FAILURE() << failure;
}

INSTANTIATE_TEST_SUITE_P(RoundTrip, MissedSymbol, ::testing::ValuesIn(kMissed),
                         [](const ::testing::TestParamInfo<Missed> &i) { return std::string(i.param.what); });

} // namespace
