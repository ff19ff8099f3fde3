/*
 * Lays out a finished GradeReport twice, as plain text for a person and as JSON for a program,
 * working out nothing about the symbol beyond the letter of a grade. ReportText and ReportJson
 * each build one string from top to bottom, taking whole fragments from the helpers, which bring
 * their own line ends and, in JSON, their trailing commas. Two flags steer both: found decides
 * whether the frame and the parameters are read, and decoded whether the overall grade and the
 * message count. No state outlives a call, so the two may be called in either order.
 */
#include "GradeText.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>

#include "Grades.h"
#include "Json.h"

namespace grading {

namespace {

// Declared apart from its body because GCC does not take the attribute after the declarator of a
// definition; with it the compiler checks each call's arguments against its format.
std::string Printf(const char *format, ...) __attribute__((format(printf, 1, 2)));
std::string Printf(const char *format, ...) {
    // A result over 511 characters is cut there, not written past the end. The message and the
    // problem texts are joined with + instead and so keep their full length.
    char buffer[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    return buffer;
}

// The letter is taken from the unrounded grade and the number is rounded on its own, so 3.46 gives
// "B (3.5)".
std::string Grade(double g) { return Printf("%c (%.1f)", GradeLetter(g), g); }

// Printable ASCII as it is, everything else escaped.
std::string Shown(const std::vector<uint8_t> &bytes) {
    std::string s;
    for (const uint8_t b : bytes) {
        // The backslash is escaped too, as \x5C, so that one in the message cannot be mistaken for
        // the start of an escape. A newline becomes \x0A, which keeps the message on one line.
        if (b >= 0x20 && b < 0x7F && b != '\\')
            s += static_cast<char>(b);
        else
            s += Printf("\\x%02X", b);
    }
    return s;
}

std::string JsonString(const std::string &text) { return JsonQuote(text); }

// A number as JSON has them: a value that is not finite is null.
std::string JsonNumber(double value, int decimals) {
    return std::isfinite(value) ? Printf("%.*f", decimals, value) : "null";
}

// "+0.45 dots (+0.15 X)".
std::string Gain(double dots, double module) {
    // A module of 0, the default, means X is not known: the part in X is then left out, which also
    // avoids dividing by zero.
    return module > 0 ? Printf("%+.2f dots (%+.2f X)", dots, dots / module) : Printf("%+.2f dots", dots);
}

// The first line: what was graded.
std::string GradedText(const GradedImage &g) {
    if (!g.print)
        return "graded: the image as given\n";
    const PrintSettings &p = *g.print;
    std::string t = "graded: a simulated print of the image: ";
    // Three wordings for the gains: none, one for both axes, or one for each, where gainX runs
    // along the rows and gainY across them.
    if (p.gainX == 0 && p.gainY == 0)
        t += "no gain";
    else if (p.gainX == p.gainY)
        t += "gain " + Gain(p.gainX, g.module) + " both ways";
    else
        t += "gain " + Gain(p.gainX, g.module) + " along rows, " + Gain(p.gainY, g.module) + " across";
    t += p.blur > 0 ? Printf(", blur %.2f dots", p.blur) : ", no blur";
    t += Printf(", ink %.3f, paper %.3f", p.ink, p.paper);
    if (p.noise > 0)
        t += Printf(", noise %.3f", p.noise);
    if (p.voids > 0)
        t += Printf(", voids %.3f", p.voids);
    // The seed is named only beside noise or voids; the JSON gives it for every print.
    if (p.noise > 0 || p.voids > 0)
        t += Printf(", seed %u", p.seed);
    return t + "\n";
}

std::string GradedJson(const GradedImage &g) {
    // Both forms have the same two keys, source and print, and end in a comma, so ReportJson must
    // write another member after them.
    if (!g.print)
        return "  \"graded\": {\"source\": \"image\", \"print\": null},\n";
    const PrintSettings &p = *g.print;
    return "  \"graded\": {\"source\": \"print\", \"print\": {\"gain_x_dots\": " + JsonNumber(p.gainX, 4) +
           ", \"gain_y_dots\": " + JsonNumber(p.gainY, 4) + ", \"module_dots\": " + JsonNumber(g.module, 4) +
           ", \"blur_dots\": " + JsonNumber(p.blur, 4) + ", \"ink\": " + JsonNumber(p.ink, 4) +
           ", \"paper\": " + JsonNumber(p.paper, 4) + ", \"noise\": " + JsonNumber(p.noise, 4) +
           ", \"voids\": " + JsonNumber(p.voids, 4) + ", \"seed\": " + std::to_string(p.seed) + "}},\n";
}

int Scans(const GradeReport &r) {
    int scans = 0;
    for (const RowResult &row : r.rowResults)
        scans += row.scans;
    return scans;
}

// "%+.2f" with no minus sign on what rounds to zero.
std::string Signed(double v) {
    // Compared after rounding, as text, so no threshold is needed: -0.004 prints as "-0.00" and
    // becomes "+0.00", while -0.006 stays "-0.01".
    const std::string t = Printf("%+.2f", v);
    return t == "-0.00" ? "+0.00" : t;
}

// A verifier's diagnostic line, after the practice checks.
std::string GrowthText(const PrintGrowth &g) {
    // When nothing was measured the reason stands in place of the numbers, which would mean
    // nothing.
    if (!g.measured)
        return "\nprint growth: not measured: " + g.problem + "\n";
    std::string t = "\nprint growth: bars " + Signed(g.alongX) + " X";
    // This one test stands for all three optionals: acrossDots and blurDots are read on the
    // strength of alongDots, so whoever fills a PrintGrowth must set them together. Without them
    // the blur is given in X.
    if (g.alongDots)
        t += " (" + Signed(*g.alongDots) + " dots) along the rows, " + Signed(g.acrossX) + " X (" +
             Signed(*g.acrossDots) + " dots) across; edge blur sigma " + Printf("%.2f dots", *g.blurDots);
    else
        t += " along the rows, " + Signed(g.acrossX) + " X across; edge blur sigma " + Printf("%.2f X", g.blurX);
    t += Printf("; ink %.2f, paper %.2f\n", g.ink, g.paper);
    if (!g.dotsProblem.empty())
        t += "  (" + g.dotsProblem + ")\n";
    return t;
}

// Null both for a value that is absent and for one that is present but not finite.
std::string OptionalNumber(const std::optional<double> &v, int decimals) {
    return v ? JsonNumber(*v, decimals) : "null";
}

std::string GrowthJson(const PrintGrowth &g) {
    // These four are plain doubles, which cannot show that they were not set, so the measured flag
    // decides between the number and null. The values in dots are optionals and tell for
    // themselves.
    const auto measured = [&](double v) { return g.measured ? JsonNumber(v, 4) : std::string("null"); };
    // One key carries either reason: why nothing was measured, or else why there are no values in
    // dots. With neither, it is null.
    const std::string note = !g.measured ? g.problem : g.dotsProblem;
    return "  \"print_growth\": {\"along_x\": " + measured(g.alongX) + ", \"across_x\": " + measured(g.acrossX) +
           ", \"along_dots\": " + OptionalNumber(g.alongDots, 4) +
           ", \"across_dots\": " + OptionalNumber(g.acrossDots, 4) +
           ", \"blur_dots\": " + OptionalNumber(g.blurDots, 4) + ", \"ink\": " + measured(g.ink) +
           ", \"paper\": " + measured(g.paper) +
           ", \"pixels_per_dot\": " + (g.pixelsPerDot > 0 ? JsonNumber(g.pixelsPerDot, 4) : "null") +
           ", \"note\": " + (note.empty() ? std::string("null") : JsonString(note)) + "},\n";
}

std::string Hex(const std::vector<uint8_t> &bytes) {
    std::string s;
    for (const uint8_t b : bytes)
        s += Printf("%02x", b);
    return s;
}

} // namespace

// Sections are added in reading order. A symbol that was not found ends the report early, before
// its frame or any of its grades is read.
std::string ReportText(const GradeReport &r) {
    std::string t = GradedText(r.graded);
    if (!r.found)
        return t + "no symbol graded: " + r.problem + "\noverall grade: F (0.0)\n";
    const SymbolFrame &f = r.frame;
    t += Printf("symbol: %d rows x %d columns, error correction level %d, X %.2f px, turned %d degrees, skew %.1f "
                "degrees%s\n",
                r.rows, r.columns, r.level, f.module, 90 * f.quarterTurns, f.skewDegrees,
                f.inverted ? ", light on dark" : "");
    // A scan parameter's value is its worst scan's, its grade the mean of every
    // scan's: the two need not agree, so the header says which is which.
    if (!r.profileParameters.empty()) {
        // The label is built first so that it is padded as a whole to the 28 columns the rows
        // below use. The inner string lives until the full expression ends, so its c_str() is
        // still valid inside the outer call.
        t += Printf("\n%-28s %7s   %s\n", Printf("scan parameter (%d scans)", Scans(r)).c_str(), "worst", "mean grade");
        for (const Parameter &p : r.profileParameters)
            t += Printf("%-28s %7.3f   %s\n", p.name.c_str(), p.value, Grade(p.grade).c_str());
    }
    t += Printf("\n%-28s %7s   %s\n", "symbol parameter", "value", "grade (the overall grade is the lowest)");
    t += Printf("%-28s %7s   %s   (mean over the scans)\n", "start/stop pattern", "", Grade(r.startStopGrade).c_str());
    // The yield is a fraction shown as a percentage, 0.875 as 87.5%; six columns and the percent
    // sign fill the seven the other values take.
    t += Printf("%-28s %6.1f%%   %s\n", "codeword yield", 100 * r.yield, Grade(r.yieldGrade).c_str());
    // Unused correction and print quality are shown only for a decoded symbol, while the JSON
    // lists them for every symbol found.
    if (r.decoded) {
        t += Printf("%-28s %7.3f   %s   (%d erasures, %d errors)\n", "unused error correction", r.uec,
                    Grade(r.uecGrade).c_str(), r.erasures, r.errors);
        t += Printf("%-28s %7s   %s\n", "codeword print quality", "", Grade(r.printQualityGrade).c_str());
    }
    // Without a decode the grade is F (0.0), whatever overall holds.
    t += Printf("\noverall grade: %s\n", Grade(r.decoded ? r.overall : 0).c_str());
    if (r.readOnlyFinely)
        t += "decodes only from single-pixel scans: through the aperture too many codewords are unread\n";
    if (!r.practice.empty()) {
        t += "\npractice checks\n";
        // Advice follows only a check that failed, after a colon.
        for (const PracticeCheck &p : r.practice)
            t += Printf("  %-4s %-24s %s%s\n", p.ok ? "ok" : "NOTE", p.name.c_str(), p.measured.c_str(),
                        p.ok ? "" : (": " + p.advice).c_str());
    }
    if (r.decoded && r.growth)
        t += GrowthText(*r.growth);
    // The count is of message bytes, not of characters shown: a newline counts as one though it
    // prints as four.
    if (r.decoded)
        t += "\nmessage (" + std::to_string(r.message.size()) + " bytes): " + Shown(r.message) + "\n";
    else
        t += "\n" + r.problem + "\n";
    return t;
}

// The members that describe the symbol are left out, not set to null, when none was found. The
// message comes last and has no comma after it, so a new member belongs above it.
std::string ReportJson(const GradeReport &r) {
    std::string j = "{\n" + GradedJson(r.graded);
    j += Printf("  \"found\": %s,\n  \"decoded\": %s,\n  \"read_only_finely\": %s,\n", r.found ? "true" : "false",
                r.decoded ? "true" : "false", r.readOnlyFinely ? "true" : "false");
    const double overall = r.decoded ? r.overall : 0;
    j += "  \"overall\": {\"grade\": " + JsonNumber(overall, 2) + ", \"letter\": \"" + GradeLetter(overall) + "\"},\n";
    j += "  \"problem\": " + (r.problem.empty() ? std::string("null") : JsonString(r.problem)) + ",\n";
    if (r.found) {
        const SymbolFrame &f = r.frame;
        // Integers go through Printf, but each double goes through JsonNumber, since "%f" could
        // print nan or inf, which JSON does not have.
        j += Printf("  \"symbol\": {\"rows\": %d, \"columns\": %d, \"level\": %d, \"module_px\": ", r.rows, r.columns,
                    r.level) +
             JsonNumber(f.module, 4) + Printf(", \"quarter_turns\": %d, \"skew_degrees\": ", f.quarterTurns) +
             JsonNumber(f.skewDegrees, 3) + ", \"inverted\": " + (f.inverted ? "true" : "false") + "},\n";
        j += "  \"parameters\": [\n";
        // A copy, so that the parameters of the whole symbol can join those of the scans and one
        // loop can write them all. The start/stop pattern and the print quality have no measured
        // value of their own, so their grade serves as both.
        std::vector<Parameter> all = r.profileParameters;
        all.push_back({"start/stop pattern", r.startStopGrade, r.startStopGrade});
        all.push_back({"codeword yield", r.yield, r.yieldGrade});
        all.push_back({"unused error correction", r.uec, r.uecGrade});
        all.push_back({"codeword print quality", r.printQualityGrade, r.printQualityGrade});
        // The comma goes after each entry but the last, as JSON allows none before the closing
        // bracket; the lists below do the same. An empty list simply writes no entries.
        for (size_t i = 0; i < all.size(); ++i)
            j += "    {\"name\": " + JsonString(all[i].name) + ", \"value\": " + JsonNumber(all[i].value, 4) +
                 ", \"grade\": " + JsonNumber(all[i].grade, 2) + "}" + (i + 1 < all.size() ? "," : "") + "\n";
        j += Printf("  ],\n  \"erasures\": %d,\n  \"errors\": %d,\n", r.erasures, r.errors);
        j += "  \"rows_detail\": [\n";
        for (size_t i = 0; i < r.rowResults.size(); ++i) {
            const RowResult &w = r.rowResults[i];
            j += Printf("    {\"row\": %d, \"scans\": %d, \"scan_grade\": ", w.row, w.scans) +
                 JsonNumber(w.scanGrade, 2) + ", \"start_stop_grade\": " + JsonNumber(w.startStopGrade, 2) +
                 ", \"symbol_contrast\": " + JsonNumber(w.sc, 4) + ", \"modulation\": " + JsonNumber(w.mod, 4) +
                 ", \"defects\": " + JsonNumber(w.defects, 4) + ", \"decodability\": " + JsonNumber(w.decodability, 4) +
                 "}" + (i + 1 < r.rowResults.size() ? "," : "") + "\n";
        }
        j += "  ],\n  \"codewords\": [\n";
        for (size_t i = 0; i < r.codewords.size(); ++i) {
            const CodewordResult &c = r.codewords[i];
            // A codeword that was not read or not corrected keeps its -1 here; it is not turned
            // into null.
            j += Printf("    {\"row\": %d, \"column\": %d, \"read\": %d, \"value\": %d, \"grade\": %d, "
                        "\"decodability\": ",
                        c.row, c.column, c.read, c.value, c.grade) +
                 JsonNumber(c.decodability, 4) + "}" + (i + 1 < r.codewords.size() ? "," : "") + "\n";
        }
        j += "  ],\n  \"practice\": [\n";
        for (size_t i = 0; i < r.practice.size(); ++i) {
            const PracticeCheck &p = r.practice[i];
            j += "    {\"name\": " + JsonString(p.name) + ", \"measured\": " + JsonString(p.measured) +
                 ", \"ok\": " + (p.ok ? "true" : "false") + "}" + (i + 1 < r.practice.size() ? "," : "") + "\n";
        }
        j += "  ],\n";
        // Written for any found symbol that has it, where the text report also asks for a decode.
        if (r.growth)
            j += GrowthJson(*r.growth);
    }
    // An empty message gives "", which keeps it apart from the null of a symbol that did not
    // decode.
    j += "  \"message_hex\": " + (r.decoded ? "\"" + Hex(r.message) + "\"" : std::string("null")) + "\n}\n";
    return j;
}

} // namespace grading
