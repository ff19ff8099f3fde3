#include "OutputFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>

#include "ToolErrors.h"

namespace {

constexpr size_t kBufferBytes = 1 << 16;
constexpr int kMaxLinks = 40; // as the kernel's own limit

// The folder part with its slash, or "" for a bare name.
std::string Folder(const std::string &path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// The file a chain of symlinks ends at, which need not exist yet.
std::string FollowLinks(const std::string &name) {
    std::string path = name;
    for (int hops = 0; hops < kMaxLinks; ++hops) {
        struct stat st {};
        if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
            return path;
        std::vector<char> target(PATH_MAX + 1);
        const ssize_t n = readlink(path.c_str(), target.data(), target.size() - 1);
        if (n < 0)
            throw FileError("cannot write " + name, errno);
        const std::string link(target.data(), static_cast<size_t>(n));
        path = link.front() == '/' ? link : Folder(path).append(link);
    }
    throw FileError("cannot write " + name, ELOOP);
}

// Every byte, through short writes and interruptions.
void WriteAll(int fd, const char *data, size_t size, const std::string &name) {
    for (size_t done = 0; done < size;) {
        const ssize_t n = ::write(fd, data + done, size - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            throw FileError("cannot write " + name, errno);
        done += static_cast<size_t>(n);
    }
}

} // namespace

mode_t NewFileMode() {
    static const mode_t mode = [] {
        const mode_t mask = umask(0);
        umask(mask);
        return static_cast<mode_t>(0666 & ~mask);
    }();
    return mode;
}

OutputStream::OutputStream(int fd, std::string name) : fd(fd), name(std::move(name)) {
    buffer.reserve(kBufferBytes);
}

void OutputStream::Write(const void *data, size_t size) {
    if (buffer.size() + size > kBufferBytes)
        Flush();
    const char *bytes = static_cast<const char *>(data);
    if (size >= kBufferBytes)
        WriteAll(fd, bytes, size, name);
    else
        buffer.insert(buffer.end(), bytes, bytes + size);
}

void OutputStream::Flush() {
    std::vector<char> pending;
    pending.swap(buffer);
    buffer.reserve(kBufferBytes);
    WriteAll(fd, pending.data(), pending.size(), name);
}

OutputFile::OutputFile(const std::string &path) : name(path == "-" ? "standard output" : path) {
    struct stat st {};
    if (path == "-") {
        fd = STDOUT_FILENO;
        ownFd = false;
    } else if (stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
        // Neither created nor truncated: it is not ours to replace.
        fd = open(path.c_str(), O_WRONLY | O_CLOEXEC);
        if (fd < 0)
            throw FileError("cannot write " + name, errno);
    } else {
        finalPath = FollowLinks(path);
        struct stat existing {};
        replacing = stat(finalPath.c_str(), &existing) == 0;
        std::string pattern = Folder(finalPath) + "." + finalPath.substr(Folder(finalPath).size()) + ".XXXXXX";
        fd = mkostemp(pattern.data(), O_CLOEXEC);
        if (fd < 0)
            throw FileError("cannot write " + name, errno);
        tempPath = pattern;
        const mode_t mode = replacing ? existing.st_mode & 07777 : NewFileMode();
        if (fchmod(fd, mode) != 0)
            throw FileError("cannot write " + name, errno);
        if (replacing && fchown(fd, existing.st_uid, existing.st_gid) != 0) {
            // Only root may give a file away; the file stays ours.
        }
    }
    stream = std::make_unique<OutputStream>(fd, name);
}

OutputFile::~OutputFile() {
    if (ownFd && fd >= 0)
        close(fd);
    if (!committed && !tempPath.empty())
        unlink(tempPath.c_str());
}

void OutputFile::Finish() {
    stream->Flush();
    if (replacing && fsync(fd) != 0)
        throw FileError("cannot write " + name, errno);
    if (ownFd) {
        const int closing = fd;
        fd = -1;
        if (close(closing) != 0)
            throw FileError("cannot write " + name, errno);
    }
}

void OutputFile::Commit() {
    if (tempPath.empty()) {
        committed = true;
        return;
    }
    if (rename(tempPath.c_str(), finalPath.c_str()) != 0)
        throw FileError("cannot write " + name, errno);
    committed = true;
}
