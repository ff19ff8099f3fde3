#pragma once

#include <optional>
#include <string>

// The files of the site folder as the server hands them out: only regular
// files inside it, reached by a request's path.

class SiteFolder {
public:
    // Throws ToolError when root is not a folder holding index.html.
    explicit SiteFolder(const std::string &root);

    const std::string &Root() const { return root; }

    // The file a request path names ("/", "/index.html", "/a%20b.js"), as
    // an absolute path inside the folder; nothing for a path that names no
    // regular file inside it (a folder, a hidden or dot name, a link out of
    // it, a malformed escape, a NUL).
    std::optional<std::string> Resolve(const std::string &requestPath) const;

private:
    std::string root; // absolute, without links
};

// The Content-Type of a file, by its extension.
const char *ContentTypeOf(const std::string &path);
