/*
 * Turns a finished GradeReport into text for people or JSON for programs. Both forms read the
 * report without changing it, and both count a symbol that did not decode as grade 0, whatever the
 * overall field holds. Small helpers format one value or escape one string, and the two report
 * functions join the pieces in a fixed order.
 */
#include "GradeText.h"

#include <cstdarg>
#include <cstdio>

#include "Grades.h"

namespace grading {

namespace {

// Declared apart from its body to carry the attribute, which lets the compiler check the arguments
// against the format.
std::string Printf(const char *format, ...) __attribute__((format(printf, 1, 2)));
std::string Printf(const char *format, ...) {
    // A longer result is cut at 511 characters. Text of open length, such as the message or the
    // problem, is therefore joined to the report outside this function.
    char buffer[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    return buffer;
}

std::string Grade(double g) { return Printf("%c (%.1f)", GradeLetter(g), g); }

// Printable ASCII as it is, everything else escaped.
std::string Shown(const std::vector<uint8_t> &bytes) {
    // The backslash is escaped too, so the output stays unambiguous: a line feed shows as \x0A and
    // a real backslash as \x5C.
    std::string s;
    for (const uint8_t b : bytes) {
        if (b >= 0x20 && b < 0x7F && b != '\\')
            s += static_cast<char>(b);
        else
            s += Printf("\\x%02X", b);
    }
    return s;
}

std::string JsonString(const std::string &text) {
    std::string s = "\"";
    for (const char ch : text) {
        // Without the cast, a byte from 0x80 up could be negative where char is signed; it would
        // count as below 0x20 and print as more than four digits.
        const unsigned char c = static_cast<unsigned char>(ch);
        if (c == '"' || c == '\\')
            s += std::string("\\") + ch;
        else if (c < 0x20 || c >= 0x7F)
            s += Printf("\\u%04x", c);
        else
            s += ch;
    }
    return s + "\"";
}

// Two digits a byte, with the leading zero kept, so the length is always twice the message's.
std::string Hex(const std::vector<uint8_t> &bytes) {
    std::string s;
    for (const uint8_t b : bytes)
        s += Printf("%02x", b);
    return s;
}

} // namespace

std::string ReportText(const GradeReport &r) {
    std::string t;
    // Nothing else in the report is filled in a useful way without a symbol, so the text ends here
    // with the reason and an F.
    if (!r.found)
        return "no symbol graded: " + r.problem + "\noverall grade: F (0.0)\n";
    const SymbolFrame &f = r.frame;
    t += Printf("symbol: %d rows x %d columns, error correction level %d, X %.2f px, turned %d degrees, skew %.1f "
                "degrees%s\n",
                r.rows, r.columns, r.level, f.module, 90 * f.quarterTurns, f.skewDegrees,
                f.inverted ? ", light on dark" : "");
    t += "\nparameter                      value   grade\n";
    for (const Parameter &p : r.profileParameters)
        t += Printf("%-28s %7.3f   %s\n", p.name.c_str(), p.value, Grade(p.grade).c_str());
    // This line has no measure of its own: the value shown is the grade itself, a mean over the
    // profiles.
    t += Printf("%-28s %7.3f   %s\n", "start/stop pattern", r.startStopGrade, Grade(r.startStopGrade).c_str());
    // The yield is a fraction and is shown as a percentage. Six places and the percent sign fill
    // the same seven columns as the other values.
    t += Printf("%-28s %6.1f%%   %s\n", "codeword yield", 100 * r.yield, Grade(r.yieldGrade).c_str());
    // Unused correction and print quality rest on the corrected codewords, so they are left out
    // when there was no decoding.
    if (r.decoded) {
        t += Printf("%-28s %7.3f   %s   (%d erasures, %d errors)\n", "unused error correction", r.uec,
                    Grade(r.uecGrade).c_str(), r.erasures, r.errors);
        t += Printf("%-28s %7s   %s\n", "codeword print quality", "", Grade(r.printQualityGrade).c_str());
    }
    t += Printf("\noverall grade: %s\n", Grade(r.decoded ? r.overall : 0).c_str());
    if (r.readOnlyFinely)
        t += "decodes only from single-pixel scans: through the aperture too many codewords are unread\n";
    if (!r.practice.empty()) {
        t += "\npractice checks\n";
        for (const PracticeCheck &p : r.practice)
            t += Printf("  %-4s %-24s %s%s\n", p.ok ? "ok" : "NOTE", p.name.c_str(), p.measured.c_str(),
                        p.ok ? "" : (": " + p.advice).c_str());
    }
    if (r.decoded)
        t += "\nmessage (" + std::to_string(r.message.size()) + " bytes): " + Shown(r.message) + "\n";
    else
        t += "\n" + r.problem + "\n";
    return t;
}

// The members from "symbol" to "practice" are there only when a symbol was found, so a reader must
// test "found" first. "message_hex" comes last in either case, which is why every part before it
// can end in a comma.
std::string ReportJson(const GradeReport &r) {
    std::string j = "{\n";
    j += Printf("  \"found\": %s,\n  \"decoded\": %s,\n  \"read_only_finely\": %s,\n", r.found ? "true" : "false",
                r.decoded ? "true" : "false", r.readOnlyFinely ? "true" : "false");
    const double overall = r.decoded ? r.overall : 0;
    j += Printf("  \"overall\": {\"grade\": %.2f, \"letter\": \"%c\"},\n", overall, GradeLetter(overall));
    j += "  \"problem\": " + (r.problem.empty() ? std::string("null") : JsonString(r.problem)) + ",\n";
    if (r.found) {
        const SymbolFrame &f = r.frame;
        j += Printf("  \"symbol\": {\"rows\": %d, \"columns\": %d, \"level\": %d, \"module_px\": %.4f, "
                    "\"quarter_turns\": %d, \"skew_degrees\": %.3f, \"inverted\": %s},\n",
                    r.rows, r.columns, r.level, f.module, f.quarterTurns, f.skewDegrees, f.inverted ? "true" : "false");
        j += "  \"parameters\": [\n";
        // A copy, because the whole-symbol grades are added to the list and the report is const.
        std::vector<Parameter> all = r.profileParameters;
        all.push_back({"start/stop pattern", r.startStopGrade, r.startStopGrade});
        all.push_back({"codeword yield", r.yield, r.yieldGrade});
        all.push_back({"unused error correction", r.uec, r.uecGrade});
        all.push_back({"codeword print quality", r.printQualityGrade, r.printQualityGrade});
        // These names go in without escaping, so a parameter's name must hold no quote or
        // backslash. The comma is left off the last entry, as JSON demands; the lists below do the
        // same.
        for (size_t i = 0; i < all.size(); ++i)
            j += Printf("    {\"name\": \"%s\", \"value\": %.4f, \"grade\": %.2f}%s\n", all[i].name.c_str(),
                        all[i].value, all[i].grade, i + 1 < all.size() ? "," : "");
        j += Printf("  ],\n  \"erasures\": %d,\n  \"errors\": %d,\n", r.erasures, r.errors);
        j += "  \"rows_detail\": [\n";
        for (size_t i = 0; i < r.rowResults.size(); ++i) {
            const RowResult &w = r.rowResults[i];
            j += Printf(
                "    {\"row\": %d, \"scans\": %d, \"scan_grade\": %.2f, \"start_stop_grade\": %.2f, "
                "\"symbol_contrast\": %.4f, \"modulation\": %.4f, \"defects\": %.4f, \"decodability\": %.4f}%s\n",
                w.row, w.scans, w.scanGrade, w.startStopGrade, w.sc, w.mod, w.defects, w.decodability,
                i + 1 < r.rowResults.size() ? "," : "");
        }
        j += "  ],\n  \"codewords\": [\n";
        for (size_t i = 0; i < r.codewords.size(); ++i) {
            // A read or value of -1 is written as it is and means that there was none.
            const CodewordResult &c = r.codewords[i];
            j += Printf("    {\"row\": %d, \"column\": %d, \"read\": %d, \"value\": %d, \"grade\": %d, "
                        "\"decodability\": %.4f}%s\n",
                        c.row, c.column, c.read, c.value, c.grade, c.decodability,
                        i + 1 < r.codewords.size() ? "," : "");
        }
        j += "  ],\n  \"practice\": [\n";
        for (size_t i = 0; i < r.practice.size(); ++i) {
            const PracticeCheck &p = r.practice[i];
            // Built by joining and not with Printf, so a long measured text is kept whole;
            // JsonString makes both strings fit for JSON.
            j += "    {\"name\": " + JsonString(p.name) + ", \"measured\": " + JsonString(p.measured) +
                 ", \"ok\": " + (p.ok ? "true" : "false") + "}" + (i + 1 < r.practice.size() ? "," : "") + "\n";
        }
        j += "  ],\n";
    }
    // null means not decoded, while a decoded but empty message gives an empty string.
    j += "  \"message_hex\": " + (r.decoded ? "\"" + Hex(r.message) + "\"" : std::string("null")) + "\n}\n";
    return j;
}

} // namespace grading
