#pragma once

#include <string>
#include <utility>
#include <vector>

// What a tool's --help and man page are made of, and how both are written
// from it, so that every tool's two texts come from its one option table.

// The prose around the options.
struct ToolText {
    const char *name;                   // what the tool is, in a line
    std::vector<const char *> synopsis; // after the program name, one form a line
    std::vector<const char *> description;
    std::vector<const char *> files;
    std::vector<const char *> exitStatus;
    std::vector<const char *> environment;
    std::vector<std::pair<const char *, const char *>> examples; // what it does, the command
    std::vector<const char *> seeAlso;
};

// One option or operand as the texts show it.
struct OptionText {
    const char *longName;  // an operand's own name, such as IMAGE
    char shortName;        // 0: none
    const char *valueName; // nullptr: takes no value
    bool valueOptional;    // only as --name=value
    const char *text;      // plain sentences, wrapped when shown
    std::vector<const char *> examples;
    bool operand;
};

struct OptionGroupText {
    const char *title;
    const char *note; // nullptr: none
    std::vector<OptionText> options;
    std::string helpExtra; // a paragraph after the note in --help
    std::string manExtra;  // roff after the note in the man page
};

// Placeholders in the prose, such as @PLUGIN@, with what they stand for.
using Placeholders = std::vector<std::pair<std::string, std::string>>;

struct ToolPage {
    std::string program;  // pdf417-grade
    std::string headline; // the first line of --help, after "program: "
    const ToolText *text;
    std::vector<OptionGroupText> groups;
    Placeholders inHelp;
    Placeholders inManPage;
};

// --help: the synopsis, every option with its examples, the files and the
// exit status.
std::string HelpText(const ToolPage &page);

// The man page in roff: NAME, SYNOPSIS, DESCRIPTION, OPTIONS, EXIT STATUS,
// ENVIRONMENT, FILES, EXAMPLES and SEE ALSO.  date: YYYY-MM-DD.
std::string ManPage(const ToolPage &page, const std::string &version, const std::string &date);

// The texts of a tool's option table, whose flags have the members of
// OptionText and an apply function, none for an operand.
template <typename Group> std::vector<OptionGroupText> GroupTexts(const std::vector<Group> &groups) {
    std::vector<OptionGroupText> texts;
    for (const Group &g : groups) {
        OptionGroupText t{g.title, g.note, {}, {}, {}};
        for (const auto &f : g.flags)
            t.options.push_back(
                {f.longName, f.shortName, f.valueName, f.valueOptional, f.text, f.examples, f.apply == nullptr});
        texts.push_back(std::move(t));
    }
    return texts;
}
