#include "OutputFile.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <set>

#include "OutputFileRules.h"

namespace {

constexpr size_t kBufferBytes = 1 << 16;

// The hidden name a file has while it is on its way to its target:
// ".label.png.pdf417-tmp-PID-XXXXXX", the process's id and six letters or
// digits.  Only names of exactly this form are ever swept as leftovers.
constexpr const char *kHiddenTag = ".pdf417-tmp-";
constexpr size_t kHiddenRandom = 6;
// Room for the tag, the id and the letters within a name's 255 bytes.
constexpr size_t kHiddenBaseBytes = 200;

bool HiddenRandomChar(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); }

} // namespace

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

// "label.png" with suffix ".unverified" and extension ".png", try 2:
// "label.png.unverified-2.png".
std::string BesideName(const std::string &path, const std::string &suffix, const std::string &extension, int attempt) {
    return path + suffix + (attempt > 1 ? "-" + std::to_string(attempt) : std::string()) + extension;
}

std::string BesideNamesTaken(const std::string &name, const std::string &suffix, const std::string &extension) {
    return "cannot keep the image beside " + name + ": " + BesideName(name, suffix, extension, 1) + " and the next " +
           std::to_string(kBesideAttempts - 1) + " names are taken";
}

std::string HiddenPrefix(const std::string &folder, const std::string &base) {
    return folder + "." + base.substr(0, kHiddenBaseBytes) + kHiddenTag + std::to_string(CurrentProcessId()) + "-";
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
long HiddenNameOwner(const std::string &name) {
    const size_t tag = name.rfind(kHiddenTag);
    if (name.size() < 2 || name[0] != '.' || tag == std::string::npos || tag < 2)
        return 0;
    const size_t digits = tag + std::strlen(kHiddenTag);
    const size_t dash = name.find('-', digits);
    if (dash == std::string::npos || dash == digits || dash - digits > 9 || name.size() != dash + 1 + kHiddenRandom)
        return 0;
    long pid = 0;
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

// Each folder once a run, before the run's first file there.
void SweepLeftoversOnce(const std::string &folder) {
    static std::mutex mutex;
    static std::set<std::string> swept;
    const std::lock_guard<std::mutex> lock(mutex);
    if (swept.insert(folder).second)
        SweepFolder(folder);
}
