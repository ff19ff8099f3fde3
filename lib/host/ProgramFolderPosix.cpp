/*
 * Follows the /proc/self/exe link and cuts the path at its last slash; readlink adds no
 * terminating zero, so the count bounds the text.
 */
#include "ProgramFolder.h"

#include <unistd.h>

#include <climits>
#include <vector>

std::string ProgramFolder() {
    std::vector<char> buffer(PATH_MAX + 1);
    const ssize_t n = readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
    if (n <= 0)
        return {};
    const std::string exe(buffer.data(), static_cast<size_t>(n));
    const size_t slash = exe.rfind('/');
    return slash == std::string::npos ? std::string() : exe.substr(0, slash);
}
