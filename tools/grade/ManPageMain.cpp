// pdf417-grade-manpage: writes pdf417-grade's man page from the tool's own
// option table.  Run at build time.
//   pdf417-grade-manpage VERSION DATE OUT

#include <cstdio>
#include <exception>
#include <string>

#include "GradeCommandLine.h"
#include "OutputFile.h"
#include "StandardOutput.h"

int main(int argc, char **argv) {
    GuardStandardStreams();
    if (argc != 4) {
        std::fprintf(stderr, "usage: pdf417-grade-manpage VERSION DATE OUT\n");
        return 2;
    }
    try {
        NewFileMode();
        const std::string page = GradeManPage(argv[1], argv[2]);
        OutputFile out(argv[3], false);
        out.Stream().Write(page.data(), page.size());
        out.Finish();
        out.Commit();
    } catch (const std::exception &e) {
        std::fprintf(stderr, "pdf417-grade-manpage: %s\n", e.what());
        return 1;
    }
    return FinishStandardOutput("pdf417-grade-manpage", 0);
}
