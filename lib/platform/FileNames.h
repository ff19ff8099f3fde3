#pragma once

#include <cstdio>
#include <string>

// Files by the names the tools are given: bytes on POSIX; UTF-8 on Windows,
// turned into UTF-16 at the system's call, so that any name a user can type
// opens.

// std::fopen by such a name; null with errno set when it fails (EILSEQ for a
// name that is not UTF-8, on Windows).
std::FILE *OpenFile(const std::string &name, const char *mode);
