/*
 * Starts command-line programs as child processes, collects their exit code and output, and turns
 * the images they write back into pixels and decoded bytes. RunTool fills in default limits and
 * hands over to RunToolLimited, which forks, points the standard streams at files, waits with a
 * deadline and reads the files back into a RunResult. The PBM, PNG and SVG parsers yield the same
 * Bitmap type, so images from different formats can be compared directly or passed to Decode.
 * Trouble in starting a run and malformed images throw, while an ordinary failure of the program
 * shows up as a non-zero exitCode.
 */
#pragma once

// Running pdf417-encode as a user does, and reading what it writes with
// readers of our own (PNG through libpng, PBM and SVG parsed here), decoded
// with zxing-cpp.

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <ZXing/ReadBarcode.h>
#include <png.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "support/Emulator.h"
#include "support/TempDir.h"

namespace tooltest {

namespace fs = std::filesystem;

using testsupport::TempDir;

inline std::string ReadFile(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + path);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void WriteFile(const std::string &path, const std::string &bytes) {
    std::ofstream out(path, std::ios::binary);
    // The single check after the write covers a failed open too, because a stream that did not
    // open stays in its failed state.
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out)
        throw std::runtime_error("cannot write " + path);
}

struct RunResult {
    // Stays -1 until a run has ended; death by a signal is stored as 128 plus the signal number.
    int exitCode = -1;
    // Empty when RunLimits::stdoutPath was set, since that target is not read back.
    std::string out;
    std::string err;
};

// How a run is bounded; the defaults leave it alone.
struct RunLimits {
    std::string stdinPath;  // instead of the bytes given
    std::string stdoutPath; // standard output goes there instead of being kept
    bool stdoutClosed = false;
    bool stderrClosed = false;
    size_t addressSpace = 0; // bytes of RLIMIT_AS; 0: none
    int timeoutSeconds = 60; // then the run is killed (exit code 128 + 9)
    // Entered after the stream files are opened, so relative stdinPath and stdoutPath resolve from
    // the test's own directory, while relative paths among the program's arguments resolve from
    // here.
    std::string cwd;
};

// Address-space limits do not work under the address sanitizer, which
// reserves terabytes up front.
inline bool AddressLimitsWork() {
#if defined(__SANITIZE_ADDRESS__)
    return false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    // The feature test sits in a nested #if because a preprocessor without __has_feature could not
    // parse the call if it shared a condition with defined().
    return false;
#endif
#endif
    return true;
}

// Runs the tool with exactly these arguments (no shell) in a process of its
// own, standard input fed from stdinBytes.
inline RunResult RunToolLimited(const std::vector<std::string> &args, const std::string &stdinBytes,
                                const RunLimits &limits, const std::string &program = PDF417_ENCODE_PATH) {
    const TempDir io;
    const std::string in = limits.stdinPath.empty() ? io / "stdin" : limits.stdinPath;
    // Plain files instead of pipes: the child can write any amount without blocking, although the
    // parent reads nothing until the child has ended.
    const std::string out = limits.stdoutPath.empty() ? io / "stdout" : limits.stdoutPath;
    const std::string err = io / "stderr";
    if (limits.stdinPath.empty())
        WriteFile(in, stdinBytes);

    // Prepared before the fork, so that between fork and exec the child does little more than make
    // system calls.
    const testsupport::ExecCommand command(program, args);

    const pid_t pid = fork();
    if (pid < 0)
        throw std::runtime_error("fork failed");
    if (pid == 0) {
        const int fdIn = open(in.c_str(), O_RDONLY);
        const int fdOut = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int fdErr = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (fdIn < 0 || fdOut < 0 || fdErr < 0 || dup2(fdIn, 0) < 0 || dup2(fdOut, 1) < 0 || dup2(fdErr, 2) < 0)
            _exit(127);
        // The program should hold only the descriptors 0, 1 and 2. A leftover copy would also keep
        // a stream's file open after the stream itself is closed below.
        for (const int fd : {fdIn, fdOut, fdErr})
            close(fd);
        // Closed only once all three streams are in place, as an earlier close would let open()
        // reuse the number for one of the stream files. The program then starts with that
        // descriptor free, and since open() hands out the lowest free number, a file it opens can
        // land there.
        if (limits.stdoutClosed)
            close(1);
        if (limits.stderrClosed)
            close(2);
        if (!limits.cwd.empty() && chdir(limits.cwd.c_str()) != 0)
            _exit(127);
        if (limits.addressSpace > 0) {
            // Soft and hard limit are equal, so an unprivileged program cannot raise its own. The
            // limit is set in the child and survives execv, leaving the test process unbounded.
            const rlimit limit{limits.addressSpace, limits.addressSpace};
            if (setrlimit(RLIMIT_AS, &limit) != 0)
                _exit(127);
        }
        execv(command.Program().c_str(), command.Argv());
        // Reached only when execv fails. _exit rather than exit keeps the child from running the
        // test process's exit handlers and flushing its copied stdio buffers.
        _exit(127);
    }
    int status = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(limits.timeoutSeconds);
    // With WNOHANG, 0 means still running, so the loop polls every 5 ms and can notice the
    // deadline, which a blocking wait could not.
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            // This wait may block, as SIGKILL cannot be ignored. It reaps the child and fills
            // status with the signal, which becomes 128 + 9 = 137 below.
            waitpid(pid, &status, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    RunResult r;
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    // The child uses 127 for each setup or exec failure, so a program that returned 127 itself
    // would also be reported as not started.
    if (r.exitCode == 127)
        throw std::runtime_error("could not start " + program);
    // A caller's own target may be a device: reading /dev/full, for one, yields zero bytes without
    // end.
    r.out = limits.stdoutPath.empty() ? ReadFile(out) : std::string();
    r.err = ReadFile(err);
    // Under a sanitizer build a report would otherwise pass for an ordinary failure.
    if (r.err.find("Sanitizer") != std::string::npos || r.err.find("runtime error:") != std::string::npos)
        throw std::runtime_error("sanitizer report from " + program + ":\n" + r.err);
    return r;
}

// Runs the tool with exactly these arguments (no shell), standard input fed
// from stdinBytes, in the directory cwd when given.
inline RunResult RunTool(const std::vector<std::string> &args, const std::string &stdinBytes = {},
                         const std::string &cwd = {}, const std::string &program = PDF417_ENCODE_PATH) {
    RunLimits limits;
    limits.cwd = cwd;
    return RunToolLimited(args, stdinBytes, limits, program);
}

// A shell command line in a process group of its own, killed as a whole once
// done() holds or the timeout passes; returns whether done() came to hold.
inline bool RunShellUntil(const std::string &command, const std::function<bool()> &done, int timeoutSeconds) {
    const pid_t pid = fork();
    if (pid < 0)
        throw std::runtime_error("fork failed");
    if (pid == 0) {
        setpgid(0, 0);
        // Drops the shell's messages on standard error; if /dev/null cannot be opened, the command
        // runs with the inherited stream.
        const int null = open("/dev/null", O_WRONLY);
        if (null >= 0)
            dup2(null, 2);
        execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char *>(nullptr));
        _exit(127);
    }
    // Parent and child both set the group, because either may run first after the fork. Whichever
    // wins, the group exists before the parent signals it.
    setpgid(pid, pid);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
    bool held = false;
    int status = 0;
    // done() is asked first in each round, so a condition that already holds counts even when the
    // deadline has passed. A non-zero waitpid means the shell has ended by itself, which also
    // stops the waiting.
    while (!(held = done()) && std::chrono::steady_clock::now() < deadline && waitpid(pid, &status, WNOHANG) == 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // The negative number addresses the whole process group, so commands the shell started, such
    // as the members of a pipeline, die with it.
    kill(-pid, SIGKILL);
    waitpid(pid, &status, 0);
    return held;
}

// Quoted for the shell.
inline std::string ShellQuoted(const std::string &text) {
    std::string out = "'";
    // Inside single quotes the shell takes everything literally except the quote itself, which is
    // written by closing the string, adding an escaped quote and reopening: it's becomes
    // 'it'\''s'. Empty text becomes '', still one argument.
    for (char c : text)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// The tool as the start of a shell command line.
inline std::string ShellToolCommand() {
    std::string command;
    // Words are quoted one by one, so a path with spaces stays a single argument while the blanks
    // between words still separate them.
    for (const std::string &word : testsupport::Emulated({PDF417_ENCODE_PATH}))
        command += (command.empty() ? "" : " ") + ShellQuoted(word);
    return command;
}

// An image as one byte per pixel: 1 for bar, 0 for background.
struct Bitmap {
    int width = 0;
    int height = 0;
    // Row by row from the top, width * height entries with no padding between rows.
    std::vector<uint8_t> bar;

    // The dimensions matter as well as the pixels: blank images of 2 x 3 and 3 x 2 hold the same
    // six zeros.
    bool operator==(const Bitmap &o) const { return width == o.width && height == o.height && bar == o.bar; }
    // There is no range check, so callers keep x and y inside the image. The cast makes the
    // product a size_t, out of reach of int overflow.
    uint8_t At(int x, int y) const { return bar[static_cast<size_t>(y) * width + x]; }
};

// The PBM P4 body of a bitmap: set bits black, padding bits 0.
inline std::string PackPbm(const Bitmap &b) {
    // Rows are rounded up to whole bytes: a width of 10 takes (10 + 7) / 8 = 2 bytes.
    const size_t rowBytes = (static_cast<size_t>(b.width) + 7) / 8;
    std::string out(rowBytes * b.height, '\0');
    // The leftmost pixel is the highest bit. For x = 10 that is byte 1 and mask 0x80 >> 2 = 0x20.
    for (int y = 0; y < b.height; ++y)
        for (int x = 0; x < b.width; ++x)
            if (b.At(x, y))
                out[rowBytes * y + x / 8] = static_cast<char>(out[rowBytes * y + x / 8] | (0x80 >> (x % 8)));
    return out;
}

struct Pbm {
    Bitmap bitmap;
    // Includes the padding bits at the row ends, which the bitmap cannot show.
    std::string body; // the raster bytes exactly as stored
};

inline Pbm ParsePbm(const std::string &bytes) {
    std::istringstream in(bytes);
    std::string magic;
    int width = 0;
    int height = 0;
    in >> magic >> width >> height;
    // Exactly one newline is consumed after the height, since the raster may itself begin with a
    // byte that looks like white space. A number that fails to parse leaves a dimension below 1
    // and is rejected here too.
    if (magic != "P4" || width < 1 || height < 1 || in.get() != '\n')
        throw std::runtime_error("not a P4 PBM with a one-line header");
    Pbm pbm;
    const size_t rowBytes = (static_cast<size_t>(width) + 7) / 8;
    const size_t offset = static_cast<size_t>(in.tellg());
    // The size must match exactly, so both a truncated raster and trailing bytes are refused. With
    // the header "P4\n10 4\n" the offset is 8 and the raster 2 * 4 = 8 bytes, 16 in total.
    if (bytes.size() != offset + rowBytes * height)
        throw std::runtime_error("PBM raster has " + std::to_string(bytes.size() - offset) + " bytes");
    pbm.body = bytes.substr(offset);
    pbm.bitmap.width = width;
    pbm.bitmap.height = height;
    pbm.bitmap.bar.resize(static_cast<size_t>(width) * height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            pbm.bitmap.bar[static_cast<size_t>(y) * width + x] =
                (static_cast<uint8_t>(pbm.body[rowBytes * y + x / 8]) >> (7 - x % 8)) & 1;
    return pbm;
}

struct Png {
    Bitmap bitmap;
    int bitDepth = 0;
    int colorType = -1;
    std::optional<uint32_t> pixelsPerMetre; // from pHYs, when in metres and square
};

inline uint32_t BigEndian32(const std::string &b, size_t at) {
    // Each byte passes through uint8_t first, because a signed char of 0x80 or more would be
    // sign-extended and spill ones into the higher bytes.
    return (static_cast<uint32_t>(static_cast<uint8_t>(b[at])) << 24) |
           (static_cast<uint32_t>(static_cast<uint8_t>(b[at + 1])) << 16) |
           (static_cast<uint32_t>(static_cast<uint8_t>(b[at + 2])) << 8) | static_cast<uint8_t>(b[at + 3]);
}

// Pixels through libpng's reader; header and pHYs straight from the chunks.
inline Png ParsePng(const std::string &bytes) {
    Png png;
    if (bytes.size() < 8 || bytes.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0)
        throw std::runtime_error("no PNG signature");
    // After the 8-byte signature, each chunk is a 4-byte length, a 4-byte type, the data and a
    // 4-byte CRC, hence 12 bytes besides the data. IHDR with its 13 data bytes starts at 8, so the
    // next chunk starts at 33.
    for (size_t at = 8; at + 12 <= bytes.size();) {
        const uint32_t length = BigEndian32(bytes, at);
        const std::string type = bytes.substr(at + 4, 4);
        if (type == "IHDR") {
            // Chunk data begins at at + 8, and IHDR opens with width and height of four bytes
            // each, which puts the bit depth at + 16 and the colour type right after it.
            png.bitDepth = static_cast<uint8_t>(bytes[at + 16]);
            png.colorType = static_cast<uint8_t>(bytes[at + 17]);
        } else if (type == "pHYs" && length == 9) {
            const uint32_t x = BigEndian32(bytes, at + 8);
            if (x == BigEndian32(bytes, at + 12) && bytes[at + 16] == 1)
                png.pixelsPerMetre = x;
        }
        at += 12 + length;
    }
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size()))
        throw std::runtime_error(std::string("libpng: ") + image.message);
    // libpng converts to 8-bit gray whatever the file stores, which is why bit depth and colour
    // type are taken from the chunks above. The format must be set before PNG_IMAGE_SIZE, which
    // computes the buffer size from it.
    image.format = PNG_FORMAT_GRAY;
    std::vector<uint8_t> gray(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, gray.data(), 0, nullptr))
        throw std::runtime_error(std::string("libpng: ") + image.message);
    png.bitmap.width = static_cast<int>(image.width);
    png.bitmap.height = static_cast<int>(image.height);
    png.bitmap.bar.resize(gray.size());
    for (size_t i = 0; i < gray.size(); ++i) {
        // Intermediate grays are refused instead of being rounded to a side, so a blurred or
        // scaled edge cannot pass unnoticed.
        if (gray[i] != 0 && gray[i] != 255)
            throw std::runtime_error("PNG pixel neither black nor white");
        // The sense is inverted here: gray 0 is black and becomes bar 1.
        png.bitmap.bar[i] = gray[i] == 0;
    }
    return png;
}

struct SvgRect {
    int x, y, width, height;
    // Sorts by row and height before x, so rects of the same band end up next to each other from
    // left to right.
    bool operator<(const SvgRect &o) const {
        return std::tie(y, height, x, width) < std::tie(o.y, o.height, o.x, o.width);
    }
};

struct Svg {
    std::string width; // as written, e.g. "1.2in"
    std::string height;
    int viewWidth = 0;
    int viewHeight = 0;
    std::vector<SvgRect> bars; // the rects inside the black group
    Bitmap bitmap;             // the bars painted on a white view box
};

inline std::string Attribute(const std::string &element, const std::string &name) {
    // The leading white space keeps "width" from matching the tail of a longer name such as
    // "stroke-width". The name goes into the pattern unescaped, so it must hold no regex
    // characters.
    const std::regex re("\\s" + name + "=\"([^\"]*)\"");
    std::smatch m;
    if (!std::regex_search(element, m, re))
        throw std::runtime_error("no " + name + " in " + element);
    return m[1];
}

inline int IntAttribute(const std::string &element, const std::string &name) {
    const std::string v = Attribute(element, name);
    size_t used = 0;
    const int value = std::stoi(v, &used);
    // std::stoi stops quietly at the first non-digit: "12px" would give 12 with used = 2, which
    // differs from the length 4 and is refused.
    if (used != v.size())
        throw std::runtime_error(name + " is not an integer: " + v);
    return value;
}

// The tool's SVG: a white rect over the view box, then a group of black
// rects in whole pixels.  Anything else is a parse failure.
inline Svg ParseSvg(const std::string &text) {
    Svg svg;
    std::smatch m;
    if (!std::regex_search(text, m, std::regex("<svg\\s[^>]*>")))
        throw std::runtime_error("no svg element");
    const std::string root = m[0];
    if (Attribute(root, "xmlns") != "http://www.w3.org/2000/svg")
        throw std::runtime_error("wrong namespace");
    svg.width = Attribute(root, "width");
    svg.height = Attribute(root, "height");
    int x0 = -1;
    int y0 = -1;
    // The origin must be 0 0, so that rect coordinates can serve directly as pixel indices in the
    // bitmap.
    if (std::sscanf(Attribute(root, "viewBox").c_str(), "%d %d %d %d", &x0, &y0, &svg.viewWidth, &svg.viewHeight) !=
            4 ||
        x0 != 0 || y0 != 0)
        throw std::runtime_error("bad viewBox");

    const size_t group = text.find("<g fill=\"#000\">");
    const size_t groupEnd = text.find("</g>");
    if (group == std::string::npos || groupEnd == std::string::npos || groupEnd < group)
        throw std::runtime_error("no black group");
    const std::string before = text.substr(0, group);
    // Kept in a named variable because the iterator refers to the regex and does not copy it.
    const std::regex rectRe("<rect\\s[^>]*/>");
    const auto background = std::sregex_iterator(before.begin(), before.end(), rectRe);
    if (background == std::sregex_iterator() || Attribute(background->str(), "fill") != "#fff" ||
        IntAttribute(background->str(), "width") != svg.viewWidth ||
        IntAttribute(background->str(), "height") != svg.viewHeight)
        throw std::runtime_error("no white background over the view box");

    svg.bitmap.width = svg.viewWidth;
    svg.bitmap.height = svg.viewHeight;
    svg.bitmap.bar.assign(static_cast<size_t>(svg.viewWidth) * svg.viewHeight, 0);
    const std::string inside = text.substr(group, groupEnd - group);
    // Only this attribute order and unsigned whole numbers match. A fractional or negative rect is
    // skipped by the search and then exposed by the element count.
    const std::regex barRe("<rect x=\"(\\d+)\" y=\"(\\d+)\" width=\"(\\d+)\" height=\"(\\d+)\"/>");
    size_t elements = 0;
    // Counts each "<" from the group's opening tag up to, but not including, its closing tag. A
    // group of three bars gives 4, which the check at the end compares with 3 + 1.
    for (size_t at = inside.find('<'); at != std::string::npos; at = inside.find('<', at + 1))
        ++elements;
    for (auto it = std::sregex_iterator(inside.begin(), inside.end(), barRe); it != std::sregex_iterator(); ++it) {
        const std::smatch &m = *it;
        const SvgRect r{std::stoi(m[1]), std::stoi(m[2]), std::stoi(m[3]), std::stoi(m[4])};
        // Checked before painting, as a rect that is too wide would otherwise run on into the next
        // row and one too tall past the end of the vector.
        if (r.width < 1 || r.height < 1 || r.x + r.width > svg.viewWidth || r.y + r.height > svg.viewHeight)
            throw std::runtime_error("rect outside the view box: " + m.str());
        for (int y = r.y; y < r.y + r.height; ++y)
            for (int x = r.x; x < r.x + r.width; ++x) {
                // Each pixel may be painted once only, so bars that cover the same spot fail even
                // though the picture would look right.
                uint8_t &pixel = svg.bitmap.bar[static_cast<size_t>(y) * svg.viewWidth + x];
                if (pixel)
                    throw std::runtime_error("rects overlap: " + m.str());
                pixel = 1;
            }
        svg.bars.push_back(r);
    }
    // Besides the group's own tag, nothing but bar rects.
    if (elements != svg.bars.size() + 1)
        throw std::runtime_error("the black group holds other elements than whole-pixel rects");
    return svg;
}

struct Decoded {
    bool found = false;
    std::string bytes;
    bool readerInit = false;
};

// zxing-cpp on a bitmap, with the wider quiet zone it wants added here.
inline Decoded Decode(const Bitmap &b) {
    // The margin is an eighth of the longer side but at least 40 pixels: 400 x 120 gets 50 on each
    // side and becomes 500 x 220, while 100 x 40 gets 40 and becomes 180 x 120.
    const int pad = std::max(40, std::max(b.width, b.height) / 8);
    const int w = b.width + 2 * pad;
    const int h = b.height + 2 * pad;
    std::vector<uint8_t> lum(static_cast<size_t>(w) * h, 0xFF);
    for (int y = 0; y < b.height; ++y)
        for (int x = 0; x < b.width; ++x)
            if (b.At(x, y))
                lum[static_cast<size_t>(y + pad) * w + x + pad] = 0;
    // Restricted to PDF417, so a symbol of another kind cannot count as a successful read.
    const auto hints = ZXing::DecodeHints().setFormats(ZXing::BarcodeFormat::PDF417).setTryHarder(true);
    const ZXing::Result r = ZXing::ReadBarcode(ZXing::ImageView(lum.data(), w, h, ZXing::ImageFormat::Lum), hints);
    Decoded d;
    d.found = r.isValid();
    d.bytes.assign(r.bytes().begin(), r.bytes().end());
    d.readerInit = r.readerInit();
    return d;
}

inline std::vector<std::string> Lines(const std::string &text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    // A final newline adds no empty line, but empty lines in between are kept: "a\n\nb\n" gives
    // "a", "" and "b". Empty text gives no lines.
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

} // namespace tooltest
