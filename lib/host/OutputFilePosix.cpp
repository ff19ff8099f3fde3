#include "OutputFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

#include "Interrupts.h"
#include "OutputFileRules.h"
#include "ToolErrors.h"

namespace {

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

} // namespace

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

long CurrentProcessId() { return getpid(); }

mode_t NewFileMode() {
    static const mode_t mode = [] {
        const mode_t mask = umask(0);
        umask(mask);
        return static_cast<mode_t>(0666 & ~mask);
    }();
    return mode;
}

namespace {

// Where unnamed files cannot be made, or a test asks for the named ones.
bool UnnamedFilesRefused(int error) { return error == EOPNOTSUPP || error == EISDIR || error == EINVAL; }

bool NamedFilesForced() {
    static const bool forced = [] {
        const char *v = std::getenv("PDF417_ENCODE_NO_TMPFILE");
        return v != nullptr && std::strcmp(v, "1") == 0;
    }();
    return forced;
}

// Whether we may write the file: its permission bits, even for root, who
// passes every access check.  A read-only file system is an error of its own,
// as no flag can help there.
bool Writable(const std::string &path, const struct stat &st, const std::string &name) {
    if (faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0) {
        if (errno == EROFS)
            throw FileError("cannot write " + name, EROFS);
        return false;
    }
    return (st.st_mode & 0222) != 0;
}

std::string ProcPath(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

// A hidden file of ours that its run left behind: a regular file of exactly
// the form, not a link of either kind, owned by us, made by a process that
// has ended (not by this one), and old enough not to be in flight.
bool IsLeftover(int folder, const std::string &name) {
    const long pid = HiddenNameOwner(name);
    if (pid <= 0 || pid == getpid())
        return false;
    struct stat st {};
    if (fstatat(folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode) ||
        st.st_uid != geteuid() || st.st_nlink != 1)
        return false;
    if (kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH)
        return false;
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    const double age = static_cast<double>(now.tv_sec - st.st_ctim.tv_sec) +
                       static_cast<double>(now.tv_nsec - st.st_ctim.tv_nsec) / 1e9;
    return age >= kLeftoverAge;
}

} // namespace

void SweepFolder(const std::string &folder) {
    const int fd = open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    DIR *dir = fdopendir(fd);
    if (dir == nullptr) {
        close(fd);
        return;
    }
    std::vector<std::string> leftovers;
    while (const dirent *entry = readdir(dir))
        if (entry->d_name[0] == '.' && IsLeftover(fd, entry->d_name))
            leftovers.emplace_back(entry->d_name);
    for (const std::string &name : leftovers)
        unlinkat(fd, name.c_str(), 0);
    closedir(dir);
}

OutputFile::OutputFile(const std::string &path, bool force) : name(path == "-" ? "standard output" : path) {
    struct stat st {};
    if (path == "-") {
        fd = STDOUT_FILENO;
    } else if (stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
        // Neither created nor truncated: it is not ours to replace.
        fd = open(path.c_str(), O_WRONLY | O_CLOEXEC);
        if (fd < 0)
            throw FileError("cannot write " + name, errno);
    } else {
        finalPath = FollowLinks(path);
        struct stat existing {};
        replacing = stat(finalPath.c_str(), &existing) == 0;
        if (replacing && !force && !Writable(finalPath, existing, name))
            throw ReadOnlyFileError("cannot write " + name + ": it is read-only, so it is left as it was");
        const mode_t fileMode = replacing ? existing.st_mode & 07777 : NewFileMode();
        const std::string folder = Folder(finalPath);
        SweepLeftoversOnce(folder);
        if (!NamedFilesForced()) {
            fd = open(folder.empty() ? "." : folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
            if (fd >= 0)
                mode = Mode::Unnamed;
            else if (!UnnamedFilesRefused(errno))
                throw FileError("cannot write " + name, errno);
        }
        if (mode != Mode::Unnamed) {
            std::string pattern = HiddenPrefix(folder, finalPath.substr(folder.size())) + "XXXXXX";
            fd = mkostemp(pattern.data(), O_CLOEXEC);
            if (fd < 0)
                throw FileError("cannot write " + name, errno);
            tempPath = pattern;
            mode = Mode::Named;
            inFlight = std::make_unique<InFlightFile>(tempPath);
        }
        if (fchmod(fd, fileMode) != 0)
            throw FileError("cannot write " + name, errno);
        if (replacing && fchown(fd, existing.st_uid, existing.st_gid) != 0) {
            // Only root may give a file away; the file stays ours.
        }
    }
    stream = std::make_unique<OutputStream>(fd, name);
}

OutputFile::~OutputFile() {
    if (mode != Mode::Direct && fd >= 0)
        close(fd);
    if (!committed && mode == Mode::Named)
        unlink(tempPath.c_str());
}

void OutputFile::Finish() {
    stream->Flush();
    if (replacing && fsync(fd) != 0)
        throw FileError("cannot write " + name, errno);
    if (mode == Mode::Named) {
        const int closing = fd;
        fd = -1;
        if (close(closing) != 0)
            throw FileError("cannot write " + name, errno);
    }
}

std::string OutputFile::ReadBackPath() const {
    switch (mode) {
    case Mode::Unnamed:
        return ProcPath(fd);
    case Mode::Named:
        return tempPath;
    case Mode::Direct:
        break;
    }
    return {};
}

bool OutputFile::LinkNoReplace(const std::string &path) {
    if (mode == Mode::Named) {
        if (link(tempPath.c_str(), path.c_str()) == 0)
            return true;
    } else {
        if (linkat(AT_FDCWD, ProcPath(fd).c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0)
            return true;
        // Without /proc, only a privileged process may link a descriptor.
        if (errno == ENOENT && linkat(fd, "", AT_FDCWD, path.c_str(), AT_EMPTY_PATH) == 0)
            return true;
    }
    if (errno == EEXIST)
        return false;
    throw FileError("cannot write " + name, errno);
}

void OutputFile::Commit() {
    if (mode == Mode::Direct) {
        committed = true;
        return;
    }
    if (mode == Mode::Unnamed) {
        if (replacing || !LinkNoReplace(finalPath))
            ReplaceThroughHiddenName();
        committed = true;
        close(fd);
        fd = -1;
        return;
    }
    if (rename(tempPath.c_str(), finalPath.c_str()) != 0)
        throw FileError("cannot write " + name, errno);
    committed = true;
    inFlight.reset();
}

void OutputFile::ReplaceThroughHiddenName() {
    // Linked in under a hidden name, then renamed over, so that the target is
    // whole at every moment; a run killed in between leaves the hidden name,
    // which a later run sweeps.
    const std::string folder = Folder(finalPath);
    const std::string prefix = HiddenPrefix(folder, finalPath.substr(folder.size()));
    for (int attempt = 0; attempt < kHiddenAttempts; ++attempt) {
        const std::string hidden = prefix + HiddenRandom();
        const InFlightFile interrupted(hidden);
        if (!LinkNoReplace(hidden))
            continue;
        if (rename(hidden.c_str(), finalPath.c_str()) != 0) {
            const int error = errno;
            unlink(hidden.c_str());
            throw FileError("cannot write " + name, error);
        }
        return;
    }
    throw FileError("cannot write " + name, EEXIST);
}

std::string OutputFile::CommitBeside(const std::string &suffix, const std::string &extension) {
    if (mode == Mode::Direct)
        throw ToolError("cannot keep " + name + " apart: it is written directly");
    for (int attempt = 1; attempt <= kBesideAttempts; ++attempt) {
        const std::string beside = BesideName(finalPath, suffix, extension, attempt);
        if (!LinkNoReplace(beside))
            continue;
        committed = true;
        if (mode == Mode::Named) {
            unlink(tempPath.c_str());
            inFlight.reset();
        } else {
            close(fd);
            fd = -1;
        }
        // Named as the user named the target, for the message.
        return BesideName(name, suffix, extension, attempt);
    }
    throw ToolError(BesideNamesTaken(name, suffix, extension));
}
