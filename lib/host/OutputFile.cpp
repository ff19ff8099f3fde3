#include "OutputFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>
#include <set>

#include "Interrupts.h"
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

OutputStream::OutputStream(int fd, std::string name) : fd(fd), name(std::move(name)) { buffer.reserve(kBufferBytes); }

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

// "label.png" with suffix ".unverified" and extension ".png", try 2:
// "label.png.unverified-2.png".
std::string BesideName(const std::string &path, const std::string &suffix, const std::string &extension, int attempt) {
    return path + suffix + (attempt > 1 ? "-" + std::to_string(attempt) : std::string()) + extension;
}

constexpr int kBesideAttempts = 100;

// The hidden name a file has while it is on its way to its target:
// ".label.png.pdf417-tmp-PID-XXXXXX", the process's id and six letters or
// digits.  Only names of exactly this form are ever swept as leftovers.
constexpr const char *kHiddenTag = ".pdf417-tmp-";
constexpr size_t kHiddenRandom = 6;
// Room for the tag, the id and the letters within a name's 255 bytes.
constexpr size_t kHiddenBaseBytes = 200;
constexpr int kHiddenAttempts = 100;
// A leftover is swept only once it is this many seconds old: a live run holds
// its hidden name between two system calls.
constexpr double kLeftoverAge = 1;

bool HiddenRandomChar(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); }

std::string HiddenPrefix(const std::string &folder, const std::string &base) {
    return folder + "." + base.substr(0, kHiddenBaseBytes) + kHiddenTag + std::to_string(getpid()) + "-";
}

// Six letters and digits, different on every call.
std::string HiddenRandom() {
    static std::atomic<uint64_t> calls{0};
    static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    uint64_t x = calls.fetch_add(1) * 0x9E3779B97F4A7C15u ^
                 static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    x ^= x >> 31;
    x *= 0xBF58476D1CE4E5B9u;
    x ^= x >> 27;
    std::string out;
    for (size_t i = 0; i < kHiddenRandom; ++i, x /= 62)
        out += kAlphabet[x % 62];
    return out;
}

// The process id in a hidden name of exactly the tool's form; 0 for any
// other name.
pid_t HiddenNameOwner(const std::string &name) {
    const size_t tag = name.rfind(kHiddenTag);
    if (name.size() < 2 || name[0] != '.' || tag == std::string::npos || tag < 2)
        return 0;
    const size_t digits = tag + std::strlen(kHiddenTag);
    const size_t dash = name.find('-', digits);
    if (dash == std::string::npos || dash == digits || dash - digits > 9 || name.size() != dash + 1 + kHiddenRandom)
        return 0;
    pid_t pid = 0;
    for (size_t i = digits; i < dash; ++i) {
        if (name[i] < '0' || name[i] > '9')
            return 0;
        pid = pid * 10 + (name[i] - '0');
    }
    for (size_t i = dash + 1; i < name.size(); ++i)
        if (!HiddenRandomChar(name[i]))
            return 0;
    return pid;
}

// A hidden file of ours that its run left behind: a regular file of exactly
// the form, not a link of either kind, owned by us, made by a process that
// has ended (not by this one), and old enough not to be in flight.
bool IsLeftover(int folder, const std::string &name) {
    const pid_t pid = HiddenNameOwner(name);
    if (pid <= 0 || pid == getpid())
        return false;
    struct stat st {};
    if (fstatat(folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode) ||
        st.st_uid != geteuid() || st.st_nlink != 1)
        return false;
    if (kill(pid, 0) == 0 || errno != ESRCH)
        return false;
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    const double age = static_cast<double>(now.tv_sec - st.st_ctim.tv_sec) +
                       static_cast<double>(now.tv_nsec - st.st_ctim.tv_nsec) / 1e9;
    return age >= kLeftoverAge;
}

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

// Each folder once a run, before the run's first file there.
void SweepLeftoversOnce(const std::string &folder) {
    static std::mutex mutex;
    static std::set<std::string> swept;
    const std::lock_guard<std::mutex> lock(mutex);
    if (swept.insert(folder).second)
        SweepFolder(folder);
}

} // namespace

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
    throw ToolError("cannot keep the image beside " + name + ": " + BesideName(name, suffix, extension, 1) +
                    " and the next " + std::to_string(kBesideAttempts - 1) + " names are taken");
}
