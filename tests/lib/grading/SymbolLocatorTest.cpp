// Where the symbol is: one label anywhere on a scanned page, graded as it
// grades alone; many labels refused with how many; noise and other marks
// no symbol at all.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <vector>

#include "PageSupport.h"
#include "SymbolGrader.h"
#include "SymbolLocator.h"

namespace {

using gradetest::Blank;
using gradetest::Paste;

constexpr int kPage = 2000; // a 300 dpi scan of a label-sized sheet: 6.7 inches a side

// Built from the two iterators, so a zero byte in the message would not cut the string short as a
// C string would.
std::string Bytes(const grading::GradeReport &r) { return std::string(r.message.begin(), r.message.end()); }

const std::string kMessage = "ACME parcel 0042/0100 to 221B Baker Street, London";

// The text is the same at any module size or level, so a test that reads a label back can compare
// it with kMessage.
GreyImage Label(int modulePx, int level = 3) { return gradetest::Encode(kMessage, modulePx, level).grey; }

// The same grade, parameter by parameter and codeword by codeword; the
// frame in the same place relative to each image's content.
void ExpectSameGrade(const grading::GradeReport &page, const grading::GradeReport &alone, double dx, double dy) {
    // ASSERT in a helper returns from the helper alone: after a failure here the calling test
    // still runs its remaining lines.
    ASSERT_TRUE(page.decoded) << page.problem;
    ASSERT_TRUE(alone.decoded) << alone.problem;
    EXPECT_EQ(Bytes(page), Bytes(alone));
    EXPECT_EQ(page.overall, alone.overall);
    EXPECT_EQ(page.rows, alone.rows);
    EXPECT_EQ(page.columns, alone.columns);
    EXPECT_EQ(page.erasures, alone.erasures);
    // The origins differ by where the cut-out began. For a label at x = 820 the cut starts at 780,
    // so the page's originX must be the cut-out's plus 780. The module size takes no shift, hence
    // its tighter bound.
    EXPECT_NEAR(page.frame.originX, alone.frame.originX + dx, 1e-6);
    EXPECT_NEAR(page.frame.originY, alone.frame.originY + dy, 1e-6);
    EXPECT_NEAR(page.frame.module, alone.frame.module, 1e-9);
    // The sizes are asserted before the loop, as are those of codewords and practice below,
    // because the loops index both vectors by the page's size and would run past the end of a
    // shorter one.
    ASSERT_EQ(page.profileParameters.size(), alone.profileParameters.size());
    for (size_t i = 0; i < page.profileParameters.size(); ++i) {
        EXPECT_NEAR(page.profileParameters[i].value, alone.profileParameters[i].value, 1e-9)
            << page.profileParameters[i].name;
        EXPECT_EQ(page.profileParameters[i].grade, alone.profileParameters[i].grade) << page.profileParameters[i].name;
    }
    ASSERT_EQ(page.codewords.size(), alone.codewords.size());
    for (size_t i = 0; i < page.codewords.size(); ++i) {
        EXPECT_EQ(page.codewords[i].value, alone.codewords[i].value) << i;
        EXPECT_EQ(page.codewords[i].grade, alone.codewords[i].grade) << i;
    }
    ASSERT_EQ(page.practice.size(), alone.practice.size());
    for (size_t i = 0; i < page.practice.size(); ++i)
        EXPECT_EQ(page.practice[i].measured, alone.practice[i].measured) << page.practice[i].name;
}

// The name in what becomes part of the test's name, so it must be unique within its table and hold
// only letters, digits and underscores. The same goes for Scan and Sheet below.
struct Spot {
    const char *what;
    int x, y;
};

class LabelOnAPage : public ::testing::TestWithParam<Spot> {};

// Cut out of the page with room for its quiet zones (or what the page's
// edge leaves of them), it is the label alone.
TEST_P(LabelOnAPage, GradesAsTheLabelAloneGrades) {
    const Spot s = GetParam();
    const GreyImage label = Label(3);
    GreyImage page = Blank(kPage, kPage);
    Paste(page, label, s.x, s.y);
    // The cut-out's top left corner on the page, clamped at the page's edge: a label at 820 gives
    // 780, one at 0 gives 0 and so has no border on that side.
    const int border = 40, x0 = std::max(0, s.x - border), y0 = std::max(0, s.y - border);
    // The far edges are clamped in the same way before x0 and y0 are taken off. In the middle of
    // the page the cut-out is the label's width plus 80; at x = 0 it is the width plus 40.
    GreyImage alone = Blank(std::min(kPage, s.x + label.width + border) - x0,
                            std::min(kPage, s.y + label.height + border) - y0);
    // Copied from the page and not pasted from the label, so both gradings see the very same
    // pixels, whatever Paste did with them.
    for (int y = 0; y < alone.height; ++y)
        std::copy(page.Row(y0 + y) + x0, page.Row(y0 + y) + x0 + alone.width, alone.Row(y));
    const grading::GradeReport onPage = grading::GradeSymbol(grading::FromGrey(page));
    ExpectSameGrade(onPage, grading::GradeSymbol(grading::FromGrey(alone)), x0, y0);
    // Two equal reports could still both be misread, so the text is also held against what was
    // encoded.
    EXPECT_EQ(Bytes(onPage), kMessage);
}

// The last two are measured back from the page's far edges: they leave 330 columns to the right of
// the one, and 321 columns by 237 rows from the corner of the other.
const Spot kSpots[] = {
    {"middle", 820, 910},
    {"top_left_corner", 0, 0},
    {"near_the_right_edge", kPage - 330, 300},
    {"bottom_right_corner", kPage - 321, kPage - 237},
};

INSTANTIATE_TEST_SUITE_P(Spots, LabelOnAPage, ::testing::ValuesIn(kSpots),
                         [](const ::testing::TestParamInfo<Spot> &i) { return std::string(i.param.what); });

// The fields up to degrees and invertedLabel shape the label before it is pasted; blur, noise and
// lightOnDark act on the whole page, in that order. Zero for degrees, blur or noise leaves that
// step out.
struct Scan {
    const char *what;
    bool zint;
    int quarters;
    double degrees;
    bool lightOnDark; // the whole page inverted
    bool invertedLabel;
    double blur, noise;
};

class ScannedPage : public ::testing::TestWithParam<Scan> {};

// A label however the sheet lay on the scanner, as scanners blur and add
// noise, from either encoder.
TEST_P(ScannedPage, FindsAndReadsTheLabel) {
    const Scan s = GetParam();
    if (s.zint && !gradetest::HaveZint())
        GTEST_SKIP() << "zint is not installed (scripts/setup installs it)";
    GreyImage label = s.zint ? gradetest::Zint(kMessage, 3) : Label(3);
    // Inverted before it is pasted, so the page around the label stays white.
    if (s.invertedLabel)
        label = gradetest::Invert(label);
    // Left out at zero, so that an unskewed label keeps the encoder's own pixels.
    if (s.degrees != 0)
        label = gradetest::Rotate(label, s.degrees);
    // The quarter turn comes after the skew, and the skew expected below is the same for every
    // number of quarters.
    label = gradetest::Turn(label, s.quarters);
    GreyImage page = Blank(kPage, kPage);
    Paste(page, label, 700, 1100);
    // Blur comes before noise: the other way round the blur would smooth the noise as well.
    if (s.blur > 0)
        page = gradetest::Blur(page, s.blur);
    if (s.noise > 0)
        page = gradetest::AddNoise(page, s.noise, 7);
    if (s.lightOnDark)
        page = gradetest::Invert(page);
    const grading::GradeReport r = grading::GradeSymbol(grading::FromGrey(page));
    ASSERT_TRUE(r.decoded) << r.problem;
    EXPECT_EQ(Bytes(r), kMessage);
    // Inverting both the page and the label would give dark on light again, so inverted is
    // expected when exactly one of the two is set.
    EXPECT_EQ(r.frame.inverted, s.lightOnDark != s.invertedLabel);
    // The frame gives the skew with the opposite sign to Rotate's angle: a label rotated by 10
    // must report about -10, one rotated by -10 about 10, whether or not it was also turned.
    EXPECT_NEAR(r.frame.skewDegrees, -s.degrees, 0.5);
    if (s.degrees == 0) {
        EXPECT_EQ(r.frame.quarterTurns, s.quarters);
    }
    EXPECT_GE(r.overall, 1.5) << "a label this clean grades C or better";
}

const Scan kScans[] = {
    {"upright", false, 0, 0, false, false, 0.6, 4},
    {"quarter_turn", false, 1, 0, false, false, 0.6, 4},
    {"half_turn", false, 2, 0, false, false, 0.6, 4},
    {"three_quarters", false, 3, 0, false, false, 0.6, 4},
    {"skewed_to_the_limit", false, 0, 10, false, false, 0.6, 4},
    {"skewed_back_to_the_limit_turned", false, 1, -10, false, false, 0.6, 4},
    {"light_on_dark_page", false, 0, 0, true, false, 0.6, 4},
    {"light_on_dark_page_turned_skewed", false, 3, 6, true, false, 0.6, 4},
    {"light_on_dark_label_on_white", false, 2, 0, false, true, 0.6, 4},
    {"sharp_and_clean", false, 0, 0, false, false, 0, 0},
    {"noisier", false, 0, 0, false, false, 0.8, 10},
    {"zint", true, 0, 0, false, false, 0.6, 4},
    {"zint_quarter_turn_skewed", true, 1, 8, false, false, 0.6, 4},
};

INSTANTIATE_TEST_SUITE_P(Scans, ScannedPage, ::testing::ValuesIn(kScans),
                         [](const ::testing::TestParamInfo<Scan> &i) { return std::string(i.param.what); });

// The sheet is held as a function and not as an image, so each page is drawn when its test runs
// and not while the static tables are set up before main. The count must agree with what draw
// pastes.
struct Sheet {
    const char *what;
    size_t count;
    std::function<GreyImage()> draw;
};

class SheetOfLabels : public ::testing::TestWithParam<Sheet> {};

TEST_P(SheetOfLabels, IsRefusedSayingHowManyItHolds) {
    const Sheet s = GetParam();
    const grading::GradeReport r = grading::GradeSymbol(grading::FromGrey(s.draw()));
    EXPECT_FALSE(r.found);
    EXPECT_FALSE(r.decoded);
    // The words before the number pin it down: searching for "2 found" alone would also accept a
    // report of 12.
    EXPECT_NE(r.problem.find("more than one PDF417 symbol in the image: " + std::to_string(s.count) + " found"),
              std::string::npos)
        << r.problem;
}

// Labels stand 40 pixels apart across and 30 down, starting at 60. The caller must choose numbers
// that fit the page: four across leave each label at most (2000 - 60 - 3 * 40) / 4 = 455 pixels of
// width.
GreyImage Grid(int across, int down, int modulePx) {
    const GreyImage label = Label(modulePx);
    GreyImage page = Blank(kPage, kPage);
    for (int j = 0; j < down; ++j)
        for (int i = 0; i < across; ++i)
            Paste(page, label, 60 + i * (label.width + 40), 60 + j * (label.height + 30));
    return gradetest::AddNoise(gradetest::Blur(page, 0.5), 3, 11);
}

// Of four kinds and sizes, turned every way, a few degrees off, not in line.
GreyImage Scattered() {
    // Each of the four kinds is placed three times, which makes the twelve that kSheets expects; a
    // row added to or taken from placed must change that count too.
    const GreyImage kinds[] = {Label(2), Label(3), Label(4, 5), gradetest::Encode("small", 2, 2).grey};
    GreyImage page = Blank(2400, 2400);
    const struct {
        int kind, quarters;
        double degrees;
        int x, y;
    } placed[] = {{0, 0, 0, 50, 50},   {1, 1, 3, 520, 40},   {2, 0, -4, 900, 80},    {3, 2, 0, 1700, 90},
                  {0, 3, 0, 60, 800},  {1, 0, 0, 520, 760},  {2, 1, 0, 1150, 640},   {3, 0, 7, 1800, 700},
                  {0, 2, 2, 80, 1600}, {1, 3, 0, 700, 1500}, {2, 0, -2, 1150, 1650}, {3, 1, 0, 2000, 1500}};
    for (const auto &p : placed) {
        // A copy, since the kind is used again by later rows. The second row, for one, takes kind
        // 1, rotates it by 3 degrees, turns it one quarter and pastes it at 520, 40.
        GreyImage g = kinds[p.kind];
        if (p.degrees != 0)
            g = gradetest::Rotate(g, p.degrees);
        Paste(page, gradetest::Turn(g, p.quarters), p.x, p.y);
    }
    return gradetest::AddNoise(gradetest::Blur(page, 0.5), 3, 12);
}

// A turned label beside an upright one: both orientations are looked for.
GreyImage UprightAndTurned() {
    GreyImage page = Blank(kPage, kPage);
    Paste(page, Label(3), 100, 100);
    Paste(page, gradetest::Turn(Label(3), 1), 1000, 900);
    return page;
}

const Sheet kSheets[] = {
    {"two_side_by_side", 2, [] { return Grid(2, 1, 3); }},
    {"three_in_a_column", 3, [] { return Grid(1, 3, 3); }},
    {"six_in_a_grid", 6, [] { return Grid(3, 2, 3); }},
    {"twelve_in_a_grid", 12, [] { return Grid(4, 3, 2); }},
    {"twelve_scattered", 12, Scattered},
    {"upright_and_turned", 2, UprightAndTurned},
};

INSTANTIATE_TEST_SUITE_P(Sheets, SheetOfLabels, ::testing::ValuesIn(kSheets),
                         [](const ::testing::TestParamInfo<Sheet> &i) { return std::string(i.param.what); });

// Seeded sheets nobody chose: one to eight labels of random messages from
// either encoder, each in a cell of its own at a random place within it,
// turned and skewed at random, either polarity, blurred and noisy.  One is
// read to exactly its bytes; more are counted.
TEST(RandomSheets, OneIsReadAndMoreAreCounted) {
    // A fixed seed, so that a failing trial comes back when the same build is run again on the
    // same machine.
    std::mt19937 random(20240917);
    // A number from 0 to n - 1. n must be above zero: zero would divide by zero, and a negative n
    // would become a huge unsigned one.
    const auto pick = [&](int n) { return static_cast<int>(random() % static_cast<uint32_t>(n)); };
    const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789 .,-/";
    for (int trial = 0; trial < 16; ++trial) {
        // Even trials hold one label, odd ones 2 to 8, so each of the two outcomes gets eight of
        // the sixteen trials.
        const int count = trial % 2 == 0 ? 1 : 2 + pick(7);
        GreyImage page = Blank(2100, 2100);
        std::vector<std::string> messages;
        for (int k = 0; k < count; ++k) {
            std::string message;
            // The length, 8 to 47, is drawn once as the loop starts.
            for (int n = 8 + pick(40); n > 0; --n)
                message += alphabet[static_cast<size_t>(pick(static_cast<int>(alphabet.size())))];
            // Without zint pick(3) is not called, so the later draws shift: a trial can show
            // different sheets on machines with and without zint.
            const bool zint = gradetest::HaveZint() && pick(3) == 0;
            GreyImage label = zint ? gradetest::Zint(message, 1) : gradetest::Encode(message, 3, 2 + pick(3)).grey;
            // The margin is added first, so that it is inverted along with the label and surrounds
            // it in the same polarity.
            if (pick(4) == 0)
                label = gradetest::Invert(gradetest::Pad(label, 8));
            // Whole degrees from -10 to 10, then 0 to 3 quarter turns.
            label = gradetest::Turn(gradetest::Rotate(label, pick(21) - 10), pick(4));
            // Cells of 700 x 700, three to a side.
            const int cell = count == 1 ? pick(9) : k, room = 700;
            // This also guards pick below: a label wider or higher than its cell by one pixel
            // would ask for pick(0). One of exactly 700 asks for pick(1), which is 0.
            ASSERT_LE(std::max(label.width, label.height), room) << message;
            // Cell 5 is column 2, row 1, so its label starts at x = 1400 or more and y = 700 or
            // more. As each label stays inside its own cell, no two can overlap. Several labels
            // fill the cells from 0 in order; a single one may land in any of the nine.
            Paste(page, label, (cell % 3) * room + pick(room - label.width + 1),
                  (cell / 3) * room + pick(room - label.height + 1));
            messages.push_back(message);
        }
        // Blur of 0 to 0.6 in steps of 0.1 and noise of 0 to 4, with the trial's number as the
        // noise seed.
        page = gradetest::AddNoise(gradetest::Blur(page, 0.1 * pick(7)), pick(5), static_cast<uint32_t>(trial));
        // Failures below do not otherwise tell which pass of the loop they came from. There is a
        // first message to show because count is at least one.
        SCOPED_TRACE(testing::Message() << "trial " << trial << ", " << count << " labels, first " << messages[0]);
        const grading::GradeReport r = grading::GradeSymbol(grading::FromGrey(page));
        if (count == 1) {
            // A single label that is not decoded ends the whole test here, with the later trials
            // not run; the EXPECTs let the loop go on.
            ASSERT_TRUE(r.decoded) << r.problem;
            EXPECT_EQ(Bytes(r), messages[0]);
        } else {
            EXPECT_FALSE(r.found);
            EXPECT_NE(r.problem.find(std::to_string(count) + " found"), std::string::npos) << r.problem;
        }
    }
}

struct Nothing {
    const char *what;
    std::function<GreyImage()> draw;
};

class NoSymbol : public ::testing::TestWithParam<Nothing> {};

TEST_P(NoSymbol, IsSaidToHoldNoSymbol) {
    const grading::GradeReport r = grading::GradeSymbol(grading::FromGrey(GetParam().draw()));
    EXPECT_FALSE(r.found);
    // Searching backwards from position 0 can match only at the very start, so the problem must
    // begin with these words; what follows them is free.
    EXPECT_EQ(r.problem.rfind("no PDF417 symbol found", 0), 0u) << r.problem;
}

// Every pixel drawn at random, as dark as light.
GreyImage Noise(int size, uint32_t seed, double blur) {
    std::mt19937 random(seed);
    GreyImage g = Blank(size, size);
    // The low eight bits of each draw, so all values from 0 to 255 are equally likely.
    for (uint8_t &p : g.pixels)
        p = static_cast<uint8_t>(random() & 0xff);
    return blur > 0 ? gradetest::Blur(g, blur) : g;
}

GreyImage Gradient() {
    GreyImage g = Blank(1200, 900);
    for (int y = 0; y < g.height; ++y)
        for (int x = 0; x < g.width; ++x)
            g.Row(y)[x] = static_cast<uint8_t>(30 + 200.0 * (x + y) / (g.width + g.height));
    return gradetest::AddNoise(g, 3, 5);
}

// Bars and spaces of one to four modules at random, as tall as a label:
// what a linear barcode looks like to a scan line.
GreyImage Bars(uint32_t seed) {
    std::mt19937 random(seed);
    GreyImage g = Blank(kPage, 600);
    bool bar = true;
    // The loop's step only flips between bar and space; x moves on in the body, by 3, 6, 9 or 12
    // pixels. The last bar is cut off at the right margin.
    for (int x = 40; x < g.width - 40; bar = !bar) {
        const int width = 3 * (1 + static_cast<int>(random() % 4));
        for (int y = 100; y < 500 && bar; ++y)
            std::fill(g.Row(y) + x, g.Row(y) + std::min(x + width, g.width - 40), uint8_t{0});
        x += width;
    }
    return gradetest::AddNoise(gradetest::Blur(g, 0.6), 4, seed);
}

std::vector<Nothing> NothingCases() {
    std::vector<Nothing> cases = {
        {"blank_page", [] { return Blank(kPage, kPage); }},
        {"grey_page_with_scanner_noise", [] { return gradetest::AddNoise(Blank(kPage, kPage, 200), 4, 3); }},
        {"gradient", Gradient},
        {"bars_like_a_linear_barcode", [] { return Bars(1); }},
        {"other_bars_like_a_linear_barcode", [] { return Bars(2); }},
    };
    // The seed is captured by value: the loop variable is gone by the time the test calls draw.
    for (uint32_t seed = 1; seed <= 3; ++seed)
        cases.push_back({"noise", [seed] { return Noise(800, seed, 0); }});
    // The blur grows with the seed: 1.6, 2.0 and 2.4.
    for (uint32_t seed = 4; seed <= 6; ++seed)
        cases.push_back({"blurred_noise", [seed] { return Noise(600, seed, 0.4 * seed); }});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Images, NoSymbol, ::testing::ValuesIn(NothingCases()),
                         [](const ::testing::TestParamInfo<Nothing> &i) {
                             // The seeded cases share a name, and test names must be unique, so
                             // the index is added. After the five fixed cases the plain noise
                             // becomes noise_5 to noise_7.
                             return std::string(i.param.what) + "_" + std::to_string(i.index);
                         });

// A linear barcode drawn by zint, on a page: no PDF417 symbol.
TEST(NoSymbol, InALinearBarcode) {
    if (!gradetest::HaveZint())
        GTEST_SKIP() << "zint is not installed (scripts/setup installs it)";
    const std::string path = gradetest::TempPath("code128.png");
    // The single quotes keep a path with spaces in one piece for the shell. Zint's own output is
    // thrown away, so a failure shows the command to run by hand.
    const std::string command = std::string("'") + PDF417_ZINT_PATH + "' -b 20 --scale=3 -o '" + path +
                                "' -d 'PARCEL-0042-0100-LONDON' >/dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    const GreyImage code = ReadImageFile(path);
    // Only after the image has been read into memory, as the file is no longer needed then.
    std::remove(path.c_str());
    GreyImage page = Blank(kPage, kPage);
    Paste(page, code, 300, 400);
    const grading::GradeReport r = grading::GradeSymbol(grading::FromGrey(page));
    EXPECT_FALSE(r.found);
    EXPECT_EQ(r.problem.rfind("no PDF417 symbol found", 0), 0u) << r.problem;
}

// Past the limit the skew is told, with the limit that --help gives.
TEST(Skew, PastTheLimitIsToldAndHelpGivesTheLimit) {
    const GreyImage label = gradetest::Pad(Label(4), 24);
    const grading::GradeReport at = grading::GradeSymbol(grading::FromGrey(gradetest::Rotate(label, 10)));
    EXPECT_TRUE(at.decoded) << at.problem;
    const grading::GradeReport past = grading::GradeSymbol(grading::FromGrey(gradetest::Rotate(label, 14)));
    EXPECT_FALSE(past.found);
    // The full stop is the decimal point: any measured skew from 14.0 up to 14.9 passes, and a
    // minus sign before the number would not.
    EXPECT_NE(past.problem.find("the symbol is skewed by 14."), std::string::npos) << past.problem;
    // Taken from the grader's constant, so the texts are checked against the limit in force. The
    // angles 10 and 14 above are fixed and must be moved by hand if the limit changes.
    const std::string limit = std::to_string(static_cast<int>(grading::kMaxSkewDegrees));
    EXPECT_NE(past.problem.find("more than the " + limit), std::string::npos) << past.problem;
    const gradetest::ToolRun help = gradetest::RunTool(PDF417_GRADE_PATH, "--help", 60);
    std::string text = help.out;
    // The help may be wrapped anywhere, so line breaks become blanks and runs of blanks shrink to
    // one: "up to 10", a line break and an indented "degrees" then read as one phrase.
    for (char &c : text)
        if (c == '\n')
            c = ' ';
    std::string words;
    for (const char c : text)
        if (c != ' ' || (words.empty() || words.back() != ' '))
            words += c;
    EXPECT_NE(words.find("skewed up to " + limit + " degrees"), std::string::npos) << help.out;
}

} // namespace
