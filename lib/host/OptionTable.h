#pragma once

#include <string>
#include <vector>

#include "CommandLineText.h"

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

const ToolText &TheToolText();
