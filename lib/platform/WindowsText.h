#pragma once

#include <string>

// Text at the Windows API's boundary: the tools speak UTF-8, the system's
// wide calls UTF-16.

// Throws std::invalid_argument for bytes that are not UTF-8.
std::wstring WideText(const std::string &utf8);
// Unpaired surrogates become U+FFFD.
std::string Utf8Text(const std::wstring &wide);

// The errno value that means what a Windows error code means, so that a
// failure reads as it does on POSIX and is judged the same way (EIO for any
// other).
int ErrnoOfWindowsError(unsigned long code);

// The system's own words for a Windows error code, without the line end.
std::string WindowsErrorText(unsigned long code);
