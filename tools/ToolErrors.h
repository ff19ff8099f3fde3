#pragma once

#include <stdexcept>

// A mistake on the command line: reported with the short usage, exit 2.
class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Anything else that stops the tool: a file, the plug-in, a failed check; exit 1.
class ToolError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
