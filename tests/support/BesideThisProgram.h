#pragma once

// Windows programs of the tests find the files they run or load beside
// themselves, whatever the search path would find first.

#if defined(_WIN32)
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <stdexcept>
#include <string>

namespace testsupport {

// A bare file name is the file beside the running program; a path is kept.
inline std::string BesideThisProgram(const std::string &name) {
    if (name.find_first_of("/\\:") != std::string::npos)
        return name;
    char self[MAX_PATH];
    const DWORD n = GetModuleFileNameA(nullptr, self, MAX_PATH);
    if (n == 0 || n == MAX_PATH)
        throw std::runtime_error("GetModuleFileNameA failed");
    const std::string program(self, n);
    return program.substr(0, program.find_last_of("\\/") + 1) + name;
}

} // namespace testsupport
#endif
