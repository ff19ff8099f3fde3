/*
 * Writes an image into a hidden file in the target's own folder and moves it into place at the
 * end, so a failure before the move leaves the target as it was. The constructor looks at what the
 * path names now: standard output and devices are written directly, while a file, or a name still
 * free, gets the hidden file. The order is then writing through Stream(), Finish() to flush and
 * close, and Commit() or CommitBeside() to move. Until one of those sets committed, the destructor
 * deletes the hidden file. Paths are held as UTF-8 and widened for the system calls, and failures
 * are reported under the name the user gave.
 */
#include "OutputFile.h"

#include <windows.h>
// After windows.h, which they need.
#include <aclapi.h>
#include <fcntl.h>
#include <io.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <vector>

#include "Interrupts.h"
#include "OutputFileRules.h"
#include "ToolErrors.h"
#include "WindowsText.h"

namespace {

// _write takes an unsigned count.
constexpr size_t kWriteChunk = size_t{1} << 30;
// FILETIME counts 100 ns steps.
constexpr double kFileTimeSteps = 1e7;

// The folder part with its separator, or "" for a bare name.
std::string Folder(const std::string &path) {
    // The colon counts too, so "C:label.png" gives "C:". The separator is kept so that folder and
    // name can simply be joined.
    const size_t slash = path.find_last_of("/\\:");
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// The code is a parameter so that the caller can read GetLastError() right after the failing call,
// before another call replaces it.
[[noreturn]] void ThrowWindowsError(const std::string &name, DWORD code) {
    throw FileError("cannot write " + name, ErrnoOfWindowsError(code));
}

// The two parameters differ for hidden files: path is what gets converted, name is what the user
// reads in the error.
std::wstring WidePath(const std::string &path, const std::string &name) {
    try {
        return WideText(path);
    } catch (const std::invalid_argument &) {
        throw FileError("cannot write " + name, EILSEQ);
    }
}

struct HandleCloser {
    void operator()(void *h) const { CloseHandle(h); }
};
using Handle = std::unique_ptr<void, HandleCloser>;

// CreateFileW reports failure as INVALID_HANDLE_VALUE and OpenProcess as null. Both become an
// empty Handle here, so one test serves and nothing invalid is closed.
Handle Owned(HANDLE h) { return Handle(h == INVALID_HANDLE_VALUE ? nullptr : h); }

// What a name is now; the target of a symbolic link, which stays a link.
struct Existing {
    enum class Kind { None, File, Folder, Device } kind = Kind::None;
    DWORD attributes = 0;
    std::string finalPath; // of the file a link leads to; empty for no link
};

// Empty on failure, in which case the constructor goes on with the path as given.
std::string FinalPathOf(HANDLE h) {
    std::wstring buffer(MAX_PATH, L'\0');
    DWORD n = GetFinalPathNameByHandleW(h, buffer.data(), static_cast<DWORD>(buffer.size()), FILE_NAME_NORMALIZED);
    // On success n is the length without the terminating null, and for a short buffer it is the
    // size needed with it. A path of 300 characters returns 301 for the first buffer of 260, then
    // 300 for one of 301.
    if (n >= buffer.size()) {
        buffer.resize(n);
        n = GetFinalPathNameByHandleW(h, buffer.data(), static_cast<DWORD>(buffer.size()), FILE_NAME_NORMALIZED);
    }
    // Also catches a path that has grown between the two calls.
    if (n == 0 || n >= buffer.size())
        return {};
    buffer.resize(n);
    return Utf8Text(buffer);
}

Existing Look(const std::wstring &path, const std::string &name) {
    Existing existing;
    // Access 0 asks for attributes alone, so a file that may not be read or written can still be
    // looked at. FILE_FLAG_BACKUP_SEMANTICS is needed to open a folder, and a link is followed to
    // its target.
    const Handle h = Owned(CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                       OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!h) {
        const DWORD error = GetLastError();
        // A missing folder is a different error, ERROR_PATH_NOT_FOUND, and throws below.
        if (error == ERROR_FILE_NOT_FOUND)
            return existing;
        ThrowWindowsError(name, error);
    }
    // Must come before the file information is asked for, which a device such as NUL does not
    // have.
    if (GetFileType(h.get()) != FILE_TYPE_DISK) {
        existing.kind = Existing::Kind::Device;
        return existing;
    }
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(h.get(), &info))
        ThrowWindowsError(name, GetLastError());
    existing.attributes = info.dwFileAttributes;
    existing.kind = (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ? Existing::Kind::Folder : Existing::Kind::File;
    // The handle has followed the link, so info describes the target. This second query describes
    // the name itself and shows whether it is a link.
    const DWORD own = GetFileAttributesW(path.c_str());
    if (own != INVALID_FILE_ATTRIBUTES && (own & FILE_ATTRIBUTE_REPARSE_POINT))
        existing.finalPath = FinalPathOf(h.get());
    return existing;
}

// Takes over h: on failure it is closed here, and on success _close on the descriptor closes it,
// so the caller must not. _O_BINARY keeps the runtime from turning each "\n" byte of the image
// into "\r\n".
int DescriptorOf(HANDLE h, const std::string &name) {
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(h), _O_BINARY | _O_WRONLY);
    if (fd < 0) {
        const int error = errno;
        CloseHandle(h);
        throw FileError("cannot write " + name, error);
    }
    return fd;
}

// Moves from over to, keeping a read-only target read-only.
bool MoveOver(const std::wstring &from, const std::wstring &to, DWORD &error) {
    // MoveFileExW does not replace a read-only file, so the attribute is taken off for the move. A
    // missing target gives INVALID_FILE_ATTRIBUTES and counts as writable.
    const DWORD attributes = GetFileAttributesW(to.c_str());
    const bool readOnly = attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY);
    if (readOnly)
        SetFileAttributesW(to.c_str(), attributes & ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY));
    if (!MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        // Read before the attribute is put back, as that call may replace the last error.
        error = GetLastError();
        if (readOnly)
            SetFileAttributesW(to.c_str(), attributes);
        return false;
    }
    // The name now belongs to the new file, so its own attributes are read and just the read-only
    // bit is added.
    if (readOnly)
        SetFileAttributesW(to.c_str(), GetFileAttributesW(to.c_str()) | FILE_ATTRIBUTE_READONLY);
    return true;
}

// Any doubt in opening the process counts as running, so that its file is kept;
// ERROR_INVALID_PARAMETER is how Windows reports an id that no process has.
bool ProcessRuns(long pid) {
    const Handle process = Owned(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(pid)));
    if (!process)
        return GetLastError() != ERROR_INVALID_PARAMETER; // denied: someone else's, running
    DWORD code = 0;
    // A process that has ended can still be opened while someone holds a handle to it, so its exit
    // code decides.
    return GetExitCodeProcess(process.get(), &code) && code == STILL_ACTIVE;
}

struct LocalFreer {
    void operator()(void *p) const { LocalFree(p); }
};

// Whether the file's owner is the user this process runs as.
bool OwnedByUs(const std::wstring &path) {
    // owner will point into descriptor, so the descriptor has to live until EqualSid has run, and
    // it alone is freed.
    PSID owner = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (GetNamedSecurityInfoW(path.c_str(), SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &owner, nullptr, nullptr,
                              nullptr, &descriptor) != ERROR_SUCCESS)
        return false;
    const std::unique_ptr<void, LocalFreer> ownedDescriptor(descriptor);
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token))
        return false;
    const Handle ownedToken(token);
    DWORD size = 0;
    // Meant to fail: with no buffer it just reports the size needed. The SID lies behind the
    // TOKEN_USER in the same block, hence a vector of bytes and not a plain struct.
    GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    std::vector<unsigned char> user(size);
    if (size == 0 || !GetTokenInformation(token, TokenUser, user.data(), size, &size))
        return false;
    return EqualSid(owner, reinterpret_cast<TOKEN_USER *>(user.data())->User.Sid) != FALSE;
}

// As on POSIX: a regular file of exactly the form, no link, not read-only,
// ours, made by a process that has ended (not this one), and old enough not
// to be in flight.
bool IsLeftover(const std::string &folder, const WIN32_FIND_DATAW &found) {
    // The tests go from cheap to costly: the name, then the attributes the search already
    // returned, and then calls that open the file, its process and its owner.
    const long pid = HiddenNameOwner(Utf8Text(found.cFileName));
    // Our own id is left out because another OutputFile of this run may still be writing in the
    // folder.
    if (pid <= 0 || pid == CurrentProcessId())
        return false;
    if (found.dwFileAttributes &
        (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DEVICE))
        return false;
    const std::wstring path = WideText(folder) + found.cFileName;
    // FILE_FLAG_OPEN_REPARSE_POINT opens the name itself, so a link put there since the search is
    // not followed.
    const Handle file = Owned(CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                          nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    BY_HANDLE_FILE_INFORMATION info{};
    if (!file || !GetFileInformationByHandle(file.get(), &info) || info.nNumberOfLinks != 1)
        return false;
    if (ProcessRuns(pid) || !OwnedByUs(path))
        return false;
    FILETIME now{};
    GetSystemTimeAsFileTime(&now);
    // Joins the two 32-bit halves. Present-day values pass what a double holds exactly, but the
    // rounding is a few microseconds at most, nothing against an age limit of one second.
    const auto steps = [](const FILETIME &t) {
        return static_cast<double>((static_cast<uint64_t>(t.dwHighDateTime) << 32) | t.dwLowDateTime);
    };
    // A difference of 15,000,000 steps is 1.5 seconds and old enough. A write time in the future
    // gives a negative age, and the file stays.
    return (steps(now) - steps(info.ftLastWriteTime)) / kFileTimeSteps >= kLeftoverAge;
}

} // namespace

// Does its best and reports nothing: a folder that cannot be converted or listed is left alone,
// and a failed deletion is ignored, so sweeping does not stop the image from being written. An
// empty folder searches "*", the current one.
void SweepFolder(const std::string &folder) {
    std::wstring wideFolder;
    try {
        wideFolder = WideText(folder);
    } catch (const std::invalid_argument &) {
        return;
    }
    WIN32_FIND_DATAW found{};
    const HANDLE search = FindFirstFileW((wideFolder + L"*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return;
    // Names are gathered first and deleted once the search is closed, so the listing does not
    // change while it is read.
    std::vector<std::wstring> leftovers;
    do {
        if (found.cFileName[0] == L'.' && IsLeftover(folder, found))
            leftovers.emplace_back(found.cFileName);
    } while (FindNextFileW(search, &found));
    FindClose(search);
    for (const std::wstring &leftover : leftovers)
        DeleteFileW((wideFolder + leftover).c_str());
}

void WriteAll(int fd, const char *data, size_t size, const std::string &name) {
    for (size_t done = 0; done < size;) {
        // A chunk of 1 GiB also fits the int that _write returns. 2.5 GiB takes at least three
        // calls, and a short write simply continues from done.
        const unsigned chunk = static_cast<unsigned>(std::min(size - done, kWriteChunk));
        const int n = _write(fd, data + done, chunk);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            throw FileError("cannot write " + name, errno);
        done += static_cast<size_t>(n);
    }
}

long CurrentProcessId() { return static_cast<long>(GetCurrentProcessId()); }

// Windows gives a new file the folder's permissions; there is no umask.
mode_t NewFileMode() { return 0666; }

// Leaves the object in one of two states: Direct, with finalPath and tempPath empty, or Named,
// with a hidden file open for writing. The later methods branch on that mode.
OutputFile::OutputFile(const std::string &path, bool force) : name(path == "-" ? "standard output" : path) {
    if (path == "-") {
        fd = _fileno(stdout);
        stream = std::make_unique<OutputStream>(fd, name);
        return;
    }
    const std::wstring wide = WidePath(path, name);
    const Existing existing = Look(wide, name);
    if (existing.kind == Existing::Kind::Folder)
        throw FileError("cannot write " + name, EISDIR);
    if (existing.kind == Existing::Kind::Device) {
        // Neither created nor truncated: it is not ours to replace.
        fd = DescriptorOf(CreateFileW(wide.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                      OPEN_EXISTING, 0, nullptr),
                          name);
        stream = std::make_unique<OutputStream>(fd, name);
        return;
    }
    // For a link the target's path is used, so the hidden file lies in the target's folder and the
    // move replaces the target, not the link.
    finalPath = existing.finalPath.empty() ? path : existing.finalPath;
    replacing = existing.kind == Existing::Kind::File;
    // Checked before the sweep and the hidden file, so a refusal changes nothing in the folder.
    if (replacing && !force && (existing.attributes & FILE_ATTRIBUTE_READONLY))
        throw ReadOnlyFileError("cannot write " + name + ": it is read-only, so it is left as it was");
    const std::string folder = Folder(finalPath);
    SweepLeftoversOnce(folder);
    const std::string prefix = HiddenPrefix(folder, finalPath.substr(folder.size()));
    // CREATE_NEW tests and creates in one step, so two runs cannot get the same file. A taken name
    // leads to another random one; success sets Named, which ends the loop.
    for (int attempt = 0; attempt < kHiddenAttempts && mode != Mode::Named; ++attempt) {
        const std::string hidden = prefix + HiddenRandom();
        // Shared for deletion, so that an interruption can remove it while it is open.
        const HANDLE h = CreateFileW(WidePath(hidden, name).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE,
                                     nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h == INVALID_HANDLE_VALUE) {
            const DWORD error = GetLastError();
            if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS)
                continue;
            ThrowWindowsError(name, error);
        }
        tempPath = hidden;
        mode = Mode::Named;
        inFlight = std::make_unique<InFlightFile>(tempPath);
        fd = DescriptorOf(h, name);
    }
    if (mode != Mode::Named)
        throw FileError("cannot write " + name, EEXIST);
    stream = std::make_unique<OutputStream>(fd, name);
}

OutputFile::~OutputFile() {
    // Standard output was not opened here and stays open for the rest of the program. After Finish
    // a hidden file's fd is -1 and is passed over.
    if (fd >= 0 && fd != _fileno(stdout))
        _close(fd);
    // Also reached after a failed Commit, which leaves committed false. The conversion may throw,
    // and an exception leaving a destructor would end the program, hence the try.
    if (!committed && mode == Mode::Named) {
        try {
            DeleteFileW(WideText(tempPath).c_str());
        } catch (const std::exception &) {
            // Made from this very name; only memory running out gets here.
        }
    }
}

void OutputFile::Finish() {
    stream->Flush();
    // The disk is waited for just when an existing file is about to be lost: after the move, its
    // old contents could not be had back.
    if (replacing && _commit(fd) != 0)
        throw FileError("cannot write " + name, errno);
    if (mode == Mode::Named) {
        const int closing = fd;
        // Cleared before closing, so that a failed close does not make the destructor close the
        // same number again. The stream keeps its own copy of the number, so nothing may be
        // written after Finish.
        fd = -1;
        if (_close(closing) != 0)
            throw FileError("cannot write " + name, errno);
    }
}

// Complete only after Finish, as bytes may wait in the buffer until then, and gone once the file
// has been moved.
std::string OutputFile::ReadBackPath() const { return mode == Mode::Named ? tempPath : std::string(); }

void OutputFile::Commit() {
    if (mode == Mode::Direct) {
        committed = true;
        return;
    }
    DWORD error = 0;
    // On failure committed stays false and inFlight stays set, so the hidden file is still the
    // destructor's to remove.
    if (!MoveOver(WidePath(tempPath, name), WidePath(finalPath, name), error))
        ThrowWindowsError(name, error);
    committed = true;
    inFlight.reset();
}

std::string OutputFile::CommitBeside(const std::string &suffix, const std::string &extension) {
    if (mode == Mode::Direct)
        throw ToolError("cannot keep " + name + " apart: it is written directly");
    for (int attempt = 1; attempt <= kBesideAttempts; ++attempt) {
        // Built from finalPath, so for a link the image lands beside the link's target. The tries
        // run "label.png.unverified.png", "label.png.unverified-2.png" and so on up to "-100".
        const std::string beside = BesideName(finalPath, suffix, extension, attempt);
        // Without MOVEFILE_REPLACE_EXISTING: a name that is taken stays as it is.
        if (!MoveFileExW(WidePath(tempPath, name).c_str(), WidePath(beside, name).c_str(), MOVEFILE_WRITE_THROUGH)) {
            const DWORD error = GetLastError();
            if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS)
                continue;
            ThrowWindowsError(name, error);
        }
        // The hidden name no longer exists after the move, so the destructor must not try to
        // delete it.
        committed = true;
        inFlight.reset();
        // Named as the user named the target, for the message.
        return BesideName(name, suffix, extension, attempt);
    }
    // Nothing was moved, so the destructor will delete the hidden file and the image is not kept.
    throw ToolError(BesideNamesTaken(name, suffix, extension));
}
