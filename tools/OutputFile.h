#pragma once

#include <sys/types.h>

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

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
// written to a temporary file in its folder that replaces it only on Commit,
// so that a failure leaves whatever was there untouched; a symlink is
// followed, so the link stays.  Anything else (a device, a FIFO) and "-", the
// standard output, are written directly and never removed.  Unless
// committed, the destructor removes the temporary file, and nothing else.
class OutputFile {
public:
    // Throws FileError.
    explicit OutputFile(const std::string &path);
    ~OutputFile();
    OutputFile(const OutputFile &) = delete;
    OutputFile &operator=(const OutputFile &) = delete;

    OutputStream &Stream() { return *stream; }
    // Flushes, and syncs what is about to replace an existing file.  Throws FileError.
    void Finish();
    // Where the finished bytes can be read back; empty for a direct target.
    const std::string &WrittenPath() const { return tempPath; }
    // Puts the finished file in place of the target.  Throws FileError.
    void Commit();

    const std::string &Name() const { return name; }

private:
    std::string name;      // as given, for messages
    std::string finalPath; // symlinks followed
    std::string tempPath;  // empty for a direct target
    int fd = -1;
    bool ownFd = true;
    bool replacing = false;
    bool committed = false;
    std::unique_ptr<OutputStream> stream;
};

// The permissions of a new file under the process's umask; call once before
// any thread starts, as reading the umask briefly changes it.
mode_t NewFileMode();
