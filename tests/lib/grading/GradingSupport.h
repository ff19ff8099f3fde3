#pragma once

// Symbols drawn by pdf417-encode, read back as the grader would see them,
// and the few image operations the tests need.

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "ImageReader.h"
#include "Reflectance.h"
#include "support/Emulator.h"

namespace gradetest {

// A tool's exit status and its output, standard error folded in.
struct ToolRun {
    int status = -1;
    std::string out;
};

// A shell command line of this machine's programs, cut off after
// timeoutSeconds by timeout(1) so that a hang fails instead of stalling.
inline ToolRun RunCommand(const std::string &commandLine, int timeoutSeconds) {
    const std::string command = "timeout " + std::to_string(timeoutSeconds) + " " + commandLine + " 2>&1";
    ToolRun run;
    std::FILE *p = popen(command.c_str(), "r");
    if (p == nullptr)
        return run;
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, p)) > 0)
        run.out.append(buffer, n);
    const int status = pclose(p);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

// A program of the build with args (already quoted for the shell), under the
// emulator of a cross build.
inline ToolRun RunTool(const char *program, const std::string &args, int timeoutSeconds) {
    return RunCommand(testsupport::EmulatorPrefix() + "'" + program + "' " + args, timeoutSeconds);
}

inline std::string TempPath(const std::string &name) {
    const char *dir = std::getenv("TMPDIR");
    return std::string(dir ? dir : "/tmp") + "/pdf417-grading-" + std::to_string(getpid()) + "-" + name;
}

struct Drawn {
    Raster raster;
    GreyImage grey;
};

// pdf417-encode at 300 ppi with modules of modulePx pixels and rows 3 X high.
inline Drawn Encode(const std::string &message, int modulePx, int level, const std::string &extra = "") {
    const std::string in = TempPath("message"), out = TempPath("symbol.pbm");
    {
        std::FILE *f = std::fopen(in.c_str(), "wb");
        std::fwrite(message.data(), 1, message.size(), f);
        std::fclose(f);
    }
    char command[1024];
    std::snprintf(command, sizeof command,
                  "%s'%s' --resolution 300 --module-width %.10f --row-height %.10f --ecc %d %s -i '%s' -o '%s'",
                  testsupport::EmulatorPrefix().c_str(), PDF417_ENCODE_PATH, modulePx / 300.0, 3 * modulePx / 300.0,
                  level, extra.c_str(), in.c_str(), out.c_str());
    if (std::system(command) != 0)
        throw std::runtime_error(std::string("pdf417-encode failed: ") + command);
    Drawn d;
    d.grey = ReadImageFile(out);
    d.raster = ToRaster(d.grey);
    std::remove(in.c_str());
    std::remove(out.c_str());
    return d;
}

// A white border all round.
inline GreyImage Pad(const GreyImage &g, int border) {
    GreyImage p;
    p.width = g.width + 2 * border;
    p.height = g.height + 2 * border;
    p.pixels.assign(static_cast<size_t>(p.width) * p.height, 255);
    for (int y = 0; y < g.height; ++y)
        for (int x = 0; x < g.width; ++x)
            p.Row(y + border)[x + border] = g.Row(y)[x];
    return p;
}

// Clockwise by quarter turns.
inline GreyImage Turn(const GreyImage &g, int quarters) {
    GreyImage t = g;
    for (int q = 0; q < quarters; ++q) {
        GreyImage r;
        r.width = t.height;
        r.height = t.width;
        r.pixels.resize(t.pixels.size());
        for (int y = 0; y < t.height; ++y)
            for (int x = 0; x < t.width; ++x)
                r.Row(x)[t.height - 1 - y] = t.Row(y)[x];
        t = r;
    }
    return t;
}

inline GreyImage Invert(GreyImage g) {
    for (uint8_t &p : g.pixels)
        p = static_cast<uint8_t>(255 - p);
    return g;
}

// Turned by degrees about the centre, bilinear, white outside.
inline GreyImage Rotate(const GreyImage &g, double degrees) {
    const double a = degrees * M_PI / 180, c = std::cos(a), s = std::sin(a);
    GreyImage r;
    r.width = g.width + static_cast<int>(std::fabs(s) * g.height) + 2;
    r.height = g.height + static_cast<int>(std::fabs(s) * g.width) + 2;
    r.pixels.assign(static_cast<size_t>(r.width) * r.height, 255);
    const double cx = g.width / 2.0, cy = g.height / 2.0, rx = r.width / 2.0, ry = r.height / 2.0;
    auto at = [&](int x, int y) -> double {
        return x < 0 || y < 0 || x >= g.width || y >= g.height ? 255.0 : g.Row(y)[x];
    };
    for (int y = 0; y < r.height; ++y)
        for (int x = 0; x < r.width; ++x) {
            const double dx = x + 0.5 - rx, dy = y + 0.5 - ry;
            const double sx = c * dx + s * dy + cx - 0.5, sy = -s * dx + c * dy + cy - 0.5;
            const int x0 = static_cast<int>(std::floor(sx)), y0 = static_cast<int>(std::floor(sy));
            const double fx = sx - x0, fy = sy - y0;
            const double v = (1 - fy) * ((1 - fx) * at(x0, y0) + fx * at(x0 + 1, y0)) +
                             fy * ((1 - fx) * at(x0, y0 + 1) + fx * at(x0 + 1, y0 + 1));
            r.Row(y)[x] = static_cast<uint8_t>(std::lround(v));
        }
    return r;
}

} // namespace gradetest
