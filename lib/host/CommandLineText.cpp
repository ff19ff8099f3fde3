/*
 * Turns one ToolPage into two texts: plain help wrapped to 80 columns and a man page in roff.
 * HelpText and ManPage append section after section to one string, and each option goes through
 * AppendOption for help and AppendManOptions for the man page. Option and section prose first has
 * its placeholders filled, from inHelp or inManPage, and is then wrapped or escaped, so the values
 * put in are wrapped or escaped too. Example commands are not filled: help prints them as they
 * are, the man page through RoffLiteral.
 */
#include "CommandLineText.h"

#include <cctype>

namespace {

// Option text starts at column 26, which leaves it 54 characters a line; examples sit two deeper
// and are not wrapped, so a command stays on one line.
constexpr size_t kWidth = 80;
constexpr size_t kTextColumn = 26;
constexpr size_t kExampleIndent = 28;

// Breaks only at spaces and drops extra ones. A word longer than width is not cut but overruns a
// line of its own, and empty text gives no lines.
std::vector<std::string> Wrap(const std::string &text, size_t width) {
    std::vector<std::string> lines;
    std::string line;
    size_t i = 0;
    while (i < text.size()) {
        const size_t space = text.find(' ', i);
        const std::string word = text.substr(i, space == std::string::npos ? std::string::npos : space - i);
        i = space == std::string::npos ? text.size() : space + 1;
        if (word.empty())
            continue;
        // The 1 is the space before the word: at width 54, a line of 48 takes a word of 5 letters
        // but not one of 6.
        if (!line.empty() && line.size() + 1 + word.size() > width) {
            lines.push_back(line);
            line.clear();
        }
        line += (line.empty() ? "" : " ") + word;
    }
    if (!line.empty())
        lines.push_back(line);
    return lines;
}

std::string Replace(std::string text, const std::string &from, const std::string &to) {
    // The search goes on behind the inserted text, so a value that contains its own placeholder is
    // not expanded again.
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

std::string Filled(std::string text, const Placeholders &placeholders) {
    // Applied in list order, so a value that contains a later placeholder has that one filled too.
    for (const auto &[name, value] : placeholders)
        text = Replace(text, name, value);
    return text;
}

// "-i, --input FILE|-", "--verify[=raw]", "MESSAGE".
std::string FlagTag(const OptionText &f) {
    if (f.operand)
        return f.longName;
    std::string tag;
    if (f.shortName != 0)
        tag += std::string("-") + f.shortName + ", ";
    tag += std::string("--") + f.longName;
    if (f.valueName != nullptr)
        tag += f.valueOptional ? std::string("[=") + f.valueName + "]" : std::string(" ") + f.valueName;
    return tag;
}

void AppendParagraph(std::string &out, const std::string &text, size_t indent) {
    for (const std::string &l : Wrap(text, kWidth - indent))
        out += std::string(indent, ' ') + l + "\n";
}

void AppendOption(std::string &out, const OptionText &f, const Placeholders &placeholders) {
    const std::string tag = "  " + FlagTag(f);
    const std::vector<std::string> text = Wrap(Filled(f.text, placeholders), kWidth - kTextColumn);
    for (size_t i = 0; i < text.size(); ++i) {
        // The tag shares the first line if two spaces still fit before the text column, so up to
        // 24 characters with its indent: "  -i, --input FILE|-" has 20 and is padded with 6. A
        // longer tag gets a line to itself.
        if (i == 0 && tag.size() + 2 <= kTextColumn)
            out += tag + std::string(kTextColumn - tag.size(), ' ') + text[i] + "\n";
        else if (i == 0)
            out += tag + "\n" + std::string(kTextColumn, ' ') + text[i] + "\n";
        else
            out += std::string(kTextColumn, ' ') + text[i] + "\n";
    }
    for (const char *e : f.examples)
        out += std::string(kExampleIndent, ' ') + e + "\n";
}

void AppendHelpSection(std::string &out, const char *title, const std::vector<const char *> &paragraphs,
                       const Placeholders &placeholders) {
    // An empty list drops the heading as well.
    if (paragraphs.empty())
        return;
    out += std::string("\n") + title + ":\n";
    for (const char *p : paragraphs)
        AppendParagraph(out, Filled(p, placeholders), 2);
}

// Roff text: backslashes escaped, option-like hyphens made minus signs so
// that a copied command works, a leading dot or quote kept from being a
// request.
std::string Roff(const std::string &text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\\') {
            // Tests the source text, not out, so both hyphens of --grade are changed while the one
            // in well-known stays.
            out += "\\e";
        } else if (c == '-' && (i == 0 || text[i - 1] == ' ' || text[i - 1] == '-' || text[i - 1] == '(' ||
                                text[i - 1] == '\'' || text[i - 1] == '|' || text[i - 1] == '[')) {
            out += "\\-";
        } else {
            out += c;
        }
    }
    if (!out.empty() && (out[0] == '.' || out[0] == '\''))
        out = "\\&" + out;
    return out;
}

// In an example every hyphen is the command's.
std::string RoffLiteral(const std::string &text) {
    // Backslashes go first: the other way round, the backslash just put before a hyphen would be
    // escaped itself, and the hyphen would come out as \e-.
    std::string out = Replace(Replace(text, "\\", "\\e"), "-", "\\-");
    if (!out.empty() && (out[0] == '.' || out[0] == '\''))
        out = "\\&" + out;
    return out;
}

std::string RoffTag(const OptionText &f) {
    if (f.operand)
        return std::string(".I ") + f.longName + "\n";
    std::string tag = ".B ";
    if (f.shortName != 0)
        tag += std::string("\\-") + f.shortName + ", ";
    tag += "\\-\\-" + RoffLiteral(f.longName);
    // Swaps the leading ".B " for .BI and quotes the names, since their inner space would
    // otherwise split them into two macro arguments: .BI "\-i, \-\-input" " " FILE.
    if (f.valueName != nullptr)
        tag = ".BI \"" + tag.substr(3) + (f.valueOptional ? "\" [= " : "\" \" ") + RoffLiteral(f.valueName) +
              (f.valueOptional ? " ]" : "");
    return tag + "\n";
}

void AppendExamples(std::string &out, const std::vector<const char *> &examples) {
    // Indents twice, undone by the two .RE at the end; .EX turns filling off, so each example
    // keeps its own line.
    out += ".RS\n.PP\n.RS 4\n.EX\n";
    for (const char *e : examples)
        out += RoffLiteral(e) + "\n";
    out += ".EE\n.RE\n.RE\n";
}

void AppendManSection(std::string &out, const char *title, const std::vector<const char *> &paragraphs,
                      const Placeholders &placeholders) {
    if (paragraphs.empty())
        return;
    out += std::string(".SH ") + title + "\n";
    bool first = true;
    for (const char *p : paragraphs) {
        if (!first)
            out += ".PP\n";
        first = false;
        out += Roff(Filled(p, placeholders)) + "\n";
    }
}

std::string Upper(std::string text) {
    // toupper is defined only for unsigned char values and EOF, and a plain char may be negative.
    for (char &c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

void AppendManOptions(std::string &out, const ToolPage &page) {
    out += ".SH OPTIONS\n";
    for (const OptionGroupText &g : page.groups) {
        out += std::string(".SS \"") + g.title + "\"\n";
        if (g.note != nullptr)
            out += ".PP\n" + Roff(Filled(g.note, page.inManPage)) + ".\n";
        // Already roff, so it is neither filled nor escaped.
        out += g.manExtra;
        for (const OptionText &f : g.options) {
            // The period is added here, so the table's texts come without a final one.
            out += ".TP\n" + RoffTag(f) + Roff(Filled(f.text, page.inManPage)) + ".\n";
            AppendExamples(out, f.examples);
        }
    }
}

} // namespace

std::string HelpText(const ToolPage &page) {
    const ToolText &t = *page.text;
    std::string out = page.program + ": " + page.headline + "\n\n";
    bool firstForm = true;
    for (const char *form : t.synopsis) {
        // Both leads are seven characters wide, which lines the forms up.
        out += std::string(firstForm ? "Usage: " : "  or:  ") + page.program + " " + form + "\n";
        firstForm = false;
    }
    for (const OptionGroupText &g : page.groups) {
        out += std::string("\n") + g.title + "\n";
        if (g.note != nullptr)
            AppendParagraph(out, "(" + Filled(g.note, page.inHelp) + ")", 2);
        if (!g.helpExtra.empty())
            AppendParagraph(out, g.helpExtra, 2);
        for (const OptionText &f : g.options)
            AppendOption(out, f, page.inHelp);
    }
    AppendHelpSection(out, "Files", t.files, page.inHelp);
    AppendHelpSection(out, "Exit status", t.exitStatus, page.inHelp);
    return out;
}

std::string ManPage(const ToolPage &page, const std::string &version, const std::string &date) {
    const ToolText &t = *page.text;
    const std::string program = RoffLiteral(page.program);
    // Upper works on the escaped name, whose \- has no letter to change: pdf417-grade gives
    // PDF417\-GRADE.
    std::string out = ".TH " + Upper(program) + " 1 \"" + date + "\" \"Orvane PDF417 " + version +
                      "\" \"User Commands\"\n";
    out += ".SH NAME\n" + program + " \\- " + Roff(t.name) + "\n";
    out += ".SH SYNOPSIS\n";
    bool first = true;
    for (const char *form : t.synopsis) {
        // Without the break, roff would fill the forms into one paragraph.
        if (!first)
            out += ".br\n";
        first = false;
        out += ".B " + program + "\n" + RoffLiteral(form) + "\n";
    }
    AppendManSection(out, "DESCRIPTION", t.description, page.inManPage);
    AppendManOptions(out, page);
    AppendManSection(out, "EXIT STATUS", t.exitStatus, page.inManPage);
    AppendManSection(out, "ENVIRONMENT", t.environment, page.inManPage);
    AppendManSection(out, "FILES", t.files, page.inManPage);
    out += ".SH EXAMPLES\n";
    for (const auto &[what, command] : t.examples)
        out += ".PP\n" + Roff(what) + "\n.PP\n.RS 4\n.EX\n" + RoffLiteral(command) + "\n.EE\n.RE\n";
    out += ".SH SEE ALSO\n";
    for (const char *s : t.seeAlso)
        out += Roff(s) + "\n";
    return out;
}
