/*
 * Reads input either whole, as one message, or line by line for a batch, and holds both to
 * kMaxInputBytes. A leading byte order mark is dropped and the fact recorded. LineReader::Next
 * takes lines out of a buffer that Fill replenishes once it is used up.
 */
#include "MessageInput.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <memory>

#include "FileNames.h"
#include "InputWait.h"
#include "ToolErrors.h"

namespace {

constexpr size_t kReadBytes = 1 << 16;

struct FileCloser {
    void operator()(std::FILE *f) const { std::fclose(f); }
};

std::string ReadBounded(std::FILE *in, const std::string &what) {
    // One byte more than allowed, so that input over the limit shows without being read to its
    // end.
    std::string out(kMaxInputBytes + 1, '\0');
    size_t have = 0;
    while (have < out.size()) {
        const size_t n = std::fread(&out[have], 1, out.size() - have, in);
        if (n == 0)
            break;
        have += n;
    }
    if (std::ferror(in))
        throw FileError("cannot read " + what, errno);
    if (have > kMaxInputBytes)
        throw InputTooLarge(what + ": " + InputTooLargeText());
    out.resize(have);
    return out;
}

// A text shorter than three bytes compares as unequal, so it needs no check of its own.
bool StartsWithByteOrderMark(const std::string &text) { return text.compare(0, 3, kByteOrderMark) == 0; }

InputMessage DropByteOrderMark(std::string text) {
    if (!StartsWithByteOrderMark(text))
        return {std::move(text), false};
    return {text.substr(3), true};
}

} // namespace

std::string InputTooLargeText() { return "input is larger than " + std::to_string(kMaxInputBytes) + " bytes"; }

InputMessage ReadMessage(const std::string &path) {
    if (path == "-")
        return DropByteOrderMark(ReadBounded(stdin, "standard input"));
    const std::unique_ptr<std::FILE, FileCloser> in(OpenFile(path, "rb"));
    if (!in)
        throw FileError("cannot open " + path, errno);
    return DropByteOrderMark(ReadBounded(in.get(), path));
}

// Takes off one line end at most: "a\r\n" gives "a", "a\n\n" gives "a\n", and a lone trailing "\r"
// stays.
std::string StripOneNewline(std::string text) {
    if (!text.empty() && text.back() == '\n') {
        text.pop_back();
        if (!text.empty() && text.back() == '\r')
            text.pop_back();
    }
    return text;
}

LineReader::LineReader(const std::string &path)
    : name(path == "-" ? "standard input" : path), in(path == "-" ? stdin : OpenFile(path, "rb")), buffer(kReadBytes) {
    if (in == nullptr)
        throw FileError("cannot open " + path, errno);
    struct stat st {};
    // A regular file never keeps a reader waiting, so Fill skips WaitForInput for it.
    regular = fstat(fileno(in), &st) == 0 && S_ISREG(st.st_mode);
}

LineReader::~LineReader() {
    if (in != stdin)
        std::fclose(in);
}

// Called only when the buffer is used up, as it discards what was there. False means the end of
// input or a cancelled wait.
bool LineReader::Fill() {
    begin = 0;
    end = 0;
    if (!regular && !WaitForInput(in, cancelled))
        return false;
    // A pipe gives what it has; fread of a whole buffer would wait for more.
    const long n = ReadSome(in, buffer.data(), buffer.size());
    if (n < 0) {
        // A signal broke off the read; starting over also looks at cancelled again when the input
        // is not a regular file.
        if (errno == EINTR)
            return Fill();
        throw FileError("cannot read " + name, errno);
    }
    end = static_cast<size_t>(n);
    return n > 0;
}

std::optional<BatchLine> LineReader::Next() {
    for (;;) {
        BatchLine line;
        bool any = false; // a byte or a line end seen
        bool ended = false;
        for (;;) {
            if (begin == end && !Fill())
                break;
            any = true;
            const char *start = buffer.data() + begin;
            const void *nl = std::memchr(start, '\n', end - begin);
            const size_t take = nl ? static_cast<size_t>(static_cast<const char *>(nl) - start) : end - begin;
            if (!line.tooLong) {
                // The extra byte leaves room for a "\r" that is stripped later. Past that the text
                // is freed, but the loop reads on to the newline so that the next line starts in
                // the right place.
                if (line.text.size() + take > kMaxInputBytes + 1) {
                    line.tooLong = true;
                    line.text.clear();
                    line.text.shrink_to_fit();
                } else {
                    line.text.append(start, take);
                }
            }
            begin += take;
            if (nl != nullptr) {
                ++begin;
                ended = true;
                break;
            }
        }
        if (!any)
            return std::nullopt;
        // Empty lines are counted before they are skipped, so the number is the line's place in
        // the input.
        line.number = ++number;
        if (line.number == 1 && !line.tooLong && StartsWithByteOrderMark(line.text)) {
            line.text.erase(0, 3);
            byteOrderMarkDropped = true;
        }
        // Without a newline after it, a final "\r" belongs to the text and is kept.
        if (ended && !line.tooLong && !line.text.empty() && line.text.back() == '\r')
            line.text.pop_back();
        if (!line.tooLong && line.text.size() > kMaxInputBytes) {
            line.tooLong = true;
            line.text.clear();
        }
        if (line.tooLong || !line.text.empty())
            return line;
    }
}
