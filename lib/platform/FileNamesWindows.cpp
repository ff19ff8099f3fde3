/*
 * Opens files through the wide call; a name that cannot be converted fails like an open, not by
 * exception.
 */
#include "FileNames.h"

#include <cerrno>
#include <stdexcept>

#include "WindowsText.h"

std::FILE *OpenFile(const std::string &name, const char *mode) {
    try {
        return _wfopen(WideText(name).c_str(), WideText(mode).c_str());
    } catch (const std::invalid_argument &) {
        errno = EILSEQ;
        return nullptr;
    }
}
