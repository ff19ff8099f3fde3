// pdf417-host-guide: writes the host guide, or a markdown file with its
// generated sections made anew, to standard output.  It never writes a file.
#include <cstdio>
#include <exception>
#include <iostream>
#include <string>

#include "HostGuide.h"
#include "ReadmeSections.h"
#include "StandardOutput.h"

namespace {

// Both forms take exactly one argument after the command word, which is why Run insists on an argc
// of 3.
const char kUsage[] = "usage: pdf417-host-guide guide VERSION    the host guide, markdown\n"
                      "       pdf417-host-guide readme FILE      FILE with its generated sections made anew\n";

int Run(int argc, char **argv) {
    if (argc != 3) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    const std::string command = argv[1];
    const std::string argument = argv[2];
    try {
        // The whole text is built in memory before a byte goes out, so a table contradiction or an
        // unreadable FILE leaves standard output empty.
        std::string out;
        if (command == "guide")
            out = HostGuide(argument);
        else if (command == "readme")
            out = SpliceSections(ReadMarkdown(argument), GuideSections());
        else {
            std::fputs(kUsage, stderr);
            return 2;
        }
        std::fwrite(out.data(), 1, out.size(), stdout);
    } catch (const std::exception &e) {
        // Only readme has a file to name here; the argument of guide is a version.
        std::cerr << "pdf417-host-guide: " << (command == "readme" ? argument + ": " : "") << e.what() << "\n";
        return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char **argv) {
    GuardStandardStreams();
    // Run has to return its status rather than exit, since FinishStandardOutput takes it and gives
    // the process's exit status.
    return FinishStandardOutput("pdf417-host-guide", Run(argc, argv));
}
