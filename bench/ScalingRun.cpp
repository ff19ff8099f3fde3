// Encode time against message length (text and binary, 0 to the largest that
// fits at level 2) and against image area, as CSV for scripts/plot_scaling.py.
// Every point also times zint (when built with it) on the same message and a
// memset of our output size, in the same run.
//
//   pdf417_scaling [--plugin=PATH] [--out=FILE] [--points=N]

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "BenchCases.h"
#if PDF417_BENCH_HAVE_ZINT
#include "ZintEncoder.h"
#endif

namespace {

using Clock = std::chrono::steady_clock;

// Best of several batches, each long enough to swamp the clock: microseconds
// per call.
double Microseconds(const std::function<void()> &call) {
    constexpr double kBatchSeconds = 0.004;
    constexpr int kBatches = 9;
    call(); // warm caches and the allocator
    long iterations = 1;
    for (;;) {
        const auto start = Clock::now();
        for (long i = 0; i < iterations; ++i)
            call();
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        if (seconds >= kBatchSeconds)
            break;
        iterations *= seconds > kBatchSeconds / 16 ? 2 : 8;
    }
    double best = 1e300;
    for (int b = 0; b < kBatches; ++b) {
        const auto start = Clock::now();
        for (long i = 0; i < iterations; ++i)
            call();
        const double us = std::chrono::duration<double, std::micro>(Clock::now() - start).count();
        best = std::min(best, us / static_cast<double>(iterations));
    }
    return best;
}

// Keeps the memset from being dropped as a dead store.
void (*volatile g_sink)(unsigned char *) = [](unsigned char *) {};

struct Point {
    const char *series;
    size_t length;
    bench::ImageSize size;
    std::string message;
};

class Runner {
public:
    Runner(bench::Encoder &encoder, FILE *out) : encoder(encoder), out(out) {
        std::fprintf(out, "series,length,width,height,bytes,ours_us,zint_us,memset_us\n");
    }

    void Run(const Point &p) {
        const auto records = bench::HostRecords(2, p.size);
        PMPImageBuffer image{};
        if (encoder.Encode(*records, p.message, &image) != PMP_SUCCESS) {
            std::fprintf(stderr, "%s %zu does not encode\n", p.series, p.length);
            std::exit(1);
        }
        const double ours = Microseconds([&] { encoder.Encode(*records, p.message); });
        const std::unique_ptr<unsigned char[]> buffer(new unsigned char[image.size]);
        const double memset = Microseconds([&] {
            std::memset(buffer.get(), 0xFF, image.size);
            g_sink(buffer.get());
        });
        std::string zint = "";
#if PDF417_BENCH_HAVE_ZINT
        // zint sizes its own symbol, so the image-area series has no zint.
        bench::PackedImage packed;
        if (p.size.width == 0 && zintEncoder.Encode(p.message, 2, packed)) {
            char text[32];
            std::snprintf(text, sizeof text, "%.3f", Microseconds([&] { zintEncoder.Encode(p.message, 2, packed); }));
            zint = text;
        }
#endif
        std::fprintf(out, "%s,%zu,%d,%d,%u,%.3f,%s,%.4f\n", p.series, p.length, image.width, image.height, image.size,
                     ours, zint.c_str(), memset);
        std::fflush(out);
    }

private:
    bench::Encoder &encoder;
    FILE *out;
#if PDF417_BENCH_HAVE_ZINT
    bench::ZintEncoder zintEncoder;
#endif
};

// 0, the largest, and evenly spaced lengths between.
std::vector<size_t> Lengths(size_t largest, size_t points) {
    std::vector<size_t> lengths;
    for (size_t i = 0; i < points; ++i)
        lengths.push_back(largest * i / (points - 1));
    lengths.erase(std::unique(lengths.begin(), lengths.end()), lengths.end());
    return lengths;
}

} // namespace

int main(int argc, char **argv) {
    const std::string path = bench::PluginPath(argc, argv);
    const std::string outPath = bench::FlagValue(argc, argv, "--out=");
    const std::string pointsFlag = bench::FlagValue(argc, argv, "--points=");
    if (argc > 1) {
        std::fprintf(stderr, "usage: %s [--plugin=PATH] [--out=FILE] [--points=N]\n", argv[0]);
        return 2;
    }
    const size_t points = pointsFlag.empty() ? 48 : std::max<size_t>(2, std::strtoul(pointsFlag.c_str(), nullptr, 10));
    testhost::Plugin plugin(path.c_str());
    bench::Encoder encoder(plugin);

    FILE *out = outPath.empty() ? stdout : std::fopen(outPath.c_str(), "w");
    if (out == nullptr) {
        std::perror(outPath.c_str());
        return 1;
    }
    Runner runner(encoder, out);

    const size_t largestText = bench::Largest(encoder, 2, [](size_t n) { return bench::Text(n); });
    const size_t largestBinary = bench::Largest(encoder, 2, [](size_t n) { return bench::Random(n); });
    for (const size_t n : Lengths(largestText, points))
        runner.Run({"text", n, {}, bench::Text(n)});
    for (const size_t n : Lengths(largestBinary, points))
        runner.Run({"binary", n, {}, bench::Random(n)});

    // One message in images from a little over its own size to 4800 x 2400
    // pixels: the cost of the pixels alone.
    const std::string message = bench::Text(100);
    for (size_t i = 0; i < points / 2; ++i) {
        const int32_t width = static_cast<int32_t>(600 + (4800 - 600) * i / (points / 2 - 1));
        runner.Run({"area", message.size(), {width, width / 2}, message});
    }
    if (out != stdout)
        std::fclose(out);
    return 0;
}
