#include "SiteFiles.h"

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <memory>

#include "Numbers.h"
#include "ToolErrors.h"

namespace {

struct ContentType {
    const char *extension;
    const char *type;
};

// What a browser needs to run each: a module script or service worker must
// be JavaScript, and WebAssembly streams only as application/wasm.
constexpr ContentType kContentTypes[] = {
    {".html", "text/html; charset=utf-8"},
    {".js", "text/javascript; charset=utf-8"},
    {".mjs", "text/javascript; charset=utf-8"},
    {".wasm", "application/wasm"},
    {".css", "text/css; charset=utf-8"},
    {".png", "image/png"},
    {".svg", "image/svg+xml"},
    {".json", "application/json"},
    {".webmanifest", "application/manifest+json"},
    {".ico", "image/x-icon"},
    {".txt", "text/plain; charset=utf-8"},
};

std::optional<std::string> RealPath(const std::string &path) {
    const std::unique_ptr<char, decltype(&std::free)> real(realpath(path.c_str(), nullptr), &std::free);
    if (real == nullptr)
        return std::nullopt;
    return std::string(real.get());
}

// %XX escapes undone; nothing for a broken escape or a NUL.
std::optional<std::string> PercentDecoded(const std::string &text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '%') {
            const int high = i + 2 < text.size() ? HexDigitValue(text[i + 1]) : -1;
            const int low = high >= 0 ? HexDigitValue(text[i + 2]) : -1;
            if (low < 0)
                return std::nullopt;
            c = static_cast<char>(high * 16 + low);
            i += 2;
        }
        if (c == '\0')
            return std::nullopt;
        out += c;
    }
    return out;
}

// The path's names below the root, joined again; nothing when one is hidden
// or a dot name, which covers "." and "..".  A path ending in a slash names
// that folder's index.html.
std::optional<std::string> RelativeFile(const std::string &path) {
    std::string relative;
    size_t start = 1;
    while (start <= path.size()) {
        const size_t slash = path.find('/', start);
        const std::string name = path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        if (!name.empty() && name[0] == '.')
            return std::nullopt;
        if (!name.empty())
            relative += (relative.empty() ? "" : "/") + name;
        if (slash == std::string::npos)
            break;
        start = slash + 1;
    }
    if (path.back() == '/')
        relative += (relative.empty() ? "" : "/") + std::string("index.html");
    return relative;
}

} // namespace

SiteFolder::SiteFolder(const std::string &given) {
    const std::optional<std::string> real = RealPath(given);
    struct stat st {};
    if (!real || stat(real->c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        throw ToolError("no site folder at " + given);
    if (access((*real + "/index.html").c_str(), R_OK) != 0)
        throw ToolError(given + " holds no index.html: it is not the preview's site");
    root = *real;
}

std::optional<std::string> SiteFolder::Resolve(const std::string &requestPath) const {
    if (requestPath.empty() || requestPath[0] != '/' || requestPath.size() > PATH_MAX)
        return std::nullopt;
    const std::optional<std::string> decoded = PercentDecoded(requestPath);
    if (!decoded)
        return std::nullopt;
    const std::optional<std::string> relative = RelativeFile(*decoded);
    if (!relative || relative->empty())
        return std::nullopt;
    // A link is followed only to a file that is inside the folder too.
    std::optional<std::string> real = RealPath(root + "/" + *relative);
    if (!real || real->compare(0, root.size() + 1, root + "/") != 0)
        return std::nullopt;
    struct stat st {};
    if (stat(real->c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return std::nullopt;
    return real;
}

const char *ContentTypeOf(const std::string &path) {
    const size_t slash = path.rfind('/');
    const size_t dot = path.rfind('.');
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) {
        const std::string extension = path.substr(dot);
        for (const ContentType &c : kContentTypes)
            if (extension == c.extension)
                return c.type;
    }
    return "application/octet-stream";
}
