// pdf417-encode --fit against a brute force of its own: every setting the
// search tries, encoded through the plug-in here, each image's margin swept
// in full (every 0.05 X step of both axes), and the layout --fit chose held
// against the best of them; the records it prints draw its image, which
// reads back as the message; the same ranking on one thread or many; what
// it refuses, and the field too small for any layout.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <map>

#include "FitLayouts.h"
#include "FitReport.h"
#include "Json.h"
#include "Margin.h"
#include "Plugin.h"
#include "PrintModel.h"
#include "SymbolGrader.h"
#include "ToolSupport.h"
#include "support/Messages.h"

namespace {

using namespace tooltest;

// Describes each printer twice: ProfileJson and FitArgs put it into files and flags for the tool,
// PrinterOf and RequestOf into structs for the calls made here, and the two must agree or the
// grades can't be compared. EveryImage draws the candidate images, SweepInFull reduces each to a
// Swept, and StepsOf brings the ranges in the tool's JSON to the same whole steps, so that both
// sides compare exactly. The other tests run the printed command lines again and compare files,
// compare rankings as text, or check exit codes: 2 for a usage error, 1 for a field or layout that
// fails. Each test keeps its files in a TempDir that has to outlive the runs reading them.
constexpr double kB = 2.5;

// Gains and blur are in printer dots, as the keys of the profile name them. The defaults also
// stand for the printer of a case that gives none.
struct Printer {
    double gainAlong = 0, gainAcross = 0, blur = 0, ink = 0.05, paper = 0.85;
    grading::Spread along{}, across{}; // no spread: both ends at the mean
};

// Writes the profile that the tool reads, while PrinterOf builds the same printer in memory, so a
// change to one needs the same change in the other. %g keeps six significant digits, which carries
// values such as 0.8802 over unchanged.
std::string ProfileJson(const Printer &p, double resolution) {
    char b[1024];
    // A spread counts only when max lies above min. The default {0, 0} gives way to the mean at
    // both ends, so the smeared printer, which has no spread across, gets {0.3, 0.3} there and not
    // {0, 0}.
    const grading::Spread along = p.along.max > p.along.min ? p.along : grading::Spread{p.gainAlong, p.gainAlong};
    const grading::Spread across = p.across.max > p.across.min ? p.across : grading::Spread{p.gainAcross, p.gainAcross};
    std::snprintf(b, sizeof b,
                  "{\"version\": 1, \"printer_resolution\": %g, \"gain_along_dots\": %g, \"gain_across_dots\": %g, "
                  "\"blur_dots\": %g, \"ink\": %g, \"paper\": %g, \"spread\": {"
                  "\"gain_along_dots\": {\"min\": %g, \"max\": %g}, \"gain_across_dots\": {\"min\": %g, \"max\": %g}, "
                  "\"blur_dots\": {\"min\": %g, \"max\": %g}, \"ink\": {\"min\": %g, \"max\": %g}, "
                  "\"paper\": {\"min\": %g, \"max\": %g}}}",
                  resolution, p.gainAlong, p.gainAcross, p.blur, p.ink, p.paper, along.min, along.max, across.min,
                  across.max, p.blur, p.blur, p.ink, p.ink, p.paper, p.paper);
    return b;
}

// The field is in inches and the resolution in dots per inch: 2 in at 300 is 600 dots. The
// resolution is needed with or without a printer, since it goes into the profile or into
// --resolution.
struct FitCase {
    const char *what;
    std::string message;
    double width, height, resolution;
    std::optional<Printer> printer; // none: no profile, a printer with no gain
};

const std::string kLabel = "ACME Logistics\nShip to: 221B Baker Street, London NW1 6XE\nParcel 0042 of 0100, 3.2 kg";

// Tests pick cases by index (0 and 2 for the printed records, 1 for the shell line, 1 and 3 for
// the threads), so a new case belongs at the end.
std::vector<FitCase> Cases() {
    Printer label{0.8802, 0.5070, 0.6882, 0.0507, 0.8510, {}, {}};
    // Both spreads enclose their mean: -0.4 lies within -0.6 to -0.25, and 0.2 within 0 to 0.4.
    // This is the one case with a spread on both axes.
    Printer loss{-0.4, 0.2, 0.6, 0.05, 0.85, {-0.6, -0.25}, {0.0, 0.4}};
    Printer smeared{0.5, 0.3, 0.9, 0.08, 0.8, {0.35, 0.7}, {}};
    return {
        {"the grading page's label on the printer its scan measured", kLabel, 2, 1, 300, label},
        {"text with no printer given", testmessages::Text(120), 1.5, 0.75, 300, std::nullopt},
        {"bytes on a printer that loses ink along the rows, with a spread", testmessages::Random(60), 1, 0.5, 600,
         loss},
        {"upper case on a printer that smears", testmessages::Upper(200), 3, 0.8, 300, smeared},
    };
}

// Writes the message, and the profile if there is one, into dir before the run. Tests rely on the
// names used here: best.png and fit.json are read back, and message is encoded again.
std::vector<std::string> FitArgs(const FitCase &c, const TempDir &dir) {
    WriteFile(dir / "message", c.message);
    std::vector<std::string> args = {"-i",
                                     dir / "message",
                                     "--fit",
                                     "--width",
                                     std::to_string(c.width),
                                     "--height",
                                     std::to_string(c.height),
                                     "-o",
                                     dir / "best.png",
                                     "--fit-json",
                                     dir / "fit.json"};
    // The resolution comes from one source per run: the profile holds it when there is a printer,
    // and the flag gives it otherwise.
    if (c.printer) {
        WriteFile(dir / "printer.json", ProfileJson(*c.printer, c.resolution));
        args.insert(args.end(), {"--printer", dir / "printer.json"});
    } else {
        args.insert(args.end(), {"--resolution", std::to_string(c.resolution)});
    }
    return args;
}

// A case without a printer takes the defaults of Printer: no gain, no blur, ink 0.05 and paper
// 0.85. The grades held against the tool's report rest on the tool assuming the same.
grading::FitPrinter PrinterOf(const FitCase &c) {
    const Printer p = c.printer.value_or(Printer{});
    grading::FitPrinter f;
    f.print.gainX = p.gainAlong;
    f.print.gainY = p.gainAcross;
    f.print.blur = p.blur;
    f.print.ink = p.ink;
    f.print.paper = p.paper;
    f.along = p.along.max > p.along.min ? p.along : grading::Spread{p.gainAlong, p.gainAlong};
    f.across = p.across.max > p.across.min ? p.across : grading::Spread{p.gainAcross, p.gainAcross};
    return f;
}

FitRequest RequestOf(const FitCase &c) {
    FitRequest r;
    r.width = c.width;
    r.height = c.height;
    r.resolution = c.resolution;
    return r;
}

// What the brute force makes of one image: its full sweep's ranges that keep
// grade B and C around the printer's gain, in steps, where it keeps them at
// every gain the printer was measured at.
struct Swept {
    bool eligible = false; // decodes to the message at a level the practice check takes
    // The lowest grade among the print at the mean gain and the prints at the ends of the spread.
    // It stays 0 for an image that is not eligible.
    double held = 0;
    // Index 0 is along the rows and 1 across them. An entry is empty when held is below the grade,
    // or when the axis misses the grade at its middle point.
    std::array<std::optional<std::pair<int, int>>, 2> b, c; // steps below and above, along and across
    // The narrower axis decides: 3 below and 4 above along, with 2 and 2 across, give min(7, 4) =
    // 4. An image that keeps B at the middle point alone gives 0, so -1 sets apart one that does
    // not keep it at all.
    int BWidth() const { return b[0] && b[1] ? std::min(b[0]->first + b[0]->second, b[1]->first + b[1]->second) : -1; }
};

// The steps either side of no extra gain that grade at least grade, without a break.
std::optional<std::pair<int, int>> Around(const std::vector<grading::MarginPoint> &points, double grade) {
    // The middle point is the one with no extra gain. For grades 2.6, 2.4, 3.0, 2.7, 2.6 held to
    // 2.5, zero is 2; the 2.4 stops the walk down at once and the walk up reaches the end, which
    // gives {0, 2}. The 2.6 beyond the gap is not counted.
    const size_t zero = points.size() / 2;
    if (points[zero].grade < grade)
        return std::nullopt;
    int below = 0, above = 0;
    // zero is unsigned, so the test for > 0 has to come first: at index 0 the subtraction would
    // wrap round and read far outside the vector.
    while (zero - below > 0 && points[zero - below - 1].grade >= grade)
        ++below;
    while (zero + above + 1 < points.size() && points[zero + above + 1].grade >= grade)
        ++above;
    return std::pair{below, above};
}

// A print that does not decode counts as 0, whatever its report says otherwise, so it pulls the
// minimum taken in SweepInFull to the bottom.
double Grade(const RasterView &image, const grading::PrintSettings &s, const grading::GradeOptions &options) {
    const grading::GradeReport r = grading::GradeSymbol(grading::SimulatePrint(image, s), options);
    return r.decoded ? r.overall : 0;
}

Swept SweepInFull(const RasterView &image, int module, const std::string &message, const grading::FitPrinter &p,
                  const grading::GradeOptions &options) {
    Swept s;
    // Grades the drawing itself first, with ink fully black and paper fully white, so that
    // eligibility does not depend on the case's printer.
    grading::PrintSettings clean;
    clean.ink = 0;
    clean.paper = 1;
    const grading::GradeReport drawn = grading::GradeSymbol(grading::SimulatePrint(image, clean), options);
    s.eligible = drawn.decoded && std::string(drawn.message.begin(), drawn.message.end()) == message &&
                 drawn.level >= grading::RecommendedLevel(drawn.dataCodewords);
    // Returns with held 0 and no ranges, so BWidth is -1 and the image can't raise the best width.
    // It also saves the sweep, the costly part.
    if (!s.eligible)
        return s;
    const grading::MarginReport m = grading::SweepMargin(image, module, p.print, options);
    s.held = m.x.points[m.x.points.size() / 2].grade;
    // Moves one axis at a time to an end of its spread and leaves the other at the mean. For the
    // printer that loses ink the prints are at (-0.6, 0.2), (-0.25, 0.2), (-0.4, 0) and (-0.4,
    // 0.4); the corners, such as (-0.6, 0), are not printed.
    for (const auto &[x, y] : {std::pair{p.along.min, p.print.gainY}, std::pair{p.along.max, p.print.gainY},
                               std::pair{p.print.gainX, p.across.min}, std::pair{p.print.gainX, p.across.max}}) {
        grading::PrintSettings at = p.print;
        at.gainX = x;
        at.gainY = y;
        s.held = std::min(s.held, Grade(image, at, options));
    }
    for (int axis = 0; axis < 2; ++axis) {
        const std::vector<grading::MarginPoint> &points = axis == 0 ? m.x.points : m.y.points;
        // held gates both axes together: if one end of the spread grades 2.4, neither axis gets a
        // B range, even where the sweep around the mean grades 3, while the C ranges are still
        // filled in.
        if (s.held >= kB)
            s.b[axis] = Around(points, kB);
        if (s.held >= 1.5)
            s.c[axis] = Around(points, 1.5);
    }
    return s;
}

// Turns a range of the JSON into the form of Swept, with the lower end negated to a count. At a
// step of 0.05, [-0.15, 0.2] becomes {3, 4}; rounding is needed because 0.15 / 0.05 comes out just
// below 3 in binary and a plain cast would make it 2. Null becomes an empty optional, which equals
// an empty range of Swept.
std::optional<std::pair<int, int>> StepsOf(const grading::JsonValue &range) {
    if (range.kind == grading::JsonValue::Kind::Null)
        return std::nullopt;
    return std::pair{static_cast<int>(std::lround(-range.items.at(0).number / grading::kFitStep)),
                     static_cast<int>(std::lround(range.items.at(1).number / grading::kFitStep))};
}

// An empty result means that the plug-in refused the setting, which is expected for many of those
// tried; other exceptions pass through and fail the test. The pixels are copied because the
// encoded image ends with this function.
std::optional<Raster> Draw(const PluginEncoder &encoder, const std::vector<ParamRecord> &records,
                           const std::string &message) {
    try {
        const EncodedImage image = encoder.Encode(ToRecords(records), message);
        const PMPImageBuffer &b = image.Buffer();
        return Raster{b.width, b.height, std::vector<uint8_t>(b.data, b.data + b.size)};
    } catch (const EncodeFailure &) {
        return std::nullopt;
    }
}

// Makes an image drawn here comparable with one read from a PNG. Pixels are packed eight to a
// byte, leftmost in the highest bit, and a cleared bit is a bar: x = 10 is in byte 1 under the
// mask 0x20.
Bitmap BitmapOf(const RasterView &view) {
    Bitmap b{view.width, view.height, {}};
    for (int32_t y = 0; y < view.height; ++y)
        for (int32_t x = 0; x < view.width; ++x)
            b.bar.push_back((view.Row(y)[x / 8] & (0x80 >> (x % 8))) == 0);
    return b;
}

// Every setting --fit tries, tried here: modules of whole dots up to one
// column's width (90 modules), rows of 3, 4 and 5 modules, every level; an
// image once however many settings draw it, with its module.
std::vector<std::pair<Raster, int>> EveryImage(const PluginEncoder &encoder, const FitCase &c) {
    std::vector<std::pair<Raster, int>> images;
    // Rounds to whole dots before the limit is applied. A field of 1.5 in at 300 gives 450, so
    // modules of 1 to 5 dots are tried, as 90 * 5 just fits; 2 in gives 600 and modules up to 6,
    // which makes 6 * 3 * 9 = 162 settings.
    const auto dots = static_cast<int>(std::lround(c.width * c.resolution));
    for (int m = 1; 90 * m <= dots; ++m)
        for (int rows = 3; rows <= 5; ++rows)
            for (int level = 0; level <= 8; ++level) {
                // The row height is passed in dots too: rows of 3 modules at 4 dots a module are
                // 12 dots high.
                std::optional<Raster> r = Draw(encoder, FitRecords(RequestOf(c), {m, rows * m, level}), c.message);
                // Different levels can lead to the same pixels. Keeping one entry for each image
                // makes the count of eligible images comparable with the number of layouts the
                // tool reports.
                if (r &&
                    std::none_of(images.begin(), images.end(), [&](const auto &i) { return i.first.bits == r->bits; }))
                    images.emplace_back(std::move(*r), m);
            }
    return images;
}

// Reads the records back from their text in the report, so what is drawn from them tests the
// report itself and not settings worked out here.
std::vector<ParamRecord> RecordsOf(const grading::JsonValue &candidate) {
    std::vector<ParamRecord> records;
    for (const grading::JsonValue &p : candidate.members.at("params").items)
        records.push_back(ParseParamRecord(p.text));
    return records;
}

// For each case, checks the choice first (best.png must be one of the images drawn here, and about
// as wide in B as the best), then each reported candidate, and last that best.png decodes to the
// message.
TEST(Fit, ChoosesALayoutThatKeepsBAsWideAsABruteForceFindsAndReportsEveryRangeAsTheFullSweep) {
    // The encoder works through the library, so the library is declared first and outlives it.
    const PluginLibrary plugin(std::string(PDF417_PLUGIN_PATH));
    const PluginEncoder encoder(plugin);
    for (const FitCase &c : Cases()) {
        SCOPED_TRACE(c.what);
        const TempDir dir;
        const RunResult run = RunTool(FitArgs(c, dir));
        ASSERT_EQ(run.exitCode, 0) << run.err;
        const grading::JsonValue fit = grading::ParseJson(ReadFile(dir / "fit.json"));
        const grading::FitPrinter printer = PrinterOf(c);
        grading::GradeOptions options;
        options.ppi = c.resolution;

        // The brute force: every image, its margin swept in full.
        const Bitmap best = ParsePng(ReadFile(dir / "best.png")).bitmap;
        int bestB = -1, eligible = 0;
        std::optional<Swept> chosen;
        for (const auto &[image, module] : EveryImage(encoder, c)) {
            const Swept s = SweepInFull(image.View(), module, c.message, printer, options);
            eligible += s.eligible;
            bestB = std::max(bestB, s.BWidth());
            // The chosen layout is found by its pixels, not by the settings the tool reports, so
            // an error in the report can't point this check at the wrong image.
            if (BitmapOf(image.View()) == best)
                chosen = s;
        }
        ASSERT_TRUE(chosen.has_value()) << "--fit wrote an image that no setting draws";
        EXPECT_TRUE(chosen->eligible);
        // One step of slack: where the widest image keeps B over 8 steps, a choice with 7 passes
        // and one with 6 fails. With no B anywhere bestB is -1, and the check holds for whichever
        // image was chosen.
        EXPECT_GE(chosen->BWidth(), bestB - 1) << "the best of the brute force keeps B over " << bestB << " steps";

        // Each layout measured is drawn by its records and has its full sweep's ranges.
        size_t graded = 0;
        for (const grading::JsonValue &candidate : fit.members.at("candidates").items) {
            const std::string fate = candidate.members.at("fate").text;
            // Dropped layouts count towards the total, but their ranges are not compared below;
            // only ranked and measured ones are drawn and swept again.
            graded += fate == "ranked" || fate == "measured" || fate == "dropped";
            if (fate != "ranked" && fate != "measured")
                continue;
            const std::optional<Raster> image = Draw(encoder, RecordsOf(candidate), c.message);
            ASSERT_TRUE(image.has_value());
            // The sweep needs the module in dots, which the pixels alone do not give, so it is
            // taken from the candidate's own entry.
            const Swept s = SweepInFull(image->View(), static_cast<int>(candidate.members.at("module_dots").number),
                                        c.message, printer, options);
            EXPECT_NEAR(candidate.members.at("held").number, s.held, 0.005);
            const grading::JsonValue &keepsB = candidate.members.at("keeps_b");
            const grading::JsonValue &keepsC = candidate.members.at("keeps_c");
            // Ranges must match to the step, with an empty one equal only to another empty one,
            // while held above is allowed 0.005 either way.
            EXPECT_EQ(StepsOf(keepsB.members.at("along")), s.b[0]);
            EXPECT_EQ(StepsOf(keepsB.members.at("across")), s.b[1]);
            EXPECT_EQ(StepsOf(keepsC.members.at("along")), s.c[0]);
            EXPECT_EQ(StepsOf(keepsC.members.at("across")), s.c[1]);
        }
        // eligible counts distinct images, so a layout that the tool left out, or listed twice,
        // shows up here.
        EXPECT_EQ(graded, static_cast<size_t>(eligible)) << "every layout at a level the practice check takes";
        const Decoded read = Decode(best);
        EXPECT_TRUE(read.found);
        EXPECT_EQ(read.bytes, c.message);
    }
}

// The --params-only flags of the printed command line that draws the chosen image.
std::vector<std::string> PrintedFlags(const std::string &out) {
    // Finds the line by its prefix and splits it at white space, which does for paths without
    // spaces or quotes; ShellWords handles the rest. An empty result means that no such line was
    // printed, and the caller asserts on it.
    for (const std::string &line : Lines(out)) {
        if (line.rfind("pdf417-encode --params-only ", 0) != 0)
            continue;
        std::vector<std::string> flags;
        std::istringstream words(line.substr(std::string("pdf417-encode ").size()));
        // Stops at -o, so the printed output path is dropped and the caller can name another.
        // --params-only stays as the first flag.
        for (std::string w; words >> w && w != "-o";)
            flags.push_back(w);
        return flags;
    }
    return {};
}

TEST(Fit, PrintsTheRecordsThatDrawItsImageByteForByte) {
    for (const FitCase &c : {Cases()[0], Cases()[2]}) {
        SCOPED_TRACE(c.what);
        const TempDir dir;
        const RunResult run = RunTool(FitArgs(c, dir));
        ASSERT_EQ(run.exitCode, 0) << run.err;
        std::vector<std::string> flags = PrintedFlags(run.out);
        ASSERT_FALSE(flags.empty()) << run.out;
        // Draws to a new name, so best.png remains as the fit wrote it and the two files can be
        // compared.
        flags.insert(flags.end(), {"-i", dir / "message", "-o", dir / "again.png"});
        ASSERT_EQ(RunTool(flags).exitCode, 0);
        EXPECT_EQ(ReadFile(dir / "again.png"), ReadFile(dir / "best.png"));
    }
}

// The words a POSIX shell makes of a line of bare, single-quoted and
// backslash-escaped words.
std::vector<std::string> ShellWords(const std::string &line) {
    // The word 'it'\''s $HOME' shows the states at work: the quote closes after it, the backslash
    // takes the next quote literally, and a new quoted part opens. inWord stays set throughout, so
    // the parts join into the one word it's $HOME.
    std::vector<std::string> words;
    std::string word;
    bool inWord = false, quoted = false, escaped = false;
    for (const char c : line) {
        if (escaped) {
            word += c;
            escaped = false;
        } else if (quoted) {
            // Inside single quotes only another quote has a meaning, so this branch comes before
            // the ones for backslash and space, which are plain characters here.
            quoted = c != '\'';
            if (quoted)
                word += c;
        } else if (c == '\'') {
            // Setting inWord here lets a pair of quotes with nothing between them count as an
            // empty word.
            quoted = inWord = true;
        } else if (c == '\\') {
            escaped = inWord = true;
        } else if (c == ' ') {
            // Without a word under way a space adds nothing, so several spaces in a row do not
            // make empty words.
            if (inWord)
                words.push_back(word);
            word.clear();
            inWord = false;
        } else {
            word += c;
            inWord = true;
        }
    }
    // The last word has no space after it and is added here.
    if (inWord)
        words.push_back(word);
    return words;
}

TEST(Fit, PrintsACommandLineAShellRunsAsPrinted) {
    const FitCase c = Cases()[1];
    const TempDir dir;
    // One name needs quoting for its space; the other adds a quote and a dollar sign, which a
    // shell would end a string at or expand if the line were printed bare.
    for (const std::string name : {"my message", "it's $HOME"}) {
        SCOPED_TRACE(name);
        WriteFile(dir / name, c.message);
        const RunResult run = RunTool({"-i", dir / name, "--fit", "--width", "1.5", "--height", "0.75", "-o",
                                       dir / (name + " best.png"), "--resolution", "300"});
        ASSERT_EQ(run.exitCode, 0) << run.err;
        std::vector<std::string> words;
        for (const std::string &line : Lines(run.out))
            if (line.rfind("pdf417-encode --params-only ", 0) == 0)
                words = ShellWords(line);
        ASSERT_GT(words.size(), 4U) << run.out;
        words.erase(words.begin()); // the program's name
        // Redirects the output alone, by matching the whole word. This also needs the path to have
        // come through the quoting intact: otherwise nothing is replaced, and the file read below
        // is missing.
        for (std::string &w : words)
            if (w == dir / (name + " best.png"))
                w = dir / (name + " again.png");
        ASSERT_EQ(RunTool(words).exitCode, 0);
        EXPECT_EQ(ReadFile(dir / (name + " again.png")), ReadFile(dir / (name + " best.png")));
    }
}

TEST(Fit, RanksTheSameOnOneThreadOrMany) {
    const PluginLibrary plugin(std::string(PDF417_PLUGIN_PATH));
    const PluginEncoder encoder(plugin);
    // The text's field has layouts dropped once five rank above them, which
    // must not depend on the prints' order.
    for (const FitCase &c : {Cases()[1], Cases()[3]}) {
        const FitRequest request = RequestOf(c);
        const grading::FitPrinter printer = PrinterOf(c);
        const FitSearch one = SearchLayouts(encoder, c.message, request, printer, {1});
        const FitSearch many = SearchLayouts(encoder, c.message, request, printer, {7});
        // Comparing the finished text covers order, fates and numbers at once, in the form a user
        // gets them.
        EXPECT_EQ(FitJson(request, printer, one), FitJson(request, printer, many)) << c.what;
        EXPECT_EQ(FitTable(one), FitTable(many)) << c.what;
    }
}

// Uses EXPECT, so one run reports each missing fragment along with the full text.
void ExpectAll(const std::string &text, const std::vector<std::string> &fragments) {
    for (const std::string &f : fragments)
        EXPECT_NE(text.find(f), std::string::npos) << "missing \"" << f << "\" in:\n" << text;
}

TEST(Fit, RefusesWhatItCannotJudgeAsAUsageError) {
    const TempDir dir;
    WriteFile(dir / "printer.json", ProfileJson(Printer{0.3, 0.2, 0.5}, 300));
    // A complete and valid field except for the resolution, so each row below fails for what it
    // adds, and the empty first row for the resolution itself.
    const std::vector<std::string> field = {"ABC", "--fit", "--width", "2", "--height", "1", "-o", dir / "a.png"};
    struct Row {
        std::vector<std::string> extra;
        std::string said;
    };
    const Row rows[] = {
        {{}, "--fit needs the printer's resolution"},
        {{"--resolution", "300", "--ecc", "4"}, "give no --ecc"},
        {{"--resolution", "300", "--module-width", "0.01"}, "give no --module-width"},
        {{"--resolution", "300", "--row-height", "0.04"}, "give no --row-height"},
        {{"--resolution", "300", "--scheme", "paper"}, "give no --scheme"},
        {{"--resolution", "300", "--param", "XShave:uint=1"}, "give no --param"},
        {{"--resolution", "300", "--grade"}, "give no --grade"},
        {{"--resolution", "300", "--margin"}, "give no --margin"},
        {{"--resolution", "300", "--print-gain", "0.1X"}, "the printer's gain must be in dots"},
        {{"--resolution", "600", "--printer", dir / "printer.json"}, "the profile is of a 300 dpi printer"},
    };
    for (const Row &row : rows) {
        std::vector<std::string> args = field;
        args.insert(args.end(), row.extra.begin(), row.extra.end());
        const RunResult r = RunTool(args);
        EXPECT_EQ(r.exitCode, 2) << r.err;
        ExpectAll(r.err, {row.said});
    }
    // In turn: a field with no width, --fit-json without --fit, and --fit together with --batch.
    // Only the exit code is checked for these.
    for (const std::vector<std::string> &args :
         {std::vector<std::string>{"ABC", "--fit", "--height", "1", "--resolution", "300", "-o", dir / "a.png"},
          std::vector<std::string>{"ABC", "--fit-json", dir / "f.json", "-o", dir / "a.png"},
          std::vector<std::string>{"--fit", "--width", "2", "--height", "1", "--resolution", "300", "--batch", "-"}}) {
        const RunResult r = RunTool(args);
        EXPECT_EQ(r.exitCode, 2) << r.err;
    }
    EXPECT_FALSE(fs::exists(dir / "a.png"));
}

// Too small a field says why, with the least width and height that hold a
// layout, and a field of that width holds one.
TEST(Fit, AFieldThatHoldsNoLayoutSaysWhyAndHowLarge) {
    const TempDir dir;
    const std::string message = testmessages::Random(400);
    WriteFile(dir / "message", message);
    // 1 by 0.2 in at 300 dots per inch is a field of 300 by 60 dots. The sizes expected in the
    // message follow from dots in the same way: 464 / 300 = 1.5467, shown as 1.55, and 97 / 300 =
    // 0.3233, shown as 0.323.
    const std::vector<std::string> small = {"-i",          dir / "message", "--fit",        "--width", "1",
                                            "--height",    "0.2",           "--resolution", "300",     "-o",
                                            dir / "a.png", "--fit-json",    dir / "f.json"};
    const RunResult r = RunTool(small);
    EXPECT_EQ(r.exitCode, 1);
    ExpectAll(r.err, {"holds no layout of this message", "the plug-in draws it at no setting there",
                      "1.55 in (464 dots) of width at this height", "0.323 in (97 dots) of height at this width"});
    EXPECT_FALSE(fs::exists(dir / "a.png"));
    // The report is written although the run fails, with an empty list of candidates and the
    // reason in no_layout.
    const grading::JsonValue fit = grading::ParseJson(ReadFile(dir / "f.json"));
    EXPECT_EQ(fit.members.at("candidates").items.size(), 0u);
    EXPECT_NE(fit.members.at("no_layout").text.find("464 dots"), std::string::npos);
    // The two sizes are the dots from the message turned back into inches: 1.5466667 * 300 is 464
    // and 0.3233333 * 300 is 97, to within rounding.
    for (const auto &[width, height] : {std::pair{"1.5466667", "0.2"}, std::pair{"1", "0.3233333"}}) {
        const RunResult holds = RunTool({"-i", dir / "message", "--fit", "--width", width, "--height", height,
                                         "--resolution", "300", "-o", dir / "b.png"});
        // The exit code is left out of the check because a layout that only just fits may still
        // grade below C, which fails the run for another reason.
        EXPECT_EQ(holds.err.find("holds no layout"), std::string::npos) << width << " x " << height << holds.err;
    }
}

// The best layout of a field may still grade below C on the printer: the
// run fails, and the image is kept beside the file, as with --verify.
TEST(Fit, ABestLayoutBelowCFailsAndIsKeptBeside) {
    // The printer is that of the first case, but the field is 1.25 in wide and not 2: 375 dots,
    // which limits modules to 4 dots.
    const TempDir dir;
    WriteFile(dir / "message", kLabel);
    WriteFile(dir / "printer.json", ProfileJson(Printer{0.8802, 0.5070, 0.6882, 0.0507, 0.8510}, 300));
    const RunResult r = RunTool({"-i", dir / "message", "--fit", "--width", "1.25", "--height", "0.8", "--printer",
                                 dir / "printer.json", "-o", dir / "best.png"});
    EXPECT_EQ(r.exitCode, 1);
    ExpectAll(r.err, {"grades D on this printer, below C", "best.png.unverified.png"});
    ExpectAll(r.out, {"rank  module", "   1  3 dots"});
    // The name given with -o must stay unused on failure, so that whoever looks for best.png does
    // not take up an image that failed.
    EXPECT_FALSE(fs::exists(dir / "best.png"));
    EXPECT_TRUE(fs::exists(dir / "best.png.unverified.png"));
}

} // namespace
