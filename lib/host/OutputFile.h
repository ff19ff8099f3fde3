#pragma once

#include <sys/types.h>

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

class InFlightFile;

// Bytes to a file descriptor through a buffer; every failure is a FileError
// that names the file.
class OutputStream {
public:
    OutputStream(int fd, std::string name);
    void Write(const void *data, size_t size);
    void Flush();

private:
    int fd;
    std::string name;
    std::vector<char> buffer;
};

// One image file being written.  A regular file (or one still to be made) is
// written to an unnamed temporary file in its folder (a hidden named one where
// the file system has no unnamed files) that takes its place only on Commit,
// so that a failure, or the tool being killed, leaves whatever was there
// untouched; a symlink is followed, so the link stays.  An existing file is
// replaced through a hidden name renamed over it.  The hidden names that a
// killed run leaves are removed by the next run's first file in the folder,
// and nothing else is.  Anything else (a device, a FIFO) and "-", the standard
// output, are written directly and never removed.  A read-only file is not
// replaced unless forced.  Unless committed, the destructor removes the
// temporary file, and nothing else.  On Windows the temporary file is always
// a hidden named one, moved over the target (MoveFileExW) on Commit; a
// read-only target replaced with --force stays read-only.
class OutputFile {
public:
    // Throws FileError, or ReadOnlyFileError for a read-only file.
    OutputFile(const std::string &path, bool force);
    ~OutputFile();
    OutputFile(const OutputFile &) = delete;
    OutputFile &operator=(const OutputFile &) = delete;

    OutputStream &Stream() { return *stream; }
    // Flushes, and syncs what is about to replace an existing file.  Throws FileError.
    void Finish();
    // Where the finished bytes can be read back; empty for a direct target.
    std::string ReadBackPath() const;
    // Whether the bytes can be kept apart from the target (not a direct one).
    bool HeldBack() const { return mode != Mode::Direct; }
    // Puts the finished file in place of the target.  Throws FileError.
    void Commit();
    // Puts the finished file beside the target instead, under the target's
    // name with this suffix (and "-2", "-3" ... before the extension while
    // that name is taken: nothing is replaced); returns the name used.
    // Throws FileError.
    std::string CommitBeside(const std::string &suffix, const std::string &extension);

    const std::string &Name() const { return name; }

private:
    enum class Mode { Direct, Unnamed, Named };

    // Links the finished file in at path, never replacing; false when path
    // exists.  Throws FileError.
    bool LinkNoReplace(const std::string &path);
    // Puts the finished unnamed file over an existing target.  Throws FileError.
    void ReplaceThroughHiddenName();

    std::string name;      // as given, for messages
    std::string finalPath; // symlinks followed
    std::string tempPath;  // the named temporary file
    Mode mode = Mode::Direct;
    int fd = -1;
    bool replacing = false;
    bool committed = false;
    std::unique_ptr<InFlightFile> inFlight;
    std::unique_ptr<OutputStream> stream;
};

// The permissions of a new file under the process's umask; call once before
// any thread starts, as reading the umask briefly changes it.
mode_t NewFileMode();
