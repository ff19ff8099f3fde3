#include "SharedLibrary.h"

#include "ProgramFolder.h"

#include <dlfcn.h>
#include <unistd.h>

#ifndef PDF417_PLUGIN_FILE
#define PDF417_PLUGIN_FILE "liborvane_pdf417.so"
#endif
// Where an install puts the plug-in, relative to the program's folder.
#ifndef PDF417_PLUGIN_INSTALL_RELATIVE_DIR
#define PDF417_PLUGIN_INSTALL_RELATIVE_DIR "../lib/orvane-pdf417"
#endif

// Beside the program, then where an install puts it, wherever the installed
// tree has been moved, then the build tree's top level, where the plug-in is
// built for a program in <build>/tools.
std::vector<std::string> DefaultPluginPaths() {
    const std::string dir = ProgramFolder();
    if (dir.empty())
        return {};
    return {dir + "/" PDF417_PLUGIN_FILE, dir + "/" PDF417_PLUGIN_INSTALL_RELATIVE_DIR "/" PDF417_PLUGIN_FILE,
            dir + "/../" PDF417_PLUGIN_FILE};
}

std::string RequestedPluginPath(const std::string &given) {
    return given.find('/') == std::string::npos ? "./" + given : given;
}

bool PluginFileExists(const std::string &path) { return access(path.c_str(), F_OK) == 0; }

void *OpenSharedLibrary(const std::string &path, std::string &why) {
    void *handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        const char *error = dlerror();
        why = error != nullptr ? error : "cannot be loaded";
    }
    return handle;
}

GetZephrinPMPInterfaceFn FindPluginEntry(void *library) {
    return reinterpret_cast<GetZephrinPMPInterfaceFn>(dlsym(library, "GetZephrinPMPInterface"));
}

void CloseSharedLibrary(void *library) { dlclose(library); }
