#pragma once

#include <cstring>
#include <stdexcept>
#include <string>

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

// A read-only file that is left as it was; a tool with --force says so.
class ReadOnlyFileError : public ToolError {
public:
    using ToolError::ToolError;
};

// A failed system call on a file, with the system's reason.
class FileError : public ToolError {
public:
    FileError(const std::string &what, int error) : ToolError(what + ": " + std::strerror(error)), error(error) {}
    int Errno() const { return error; }

private:
    int error;
};
