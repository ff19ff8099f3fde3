#include "SharedLibrary.h"

#include <windows.h>

#include <stdexcept>

#include "ProgramFolder.h"
#include "WindowsText.h"

#ifndef PDF417_PLUGIN_FILE
#define PDF417_PLUGIN_FILE "orvane_pdf417.dll"
#endif

namespace {

// The full path of a relative one, as the loader would otherwise search for it.
std::wstring FullPath(const std::wstring &path) {
    const DWORD needed = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
    if (needed == 0)
        return path;
    std::wstring full(needed, L'\0');
    const DWORD n = GetFullPathNameW(path.c_str(), needed, full.data(), nullptr);
    if (n == 0 || n >= needed)
        return path;
    full.resize(n);
    return full;
}

} // namespace

// Beside the program: the zip's layout, and the build tree's, where the DLL is
// copied beside the tool.
std::vector<std::string> DefaultPluginPaths() {
    const std::string dir = ProgramFolder();
    if (dir.empty())
        return {};
    return {dir + "\\" PDF417_PLUGIN_FILE};
}

std::string RequestedPluginPath(const std::string &given) {
    return given.find_first_of("/\\:") == std::string::npos ? ".\\" + given : given;
}

bool PluginFileExists(const std::string &path) {
    try {
        return GetFileAttributesW(WideText(path).c_str()) != INVALID_FILE_ATTRIBUTES;
    } catch (const std::invalid_argument &) {
        return false;
    }
}

void *OpenSharedLibrary(const std::string &path, std::string &why) {
    std::wstring wide;
    try {
        wide = FullPath(WideText(path));
    } catch (const std::invalid_argument &) {
        why = "the name is not UTF-8";
        return nullptr;
    }
    // A library that cannot be loaded is told in the message, never in a
    // dialog box that waits for someone to close it.
    DWORD previousMode = 0;
    SetThreadErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX, &previousMode);
    // Its own dependencies from its own folder, not the program's.
    HMODULE module = LoadLibraryExW(wide.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    const DWORD error = GetLastError();
    SetThreadErrorMode(previousMode, nullptr);
    if (module == nullptr)
        why = WindowsErrorText(error);
    return reinterpret_cast<void *>(module);
}

GetZephrinPMPInterfaceFn FindPluginEntry(void *library) {
    const FARPROC entry = GetProcAddress(static_cast<HMODULE>(library), "GetZephrinPMPInterface");
    // Through the generic function pointer type, which any other converts from.
    return reinterpret_cast<GetZephrinPMPInterfaceFn>(reinterpret_cast<void (*)()>(entry));
}

void CloseSharedLibrary(void *library) { FreeLibrary(static_cast<HMODULE>(library)); }
