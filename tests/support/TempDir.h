/*
 * Ties a uniquely named directory to an object's lifetime: the constructor creates it, operator/
 * names files in it and the destructor removes the tree.
 */
#pragma once

// A fresh directory for one test, removed with everything in it.  POSIX only.

#include <stdlib.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <system_error>

namespace testsupport {

class TempDir {
public:
    TempDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "pdf417-test-XXXXXX").string();
        // mkdtemp overwrites the X's in place, so pattern holds the real name afterwards.
        if (mkdtemp(pattern.data()) == nullptr)
            throw std::runtime_error("mkdtemp failed");
        path = pattern;
    }
    ~TempDir() {
        // With an error code to fill, a failed removal does not throw out of the destructor.
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
    TempDir(const TempDir &) = delete;
    TempDir &operator=(const TempDir &) = delete;

    std::string operator/(const std::string &name) const { return (path / name).string(); }
    const std::filesystem::path &Path() const { return path; }

private:
    std::filesystem::path path;
};

} // namespace testsupport
