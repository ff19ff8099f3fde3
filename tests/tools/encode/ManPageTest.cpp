// The man page: made from the same table as --help, it lists every flag as
// an option of its own, with its examples apart, and renders without a
// warning.

#include <gtest/gtest.h>

#include "ToolSupport.h"

namespace {

using namespace tooltest;

// The flags --help documents, from its tag column: "-i, --input FILE|-" gives "--input".
std::vector<std::string> HelpFlags() {
    // The exit code is not checked here. If the tool fails or prints nothing, the list comes back
    // short, and the caller's minimum of 20 flags catches it.
    const RunResult help = RunTool({"--help"});
    std::vector<std::string> flags;
    // The tag must start after exactly two spaces, so the deeper-indented lines that continue a
    // description do not match. Group 1 is the optional short form and group 2 the long flag,
    // which is the one kept.
    const std::regex tag("^  (-[a-z], )?(--[a-z-]+)");
    for (const std::string &line : Lines(help.out)) {
        std::smatch m;
        if (std::regex_search(line, m, tag))
            flags.push_back(m[2]);
    }
    return flags;
}

// In a regex_replace format a backslash is an ordinary character, so one pass turns --ecc into
// \-\-ecc, the way roff source writes a literal hyphen. A second pass turns that text into a
// pattern that matches it, with the backslash itself escaped.
std::string Escaped(const std::string &flag) { return std::regex_replace(flag, std::regex("-"), "\\-"); }

// What groff says on standard error, all warnings on.
std::string GroffWarnings(const std::string &page) {
    const TempDir dir;
    const std::string err = dir / "err";
    // With -z groff formats the page but prints nothing, so its diagnostics are what is left to
    // look at.
    const std::string command = "groff -man -ww -z -Tutf8 " + ShellQuoted(page) + " 2>" + ShellQuoted(err);
    const int status = std::system(command.c_str());
    // The status goes into the text so that one comparison covers both: "exit 0: " means groff
    // succeeded and wrote nothing to standard error. The file is read before dir is destroyed.
    return "exit " + std::to_string(status) + ": " + ReadFile(err);
}

std::string Rendered(const std::string &page) {
    const TempDir dir;
    const std::string out = dir / "out";
    // The -P options go to groff's terminal driver and turn off colour escapes, overstruck bold
    // and underlining. Without them control characters could split the words the caller searches
    // for.
    const std::string command = "MANWIDTH=100 groff -man -Tutf8 -P-cbou " + ShellQuoted(page) + " >" + ShellQuoted(out);
    if (std::system(command.c_str()) != 0)
        throw std::runtime_error("groff failed");
    return ReadFile(out);
}

TEST(ManPage, RendersWithoutAWarning) {
    if (std::system("command -v groff >/dev/null") != 0)
        GTEST_SKIP() << "groff is not installed (scripts/setup installs groff-base)";
    EXPECT_EQ(GroffWarnings(PDF417_MAN_PAGE), "exit 0: ");
}

TEST(ManPage, HasTheSectionsOfAManPage) {
    const std::string page = ReadFile(PDF417_MAN_PAGE);
    // Starting at 0 with a strict comparison also means that something must come before .SH NAME
    // in the page.
    size_t last = 0;
    for (const char *section : {".SH NAME", ".SH SYNOPSIS", ".SH DESCRIPTION", ".SH OPTIONS", ".SH \"EXIT STATUS\"",
                                ".SH ENVIRONMENT", ".SH FILES", ".SH EXAMPLES", ".SH \"SEE ALSO\""}) {
        const size_t at = page.find(std::string(section) + "\n");
        const size_t bare = page.find(std::regex_replace(section, std::regex("\""), "") + std::string("\n"));
        // A title of two words may stand with or without quotes. npos is the largest size_t, so
        // the minimum is the form that was found, and it stays npos when neither was.
        const size_t found = std::min(at, bare);
        EXPECT_NE(found, std::string::npos) << section;
        // A missing section leaves last alone, so it is reported once and does not make the
        // sections after it look out of order.
        if (found != std::string::npos) {
            EXPECT_GT(found, last) << section << " out of order";
            last = found;
        }
    }
    EXPECT_EQ(page.find("plug-in: "), std::string::npos) << "no version line of the plug-in";
}

TEST(ManPage, EveryHelpFlagIsAnOptionOfItsOwn) {
    const std::vector<std::string> flags = HelpFlags();
    // An empty or nearly empty list would let the loop below pass without checking anything.
    ASSERT_GE(flags.size(), 20u);
    const std::vector<std::string> lines = Lines(ReadFile(PDF417_MAN_PAGE));
    for (const std::string &flag : flags) {
        SCOPED_TRACE(flag);
        int tags = 0;
        // A tag is the line after .TP, hence i + 1 in the bound. The name must be followed by a
        // space, a quote or the line end, so --param is not counted at --params-only; the two
        // leading hyphens keep --width from matching inside --module-width.
        for (size_t i = 0; i + 1 < lines.size(); ++i)
            if (lines[i] == ".TP" && std::regex_search(lines[i + 1], std::regex(Escaped(Escaped(flag)) + "([ \"]|$)")))
                ++tags;
        EXPECT_EQ(tags, 1);
    }
}

TEST(ManPage, ExamplesStandApartFromTheOptionTexts) {
    if (std::system("command -v groff >/dev/null") != 0)
        GTEST_SKIP() << "groff is not installed";
    const std::vector<std::string> lines = Lines(Rendered(PDF417_MAN_PAGE));
    bool exampleFound = false;
    for (const std::string &line : lines) {
        const size_t text = line.find_first_not_of(' ');
        if (text == std::string::npos)
            continue;
        // When the command starts at the first non-blank column, nothing but indentation stands
        // before it on the line.
        const size_t command = line.find("pdf417-encode \"ABC\" --ecc 5 -o abc.png");
        if (command != std::string::npos) {
            EXPECT_EQ(command, text) << "an example on a line of its own: " << line;
            EXPECT_GT(text, 7u) << "indented below its option: " << line;
            exampleFound = true;
        }
        // No option's text runs into a command.
        if (line.find("error-correction level, 0 to 8") != std::string::npos) {
            EXPECT_EQ(line.find("pdf417-encode"), std::string::npos) << line;
        }
    }
    // Without this, a page that had lost the example would pass, since the checks in the loop run
    // just on matching lines.
    EXPECT_TRUE(exampleFound);
}

TEST(ManPage, ListsWhatOneSymbolHoldsAsThePluginAnswers) {
    const std::string page = ReadFile(PDF417_MAN_PAGE);
    for (int level = 0; level <= 8; ++level) {
        SCOPED_TRACE(level);
        const TempDir dir;
        // The figures are read from the complaint about a message that does not fit, so the length
        // has to be beyond the capacity at level 0 as well as at level 8.
        WriteFile(dir / "long.txt", std::string(2049, 'A'));
        const RunResult r = RunTool({"-i", dir / "long.txt", "--ecc", std::to_string(level), "-o", "-"});
        std::smatch said;
        ASSERT_TRUE(std::regex_search(
            r.err, said,
            std::regex("holds up to ([0-9]+) bytes of upper-case text or digits, or up to ([0-9]+) bytes")));
        // The table is searched in the page source, as a line of two spaces, the level and two
        // numbers, such as "  2  1836  1101". The newlines at both ends keep other text off the
        // row.
        std::smatch row;
        ASSERT_TRUE(
            std::regex_search(page, row, std::regex("\n  " + std::to_string(level) + " +([0-9]+) +([0-9]+)\n")));
        EXPECT_EQ(row[1].str(), said[1].str());
        EXPECT_EQ(row[2].str(), said[2].str());
    }
}

} // namespace

namespace {

TEST(ManPage, TheEncodePagesCapacityTableIsThePluginsAnswer) {
    const std::string encodePage = ReadFile(PDF417_ENCODE_PAGE);
    const size_t begin = encodePage.find("<!-- capacity-table -->");
    const size_t end = encodePage.find("<!-- /capacity-table -->");
    ASSERT_NE(begin, std::string::npos);
    ASSERT_NE(end, std::string::npos);
    // The table is cut out between its markers so that a similar row elsewhere in the page cannot
    // satisfy the search.
    const std::string table = encodePage.substr(begin, end - begin);
    const std::string page = ReadFile(PDF417_MAN_PAGE);
    for (int level = 0; level <= 8; ++level) {
        SCOPED_TRACE(level);
        std::smatch row;
        ASSERT_TRUE(
            std::regex_search(page, row, std::regex("\n  " + std::to_string(level) + " +([0-9]+) +([0-9]+)\n")));
        // The man page's figures serve as the reference here. The test before this one ties them
        // to the plug-in's answer, so the two tests together tie this table to the plug-in.
        EXPECT_NE(table.find("| " + std::to_string(level) + " | " + row[1].str() + " | " + row[2].str() + " |"),
                  std::string::npos)
            << table;
    }
}

} // namespace
