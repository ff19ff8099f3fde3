#pragma once

#include <string>
#include <vector>

// The program's arguments as the tools read them: on POSIX as they came; on
// Windows taken from the wide command line and turned into UTF-8, since the
// narrow ones lose every character the code page cannot spell.
class CommandLine {
public:
    CommandLine(int argc, char **argv);
    CommandLine(const CommandLine &) = delete;
    CommandLine &operator=(const CommandLine &) = delete;

    int Count() const { return static_cast<int>(texts.size()); }
    // argv's shape: Count() strings and a null after them.
    char **Arguments() { return pointers.data(); }

private:
    std::vector<std::string> texts;
    std::vector<char *> pointers;
};
