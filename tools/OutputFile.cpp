/*
 * Writes an image so that its target changes only once the bytes are complete. The constructor
 * picks a direct descriptor, an unnamed temporary file or a named one; the caller fills Stream(),
 * calls Finish, may read the bytes back, and then calls Commit or CommitBeside. Finish must come
 * before either commit, since buffered bytes reach the descriptor only on a flush. The mode chosen
 * at the start decides how later steps link, rename, close and clean up, and the committed flag
 * tells the destructor whether a named temporary is still its to remove.
 */
#include "OutputFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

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
    // Links are resolved here because the final rename would replace a symlink itself, not the
    // file it points to. A failed lstat ends the walk too, so a dangling link yields the path to
    // create.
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
        // A relative target counts from the folder of the link, not the working directory:
        // "out/a.png" pointing to "../b.png" becomes "out/../b.png".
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
    // The umask can only be read by setting it, so it is set to 0 and put back at once. The static
    // keeps the result, and later calls leave the umask alone. With a umask of 022 the mode is
    // 0666 & ~022 = 0644.
    static const mode_t mode = [] {
        const mode_t mask = umask(0);
        umask(mask);
        return static_cast<mode_t>(0666 & ~mask);
    }();
    return mode;
}

OutputStream::OutputStream(int fd, std::string name) : fd(fd), name(std::move(name)) { buffer.reserve(kBufferBytes); }

void OutputStream::Write(const void *data, size_t size) {
    // Earlier bytes must go out before a block that bypasses the buffer, or the order would be
    // lost. A block of exactly kBufferBytes skips this flush only when the buffer is empty, so
    // order still holds.
    if (buffer.size() + size > kBufferBytes)
        Flush();
    const char *bytes = static_cast<const char *>(data);
    if (size >= kBufferBytes)
        WriteAll(fd, bytes, size, name);
    else
        buffer.insert(buffer.end(), bytes, bytes + size);
}

void OutputStream::Flush() {
    // The bytes are moved out before writing, so if WriteAll throws, a later Flush does not send
    // the same bytes twice.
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
// passes every access check.
bool Writable(const std::string &path, const struct stat &st) {
    // Replacing by rename needs write access to the folder, not to the file, so without this test
    // a read-only file would be replaced without complaint. AT_EACCESS checks the effective user,
    // the one the kernel goes by when opening files.
    return (st.st_mode & 0222) != 0 && faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) == 0;
}

std::string ProcPath(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

// "label.png" with suffix ".unverified" and extension ".png", try 2:
// "label.png.unverified-2.png".
std::string BesideName(const std::string &path, const std::string &suffix, const std::string &extension, int attempt) {
    return path + suffix + (attempt > 1 ? "-" + std::to_string(attempt) : std::string()) + extension;
}

constexpr int kBesideAttempts = 100;

} // namespace

OutputFile::OutputFile(const std::string &path, bool force) : name(path == "-" ? "standard output" : path) {
    struct stat st {};
    if (path == "-") {
        // From here the mode stays Direct, with finalPath and tempPath empty.
        fd = STDOUT_FILENO;
    } else if (stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
        // Neither created nor truncated: it is not ours to replace.
        fd = open(path.c_str(), O_WRONLY | O_CLOEXEC);
        if (fd < 0)
            throw FileError("cannot write " + name, errno);
    } else {
        // Reached for a regular file and for any path that stat could not resolve, including one
        // that does not exist yet.
        finalPath = FollowLinks(path);
        struct stat existing {};
        replacing = stat(finalPath.c_str(), &existing) == 0;
        if (replacing && !force && !Writable(finalPath, existing))
            throw ToolError("cannot write " + name +
                            ": it is read-only, so it is left as it was (--force replaces "
                            "it)");
        // An existing file hands on its permission bits, since the replacement is a new inode that
        // would otherwise lose them.
        const mode_t fileMode = replacing ? existing.st_mode & 07777 : NewFileMode();
        const std::string folder = Folder(finalPath);
        if (!NamedFilesForced()) {
            // O_TMPFILE takes a folder, hence "." for a bare name. It has to be the target's own
            // folder, because links and renames cannot cross file systems.
            fd = open(folder.empty() ? "." : folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
            if (fd >= 0)
                mode = Mode::Unnamed;
            else if (!UnnamedFilesRefused(errno))
                throw FileError("cannot write " + name, errno);
        }
        if (mode != Mode::Unnamed) {
            // "out/label.png" gives "out/.label.png.XXXXXX"; mkostemp overwrites the X's in place,
            // so the string then holds the real name.
            std::string pattern = folder + "." + finalPath.substr(folder.size()) + ".XXXXXX";
            fd = mkostemp(pattern.data(), O_CLOEXEC);
            if (fd < 0)
                throw FileError("cannot write " + name, errno);
            tempPath = pattern;
            mode = Mode::Named;
            inFlight = std::make_unique<InFlightFile>(tempPath);
        }
        // Both kinds of temporary start out private to the owner. fchmod ignores the umask, which
        // is why NewFileMode has already taken it off.
        if (fchmod(fd, fileMode) != 0)
            throw FileError("cannot write " + name, errno);
        if (replacing && fchown(fd, existing.st_uid, existing.st_gid) != 0) {
            // Only root may give a file away; the file stays ours.
        }
    }
    stream = std::make_unique<OutputStream>(fd, name);
}

// An unnamed file that was never linked disappears when its descriptor closes, so only a named one
// needs unlinking.
OutputFile::~OutputFile() {
    if (mode != Mode::Direct && fd >= 0)
        close(fd);
    if (!committed && mode == Mode::Named)
        unlink(tempPath.c_str());
}

void OutputFile::Finish() {
    stream->Flush();
    // Synced before the rename, so that a crash cannot leave the new name on missing data after
    // the old contents are gone. A new file has no old contents to lose, and the sync is skipped.
    if (replacing && fsync(fd) != 0)
        throw FileError("cannot write " + name, errno);
    // Closing here lets a late write error surface before the commit. An unnamed file must stay
    // open, as the descriptor is its only handle. fd is cleared first so the destructor cannot
    // close it again.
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

// Works on the complete file without moving it: a named temporary keeps its old name as well, and
// the caller removes that. Linking fails on an existing path rather than overwriting it, and that
// is what tells callers the name is taken.
bool OutputFile::LinkNoReplace(const std::string &path) {
    if (mode == Mode::Named) {
        if (link(tempPath.c_str(), path.c_str()) == 0)
            return true;
    } else {
        // The /proc entry is a symlink to the open file, so AT_SYMLINK_FOLLOW is needed to link
        // the file and not the entry.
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
        if (!LinkNoReplace(finalPath)) {
            // Replacing: linked in under a hidden name first, then renamed over,
            // so the target is whole at every moment.
            const std::string folder = Folder(finalPath);
            std::string pattern = folder + "." + finalPath.substr(folder.size()) + ".XXXXXX";
            // mkostemp serves only to find a free hidden name. Its empty file is removed again
            // because linking refuses an existing path; should another process take the name in
            // between, the commit fails and the target is untouched.
            const int placeholder = mkostemp(pattern.data(), O_CLOEXEC);
            if (placeholder < 0)
                throw FileError("cannot write " + name, errno);
            close(placeholder);
            unlink(pattern.c_str());
            if (!LinkNoReplace(pattern))
                throw FileError("cannot write " + name, EEXIST);
            if (rename(pattern.c_str(), finalPath.c_str()) != 0) {
                // Saved because unlink may overwrite errno.
                const int error = errno;
                unlink(pattern.c_str());
                throw FileError("cannot write " + name, error);
            }
        }
        committed = true;
        close(fd);
        fd = -1;
        return;
    }
    // The rename swaps the target in one step, whether or not it existed, and uses up the
    // temporary name.
    if (rename(tempPath.c_str(), finalPath.c_str()) != 0)
        throw FileError("cannot write " + name, errno);
    committed = true;
    inFlight.reset();
}

std::string OutputFile::CommitBeside(const std::string &suffix, const std::string &extension) {
    if (mode == Mode::Direct)
        throw ToolError("cannot keep " + name + " apart: it is written directly");
    // Linking is itself the test for a free name, so no other process can slip in between a check
    // and its use. Try 1 has no number; later ones run from "-2" to "-100".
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
