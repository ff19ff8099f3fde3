/*
 * Describes pdf417-encode's help and man page as one ToolPage, built from the same flag groups,
 * and passes it to the HelpText and ManPage overloads that take a page. Each caller fills in only
 * its own capacity text and leaves the other empty.
 */
#include "Usage.h"

#include <cstring>

#include "CommandLineText.h"
#include "OptionTable.h"

namespace {

// capacity: a paragraph for --help; capacityTable: the man page's rows.
ToolPage EncodePage(const std::string &capacity, const std::string &capacityTable) {
    ToolPage page{"pdf417-encode",
                  std::string(TheToolText().name) + ", as a host application does, and write them as PNG, PBM or SVG.",
                  &TheToolText(),
                  GroupTexts(FlagGroups()),
                  {{"@PLUGIN@", "the install's library folder"}},
                  {}};
    // The capacity text goes under the group titled exactly "Message"; were that title changed,
    // the text would silently drop out of both pages.
    for (OptionGroupText &g : page.groups)
        if (std::strcmp(g.title, "Message") == 0) {
            g.helpExtra = capacity;
            g.manExtra = capacityTable;
        }
    return page;
}

} // namespace

const char *ShortUsage() {
    return "usage: pdf417-encode [options] MESSAGE -o FILE.png|.pbm|.svg|-\n"
           "       pdf417-encode [options] -i FILE|- -o FILE\n"
           "       pdf417-encode [options] --batch FILE [--output-pattern 'label-%04d.png']\n"
           "       pdf417-encode --info | --version | --help\n"
           "Try 'pdf417-encode --help' for every option.\n";
}

std::string HelpText(const std::string &capacity) { return HelpText(EncodePage(capacity, {})); }

std::string ManPage(const std::string &version, const std::string &date, const std::string &pluginPath,
                    const std::string &capacityTable) {
    ToolPage page = EncodePage({}, capacityTable);
    // The assignment replaces the whole list, so the man page shows the installed path for
    // @PLUGIN@.
    page.inManPage = {{"@PLUGIN@", pluginPath}};
    return ManPage(page, version, date);
}
