#pragma once

#include <string>
#include <vector>

struct Options;

// The one description of the command line: what the parser accepts, and
// what --help and the man page say about it, so that the three cannot drift.

struct Flag {
    const char *longName;
    char shortName;        // 0: none
    const char *valueName; // nullptr: takes no value
    bool valueOptional;    // only as --name=value
    const char *text;      // plain sentences, wrapped when shown
    std::vector<const char *> examples;
    void (*apply)(Options &, const std::string &value, const std::string &flag);
    bool symbolSetting = false; // sent as a record, so --params-only would drop it

    bool TakesValue() const { return valueName != nullptr && !valueOptional; }
};

struct FlagGroup {
    const char *title;
    const char *note; // nullptr: none
    std::vector<Flag> flags;
};

const std::vector<FlagGroup> &FlagGroups();

const Flag *FindLongFlag(const std::string &name);
const Flag *FindShortFlag(char name);

// The prose around the flags.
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

const ToolText &TheToolText();
