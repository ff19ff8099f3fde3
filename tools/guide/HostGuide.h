#pragma once

#include <string>
#include <vector>

// The host-facing documentation of the plug-in, in markdown: parameter tables
// read from the plug-in's own default tables and the tool's scheme table, the
// status table from the tool's status names, and the loading example.  The
// hosts page (docs/hosts.md) carries the same sections between markers, and
// the Windows package the whole guide.

// One section that the hosts page carries between markers.
struct GuideSection {
    std::string name; // as it appears in the marker
    std::string text; // markdown, ending in a line end
};

// Throws std::runtime_error where the tables contradict each other: a scheme
// whose selectors the plug-in does not detect as that scheme, a status
// without a host meaning or a host meaning without a status.
std::vector<GuideSection> GuideSections();

// The whole guide for this release.
std::string HostGuide(const std::string &version);
