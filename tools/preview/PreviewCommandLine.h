#pragma once

#include <optional>
#include <string>

// Everything pdf417-preview's command line asks for.
struct PreviewOptions {
    bool help = false, version = false;
    int port = 8417;
    std::optional<std::string> root;
};

// Throws UsageError for anything it cannot make sense of.
PreviewOptions ParsePreviewCommandLine(int argc, const char *const *argv);

const char *PreviewShortUsage();

// The site folder of the install this program belongs to.
std::string InstalledSite();

// --help and the man page, from the one option table.  site: the folder
// the install serves.
std::string PreviewHelpText(const std::string &site);
std::string PreviewManPage(const std::string &version, const std::string &date, const std::string &site);
