/*
 * Cuts the running program's module path at its last separator.
 */
#include "ProgramFolder.h"

#include <windows.h>

#include "WindowsText.h"

std::string ProgramFolder() {
    std::wstring buffer(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (n == 0)
            return {};
        // A result equal to the buffer size means a truncated path, so the buffer doubles and the
        // call repeats.
        if (n < buffer.size()) {
            buffer.resize(n);
            break;
        }
        buffer.resize(buffer.size() * 2);
    }
    const size_t slash = buffer.find_last_of(L"\\/");
    return slash == std::wstring::npos ? std::string() : Utf8Text(buffer.substr(0, slash));
}
