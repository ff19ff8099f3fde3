// pdf417-preview-manpage: writes pdf417-preview's man page from the tool's
// own option table.  Run at build time.
//   pdf417-preview-manpage VERSION DATE INSTALLED-SITE OUT

#include <cstdio>
#include <exception>
#include <string>

#include "OutputFile.h"
#include "PreviewCommandLine.h"
#include "StandardOutput.h"

int main(int argc, char **argv) {
    GuardStandardStreams();
    if (argc != 5) {
        std::fprintf(stderr, "usage: pdf417-preview-manpage VERSION DATE INSTALLED-SITE OUT\n");
        return 2;
    }
    try {
        NewFileMode();
        const std::string page = PreviewManPage(argv[1], argv[2], argv[3]);
        OutputFile out(argv[4], false);
        out.Stream().Write(page.data(), page.size());
        out.Finish();
        out.Commit();
    } catch (const std::exception &e) {
        std::fprintf(stderr, "pdf417-preview-manpage: %s\n", e.what());
        return 1;
    }
    return FinishStandardOutput("pdf417-preview-manpage", 0);
}
