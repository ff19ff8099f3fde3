#pragma once

#include <string>
#include <vector>

#include "zephrin_pmp.h"

// What PluginLibrary asks of the platform's loader: dlopen on POSIX,
// LoadLibraryExW on Windows.  One source a platform.

// Where the plug-in is looked for when no path is given, in that order.
std::vector<std::string> DefaultPluginPaths();
// The path to load for one the user gave: a bare name would make the loader
// search its own path, and a user means a file.
std::string RequestedPluginPath(const std::string &given);
bool PluginFileExists(const std::string &path);
// The loaded library, or null with the loader's reason in why.
void *OpenSharedLibrary(const std::string &path, std::string &why);
// The library's GetZephrinPMPInterface; null when it has none.
GetZephrinPMPInterfaceFn FindPluginEntry(void *library);
void CloseSharedLibrary(void *library);
