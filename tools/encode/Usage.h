#pragma once

#include <string>

// The few lines printed after a usage error.
const char *ShortUsage();

// --help: every flag with its examples, from the one option table.
// capacity, when not empty, is a line on what one symbol holds.
std::string HelpText(const std::string &capacity);

// The man page in roff, from the same table.  capacityTable: the rows of
// what one symbol holds at each level, already in roff; pluginPath: where
// the install puts the plug-in; date: of the page, YYYY-MM-DD.
std::string ManPage(const std::string &version, const std::string &date, const std::string &pluginPath,
                    const std::string &capacityTable);
