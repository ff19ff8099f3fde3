#include "Usage.h"

#include <cstring>
#include <vector>

#include "OptionTable.h"

namespace {

constexpr size_t kWidth = 80;
constexpr size_t kTextColumn = 26;
constexpr size_t kExampleIndent = 28;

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
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// "-i, --input FILE|-", "--verify[=raw]", "MESSAGE".
std::string FlagTag(const Flag &f) {
    if (f.apply == nullptr)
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

// Roff text: backslashes escaped, option-like hyphens made minus signs so
// that a copied command works, a leading dot or quote kept from being a
// request.
std::string Roff(const std::string &text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\\') {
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
    std::string out = Replace(Replace(text, "\\", "\\e"), "-", "\\-");
    if (!out.empty() && (out[0] == '.' || out[0] == '\''))
        out = "\\&" + out;
    return out;
}

std::string RoffTag(const Flag &f) {
    if (f.apply == nullptr)
        return std::string(".I ") + f.longName + "\n";
    std::string tag = ".B ";
    if (f.shortName != 0)
        tag += std::string("\\-") + f.shortName + ", ";
    tag += "\\-\\-" + RoffLiteral(f.longName);
    if (f.valueName != nullptr)
        tag = ".BI \"" + tag.substr(3) + (f.valueOptional ? "\" [= " : "\" \" ") + RoffLiteral(f.valueName) +
              (f.valueOptional ? " ]" : "");
    return tag + "\n";
}

void AppendExamples(std::string &out, const std::vector<const char *> &examples) {
    out += ".RS\n.PP\n.RS 4\n.EX\n";
    for (const char *e : examples)
        out += RoffLiteral(e) + "\n";
    out += ".EE\n.RE\n.RE\n";
}

void AppendSection(std::string &out, const char *title, const std::vector<const char *> &paragraphs,
                   const std::string &pluginPath) {
    if (paragraphs.empty())
        return;
    out += std::string(".SH ") + title + "\n";
    bool first = true;
    for (const char *p : paragraphs) {
        if (!first)
            out += ".PP\n";
        first = false;
        out += Roff(Replace(p, "@PLUGIN@", pluginPath)) + "\n";
    }
}

} // namespace

const char *ShortUsage() {
    return "usage: pdf417-encode [options] MESSAGE -o FILE.png|.pbm|.svg|-\n"
           "       pdf417-encode [options] -i FILE|- -o FILE\n"
           "       pdf417-encode [options] --batch FILE [--output-pattern 'label-%04d.png']\n"
           "       pdf417-encode --info | --version | --help\n"
           "Try 'pdf417-encode --help' for every option.\n";
}

std::string HelpText(const std::string &capacity) {
    const ToolText &t = TheToolText();
    std::string out = std::string("pdf417-encode: ") + t.name +
                      ", as a host application does, and write them as "
                      "PNG, PBM or SVG.\n\n";
    bool firstForm = true;
    for (const char *form : t.synopsis) {
        out += std::string(firstForm ? "Usage: " : "  or:  ") + "pdf417-encode " + form + "\n";
        firstForm = false;
    }
    for (const FlagGroup &g : FlagGroups()) {
        out += std::string("\n") + g.title + "\n";
        if (g.note != nullptr)
            AppendParagraph(out, std::string("(") + g.note + ")", 2);
        if (g.note != nullptr && std::strcmp(g.title, "Message") == 0 && !capacity.empty())
            AppendParagraph(out, capacity, 2);
        for (const Flag &f : g.flags) {
            const std::string tag = "  " + FlagTag(f);
            const std::vector<std::string> text = Wrap(f.text, kWidth - kTextColumn);
            for (size_t i = 0; i < text.size(); ++i) {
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
    }
    out += "\nFiles:\n";
    for (const char *p : t.files)
        AppendParagraph(out, Replace(p, "@PLUGIN@", "the install's library folder"), 2);
    out += "\nExit status:\n";
    for (const char *p : t.exitStatus)
        AppendParagraph(out, p, 2);
    return out;
}

std::string ManPage(const std::string &version, const std::string &date, const std::string &pluginPath,
                    const std::string &capacityTable) {
    const ToolText &t = TheToolText();
    std::string out = ".TH PDF417\\-ENCODE 1 \"" + date + "\" \"Orvane PDF417 " + version + "\" \"User Commands\"\n";
    out += ".SH NAME\npdf417\\-encode \\- " + Roff(t.name) + "\n";
    out += ".SH SYNOPSIS\n";
    bool first = true;
    for (const char *form : t.synopsis) {
        if (!first)
            out += ".br\n";
        first = false;
        out += ".B pdf417\\-encode\n" + RoffLiteral(form) + "\n";
    }
    AppendSection(out, "DESCRIPTION", t.description, pluginPath);
    out += ".SH OPTIONS\n";
    for (const FlagGroup &g : FlagGroups()) {
        out += std::string(".SS \"") + g.title + "\"\n";
        if (g.note != nullptr)
            out += ".PP\n" + Roff(std::string(g.note)) + ".\n";
        if (std::strcmp(g.title, "Message") == 0 && !capacityTable.empty())
            out += capacityTable;
        for (const Flag &f : g.flags) {
            out += ".TP\n" + RoffTag(f) + Roff(f.text) + ".\n";
            AppendExamples(out, f.examples);
        }
    }
    AppendSection(out, "EXIT STATUS", t.exitStatus, pluginPath);
    AppendSection(out, "ENVIRONMENT", t.environment, pluginPath);
    AppendSection(out, "FILES", t.files, pluginPath);
    out += ".SH EXAMPLES\n";
    for (const auto &[what, command] : t.examples) {
        out += ".PP\n" + Roff(what) + "\n.PP\n.RS 4\n.EX\n" + RoffLiteral(command) + "\n.EE\n.RE\n";
    }
    out += ".SH SEE ALSO\n";
    for (const char *s : t.seeAlso)
        out += Roff(s) + "\n";
    return out;
}
