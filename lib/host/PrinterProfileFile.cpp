/*
 * Reads and writes printer profiles as JSON files, with one bounded reader behind both directions.
 * Reading reports file and profile faults as a UsageError that starts with the flag and the path.
 * Writing reads the text back where it can, and commits only after it matches.
 */
#include "PrinterProfileFile.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "Json.h"
#include "OutputFile.h"
#include "ToolErrors.h"

namespace {

struct FileCloser {
    void operator()(std::FILE *f) const { std::fclose(f); }
};

// The whole of a regular file, up to the JSON reader's bound; what is wrong
// otherwise, with an empty result.
std::string ReadBounded(const std::string &path, std::string &problem) {
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) {
        problem = std::string("cannot read it: ") + std::strerror(errno);
        return {};
    }
    // Tested before the open, because fopen on a pipe without a writer would block.
    if (!S_ISREG(st.st_mode)) {
        problem = "not a regular file";
        return {};
    }
    const std::unique_ptr<std::FILE, FileCloser> f(std::fopen(path.c_str(), "rb"));
    if (!f) {
        problem = std::string("cannot read it: ") + std::strerror(errno);
        return {};
    }
    std::string text;
    char buffer[1 << 14];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f.get())) > 0) {
        text.append(buffer, n);
        // Tested after each chunk, so the text passes the bound by at most one buffer of 16384
        // bytes.
        if (text.size() > grading::kJsonMaxBytes) {
            problem = "over " + std::to_string(grading::kJsonMaxBytes) + " bytes: no printer profile is that long";
            return {};
        }
    }
    if (std::ferror(f.get()))
        problem = "cannot read it";
    return text;
}

} // namespace

grading::PrinterProfile ReadPrinterProfileFile(const std::string &path, const std::string &flag) {
    std::string problem;
    const std::string text = ReadBounded(path, problem);
    // The problem text decides, not an empty result: an empty file is read without a problem and
    // goes on to the profile reader.
    if (!problem.empty())
        throw UsageError(flag + " " + path + ": " + problem);
    try {
        return grading::ReadPrinterProfile(text);
    } catch (const grading::ProfileError &e) {
        throw UsageError(flag + " " + path + ": " + e.what());
    }
}

void WritePrinterProfileFile(const std::string &path, const grading::PrinterProfile &profile) {
    const std::string json = grading::PrinterProfileJson(profile);
    OutputFile file(path, false);
    file.Stream().Write(json.data(), json.size());
    file.Finish();
    const std::string written = file.ReadBackPath();
    if (!written.empty()) {
        std::string problem;
        // The left side runs first and fills problem before it is tested. A mismatch throws, so
        // Commit is not reached.
        if (ReadBounded(written, problem) != json || !problem.empty())
            throw ToolError("cannot write " + path + ": it does not read back as written");
    }
    file.Commit();
}
