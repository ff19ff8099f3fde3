#pragma once

#include <string>
#include <vector>

#include "CommandLineText.h"
#include "ToolErrors.h"

// A tool's option table, read by its parser and by GroupTexts for its
// --help and man page: "--name" or "-c", a value always the next argument.

template <typename Options> struct ToolFlag {
    const char *longName;  // an operand's own name, such as IMAGE
    char shortName;        // 0: none
    const char *valueName; // nullptr: takes no value
    bool valueOptional;    // kept for the texts' shape; these tools take no --name=value
    const char *text;
    std::vector<const char *> examples;
    void (*apply)(Options &, const std::string &value, const std::string &flag); // nullptr: an operand
};

template <typename Options> struct ToolFlagGroup {
    const char *title;
    const char *note; // nullptr: none
    std::vector<ToolFlag<Options>> flags;
};

// arg as "--name" or "-c"; nullptr when the table has no such flag.
template <typename Options>
const ToolFlag<Options> *FindToolFlag(const std::vector<ToolFlagGroup<Options>> &groups, const std::string &arg) {
    for (const ToolFlagGroup<Options> &g : groups)
        for (const ToolFlag<Options> &f : g.flags) {
            if (f.apply == nullptr)
                continue;
            if (arg == std::string("--") + f.longName || (f.shortName != 0 && arg == std::string("-") + f.shortName))
                return &f;
        }
    return nullptr;
}

// Applies every flag of argv in order; anything that does not start with a
// hyphen (or is "-" alone) goes to operand(options, arg).  Throws UsageError.
template <typename Options, typename Operand>
void ParseToolFlags(int argc, const char *const *argv, const std::vector<ToolFlagGroup<Options>> &groups,
                    Options &options, const Operand &operand) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg.size() < 2 || arg[0] != '-') {
            operand(options, arg);
            continue;
        }
        const ToolFlag<Options> *flag = FindToolFlag(groups, arg);
        if (flag == nullptr)
            throw UsageError("unknown option " + arg);
        std::string value;
        if (flag->valueName != nullptr) {
            if (i + 1 >= argc)
                throw UsageError(arg + " needs a value");
            value = argv[++i];
        }
        flag->apply(options, value, arg);
    }
}
