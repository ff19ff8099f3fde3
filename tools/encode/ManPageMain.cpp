// pdf417-encode-manpage: writes pdf417-encode's man page from the tool's own
// option table, with what one symbol holds at every level as the plug-in
// answers.  Run at build time.
//   pdf417-encode-manpage PLUGIN VERSION DATE INSTALLED-PLUGIN-PATH OUT

#include <cstdio>
#include <exception>
#include <string>

#include "Capacity.h"
#include "OutputFile.h"
#include "Plugin.h"
#include "StandardOutput.h"
#include "Usage.h"

namespace {

// PDF417 has error-correction levels 0 to 8, so the loop below asks for nine rows.
constexpr int32_t kLevels = 9;

// The library is declared before the encoder made from it, so on return, or when a measurement
// throws, the encoder is destroyed first and the library last.
std::string CapacityTable(const std::string &pluginPath) {
    const PluginLibrary plugin(pluginPath);
    const PluginEncoder encoder(plugin);
    std::string table = ".PP\nThe longest message one symbol holds at each error-correction level (\\-\\-ecc), as "
                        "the plug-in answers, in bytes of upper-case text or digits and of other data; text "
                        "that switches between upper and lower case, digits and punctuation fits less, and a "
                        "message that does not fit is refused with how much of it does:\n.PP\n.RS 4\n.nf\n"
                        "level   text   other data\n";
    for (int32_t level = 0; level < kLevels; ++level) {
        const SymbolCapacity c = MeasureCapacity(encoder, level);
        char row[64];
        // Both sizes are padded to five characters, so the columns stay in line inside the no-fill
        // block that .nf opens and .fi closes.
        std::snprintf(row, sizeof row, "  %d    %5zu   %5zu\n", level, c.textBytes, c.binaryBytes);
        table += row;
    }
    return table + ".fi\n.RE\n";
}

int Run(int argc, char **argv) {
    // The count includes the program's own name, so exactly five arguments are accepted.
    if (argc != 6) {
        std::fprintf(stderr, "usage: pdf417-encode-manpage PLUGIN VERSION DATE INSTALLED-PLUGIN-PATH OUT\n");
        return 2;
    }
    try {
        NewFileMode();
        // The page is built whole before OUT is opened, so an exception while the plug-in is
        // loaded or measured leaves OUT alone.
        const std::string page = ManPage(argv[2], argv[3], argv[4], CapacityTable(argv[1]));
        OutputFile out(argv[5], false);
        out.Stream().Write(page.data(), page.size());
        out.Finish();
        // Commit comes last, after everything is written and finished; an exception before it
        // skips it and ends in status 1.
        out.Commit();
        return 0;
    } catch (const std::exception &e) {
        std::fprintf(stderr, "pdf417-encode-manpage: %s\n", e.what());
        return 1;
    }
}

} // namespace

int main(int argc, char **argv) {
    GuardStandardStreams();
    return FinishStandardOutput("pdf417-encode-manpage", Run(argc, argv));
}
