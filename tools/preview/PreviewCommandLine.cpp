/*
 * Turns the command line into PreviewOptions and makes the help text and man page from the same
 * table. Each entry of kGroups holds an option's documentation beside the function that stores its
 * value, so parsing and documentation change together. PreviewPage joins those entries with the
 * prose of kText and the site folder, and both the help and the man page are made from its result.
 * Only the short usage is written by hand.
 */
#include "PreviewCommandLine.h"

#include <filesystem>

#include "Numbers.h"
#include "ProgramFolder.h"
#include "ToolFlags.h"

// Where an install puts the site, relative to the program's folder.
#ifndef PDF417_PREVIEW_SITE_FROM_BIN
#define PDF417_PREVIEW_SITE_FROM_BIN "../share/orvane-pdf417/preview"
#endif

namespace {

// An entry gives the long name, the short letter or 0, the value's name or nullptr for a plain
// switch, the help text, examples and the setter. A setter gets the options, the value and the
// flag's name for messages. The table is built during static initialization, so nothing here may
// be called from another file's static initializer.
const std::vector<ToolFlagGroup<PreviewOptions>> kGroups = {
    {"Serving",
     nullptr,
     {
         {"port",
          0,
          "N",
          false,
          "the port on 127.0.0.1 to serve on, 1 to 65535 (default 8417); 0 takes any free port, which the address "
          "printed names",
          {"pdf417-preview --port 9000"},
          [](PreviewOptions &o, const std::string &v, const std::string &f) {
              // Zero is let through because it asks for any free port. The upper bound keeps the
              // value well within an int.
              o.port = static_cast<int>(ParseInteger(v, 0, 65535, f));
          }},
         {"root",
          0,
          "DIR",
          false,
          "serve the site in DIR instead of the installed one (default @SITE@), such as a build tree's",
          {"pdf417-preview --root build-wasm/preview/site"},
          [](PreviewOptions &o, const std::string &v, const std::string &) { o.root = v; }},
     }},
    {"Program",
     nullptr,
     {
         {"help",
          'h',
          nullptr,
          false,
          "print this text",
          {"pdf417-preview --help"},
          [](PreviewOptions &o, const std::string &, const std::string &) { o.help = true; }},
         {"version",
          0,
          nullptr,
          false,
          "print the program's version",
          {"pdf417-preview --version"},
          [](PreviewOptions &o, const std::string &, const std::string &) { o.version = true; }},
     }},
};

// @SITE@ stands here and in the help of --root for the site folder, which PreviewPage supplies; a
// new token would need an entry there too.
const ToolText kText = {
    "serve the PDF417 preview page on this machine",
    {"[--port N] [--root DIR]", "--help | --version"},
    {"pdf417-preview serves the Orvane PDF417 preview on 127.0.0.1 alone and prints its address, to open in a "
     "browser on this machine: a page that draws and grades the symbol as its settings change, with the records a "
     "host would send, through the plug-in's own code compiled to WebAssembly, and whose downloads are the files "
     "pdf417-encode writes. Once loaded the page needs no server; any static web server can serve the same folder.",
     "Only the files inside the site folder are served: GET and HEAD of a regular file, each with the Content-Type "
     "a browser needs (text/javascript for a script, application/wasm for the module). A folder is never listed; "
     "a hidden name, a path out of the folder, a link leading out of it and any other method are refused. Ctrl-C "
     "(SIGINT) or SIGTERM stops it."},
    {"@SITE@: the page, its scripts, styles, WebAssembly module and service worker, found from the program's own "
     "folder, wherever the installed tree is moved."},
    {"0 when stopped by SIGINT (Ctrl-C) or SIGTERM;",
     "1 when there is no site folder, or the port cannot be listened on (another server has it, or it is below 1024 "
     "for a user);",
     "2 on a usage error."},
    {"pdf417-preview reads no environment variable."},
    {{"Serve the installed preview, then open the address it prints:", "pdf417-preview"},
     {"On another port:", "pdf417-preview --port 9000"},
     {"The site of a build tree (scripts/preview --build-only):", "pdf417-preview --root build-wasm/preview/site"}},
    {"pdf417-encode(1), pdf417-grade(1)"},
};

// The page keeps a pointer to kText, which therefore has to outlive it, as a namespace constant
// does.
ToolPage PreviewPage(const std::string &site) {
    return {"pdf417-preview",
            "serve the PDF417 preview page on 127.0.0.1, for a browser on this machine.",
            &kText,
            GroupTexts(kGroups),
            {{"@SITE@", site}},
            {{"@SITE@", site}}};
}

} // namespace

PreviewOptions ParsePreviewCommandLine(int argc, const char *const *argv) {
    PreviewOptions o;
    // This handler gets an argument that is not an option; the program takes none, so it ends in a
    // usage error.
    ParseToolFlags(argc, argv, kGroups, o, [](PreviewOptions &, const std::string &arg) {
        throw UsageError("no argument is taken but options: '" + arg + "'");
    });
    return o;
}

// Not made from kGroups: an option added there has to be added here by hand, and in the synopsis
// of kText.
const char *PreviewShortUsage() {
    return "usage: pdf417-preview [--port N] [--root DIR]\n"
           "       pdf417-preview --help | --version\n";
}

std::string InstalledSite() {
    const std::string folder = ProgramFolder();
    // With the default suffix, a program in /usr/bin gives /usr/share/orvane-pdf417/preview. When
    // the program's folder is unknown, the path is taken from the working directory instead.
    const std::filesystem::path site = std::filesystem::path(folder.empty() ? "." : folder) /
                                       PDF417_PREVIEW_SITE_FROM_BIN;
    // Only the text of the path is tidied: the disk is not consulted, links are not resolved and
    // the folder need not exist.
    return site.lexically_normal().string();
}

std::string PreviewHelpText(const std::string &site) { return HelpText(PreviewPage(site)); }

// The site comes from the caller because the page is written at build time, when the running
// program's own folder is not that of the install.
std::string PreviewManPage(const std::string &version, const std::string &date, const std::string &site) {
    return ManPage(PreviewPage(site), version, date);
}
