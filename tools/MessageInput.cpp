/*
 * Reads a whole file or standard input into memory and cuts the text into messages, either as one
 * text without its final newline or as numbered lines. Bytes are otherwise kept as they are, and
 * read failures become ToolError.
 */
#include "MessageInput.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "ToolErrors.h"

namespace {

struct FileCloser {
    void operator()(std::FILE *f) const { std::fclose(f); }
};

std::string ReadStream(std::FILE *in, const std::string &what) {
    std::string out;
    char buffer[65536];
    size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, in)) > 0)
        out.append(buffer, n);
    // fread returns 0 both at the end and on an error; only ferror tells them apart.
    if (std::ferror(in))
        throw ToolError("cannot read " + what + ": " + std::strerror(errno));
    return out;
}

} // namespace

std::string ReadAllBytes(const std::string &path) {
    if (path == "-")
        return ReadStream(stdin, "standard input");
    const std::unique_ptr<std::FILE, FileCloser> in(std::fopen(path.c_str(), "rb"));
    if (!in)
        throw ToolError("cannot open " + path + ": " + std::strerror(errno));
    return ReadStream(in.get(), path);
}

// Removes one line end at most: "a\r\n" becomes "a", "a\n\n" becomes "a\n", and a lone "\r" stays.
std::string StripOneNewline(std::string text) {
    if (!text.empty() && text.back() == '\n') {
        text.pop_back();
        if (!text.empty() && text.back() == '\r')
            text.pop_back();
    }
    return text;
}

std::vector<BatchLine> SplitLines(const std::string &text) {
    std::vector<BatchLine> lines;
    long number = 0;
    for (size_t start = 0; start < text.size();) {
        size_t end = text.find('\n', start);
        const size_t next = end == std::string::npos ? text.size() : end + 1;
        if (end == std::string::npos)
            end = text.size();
        ++number;
        size_t length = end - start;
        // A "\r" is dropped only before a newline; at the very end of the text it belongs to the
        // message.
        if (length > 0 && text[start + length - 1] == '\r' && end < text.size())
            --length;
        if (length > 0)
            lines.push_back({number, text.substr(start, length)});
        start = next;
    }
    return lines;
}
