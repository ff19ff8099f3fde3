// Side by side, in one run: our encode through the entry table, zint's
// encode to a packed 1-bit raster of the same message, and a memset of a
// buffer of our output size.  Every figure is read as a ratio.
//
//   pdf417_bench [--plugin=PATH] [--baseline=PATH] [--cpu-level=NAME] [Google Benchmark flags]
//
// --cpu-level runs the plug-in's test build with the level switch at that
// processor level (reference, sse2, avx2, avx512) in place of --plugin.
// --baseline loads a second build of the plug-in (an older one) into the same
// process and times it beside ours, for before/after figures of one run;
// with --cpu-level it must be a test build with the switch as well, and runs
// at that level too.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "BenchCases.h"
#include "support/CpuLevelArgument.h"
#if PDF417_BENCH_HAVE_ZINT
#include "ZintEncoder.h"
#endif

namespace {

using bench::Case;

struct Figures {
    double ours = NAN; // microseconds per encode
    double zint = NAN;
    double memset = NAN;
    double allocMemset = NAN; // a new[] array of our output size, memset, delete[]
    double base = NAN;
    double zintRgb = NAN;
    uint32_t bytes = 0; // our output
};

// Everything the benchmarks and the reporter share, indexed like the cases.
struct Shared {
    std::vector<Case> cases;
    std::vector<Figures> figures;
    std::map<std::string, size_t> index; // case name to position
};

Shared g_run;
bool g_baseline = false;

enum class Kind { Ours, Base, Zint, ZintRgb, Memset, AllocMemset };

const char *Prefix(Kind k) {
    switch (k) {
    case Kind::Ours:
        return "ours/";
    case Kind::Base:
        return "base/";
    case Kind::Zint:
        return "zint/";
    case Kind::ZintRgb:
        return "zint_rgb/";
    case Kind::AllocMemset:
        return "new_memset/";
    default:
        return "memset/";
    }
}

double &Slot(Figures &f, Kind k) {
    switch (k) {
    case Kind::Ours:
        return f.ours;
    case Kind::Base:
        return f.base;
    case Kind::Zint:
        return f.zint;
    case Kind::ZintRgb:
        return f.zintRgb;
    case Kind::AllocMemset:
        return f.allocMemset;
    default:
        return f.memset;
    }
}

void BenchOurs(benchmark::State &state, bench::Encoder *encoder, const Case *c) {
    const auto records = bench::HostRecords(c->level, c->size);
    for (auto _ : state) {
        if (encoder->Encode(*records, c->message) != PMP_SUCCESS) {
            state.SkipWithError("encode failed");
            break;
        }
    }
    state.counters["bytes"] = g_run.figures[g_run.index.at(c->name)].bytes;
}

void BenchMemset(benchmark::State &state, const Case *c) {
    const uint32_t size = g_run.figures[g_run.index.at(c->name)].bytes;
    const std::unique_ptr<unsigned char[]> buffer(new unsigned char[size]);
    for (auto _ : state) {
        std::memset(buffer.get(), 0xFF, size);
        benchmark::DoNotOptimize(buffer.get());
        benchmark::ClobberMemory();
    }
    state.counters["bytes"] = size;
}

// What the host receives from an encode: a new array of the output size,
// written once; freed as PMPFreeImage frees ours.
void BenchAllocMemset(benchmark::State &state, const Case *c) {
    const uint32_t size = g_run.figures[g_run.index.at(c->name)].bytes;
    for (auto _ : state) {
        unsigned char *buffer = new unsigned char[size];
        std::memset(buffer, 0xFF, size);
        benchmark::DoNotOptimize(buffer);
        benchmark::ClobberMemory();
        delete[] buffer;
    }
    state.counters["bytes"] = size;
}

#if PDF417_BENCH_HAVE_ZINT
void BenchZint(benchmark::State &state, const Case *c) {
    bench::ZintEncoder zint;
    bench::PackedImage image;
    for (auto _ : state) {
        if (!zint.Encode(c->message, c->level, image)) {
            state.SkipWithError("zint refused the message");
            break;
        }
        benchmark::DoNotOptimize(image.pixels.get());
    }
    state.counters["bytes"] = image.size;
}

void BenchZintRgb(benchmark::State &state, const Case *c) {
    bench::ZintEncoder zint;
    bench::PackedImage image;
    for (auto _ : state) {
        if (!zint.EncodeRgb(c->message, c->level, image)) {
            state.SkipWithError("zint refused the message");
            break;
        }
        benchmark::DoNotOptimize(image.pixels.get());
    }
}

// zint must draw at our default sizes, or the comparison means nothing.
bool CheckZint(const Case &c) {
    bench::ZintEncoder zint;
    bench::PackedImage image;
    if (!zint.Encode(c.message, c.level, image)) {
        std::fprintf(stderr, "zint refused case %s\n", c.name.c_str());
        return false;
    }
    if (image.width != 4 * zint.SymbolWidth() || image.height != 8 * zint.SymbolRows()) {
        std::fprintf(stderr, "zint drew %s at %dx%d pixels for %d modules x %d rows\n", c.name.c_str(), image.width,
                     image.height, zint.SymbolWidth(), zint.SymbolRows());
        return false;
    }
    bench::PackedImage rgb;
    if (!zint.EncodeRgb(c.message, c.level, rgb) || rgb.size != image.size ||
        std::memcmp(rgb.pixels.get(), image.pixels.get(), image.size) != 0) {
        std::fprintf(stderr, "zint's two bitmaps of %s differ\n", c.name.c_str());
        return false;
    }
    return true;
}
#endif

// The console report, with each of our rows given its two ratios, and a
// summary table at the end.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    RatioReporter() : benchmark::ConsoleReporter(OO_Tabular) {}

    void ReportRuns(const std::vector<benchmark::BenchmarkReporter::Run> &reports) override {
        std::vector<benchmark::BenchmarkReporter::Run> annotated = reports;
        for (auto &run : annotated) {
            if (run.error_occurred)
                continue;
            Kind kind;
            size_t at;
            if (!Locate(run.run_name.function_name, kind, at))
                continue;
            // With repetitions the median stands for the case.
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            if (run.run_type != Run::RT_Iteration && !median)
                continue;
            Figures &f = g_run.figures[at];
            const double us = run.GetAdjustedRealTime() * Scale(run.time_unit);
            Slot(f, kind) = us;
            if (kind == Kind::Ours || kind == Kind::Base) {
                if (!std::isnan(f.zint))
                    run.counters["x_zint"] = us / f.zint;
                if (!std::isnan(f.memset))
                    run.counters["x_memset"] = us / f.memset;
                if (!std::isnan(f.allocMemset))
                    run.counters["x_new_memset"] = us / f.allocMemset;
            }
        }
        benchmark::ConsoleReporter::ReportRuns(annotated);
    }

    void Finalize() override {
        std::ostream &out = GetOutputStream();
        char line[320];
        out << "\nSummary, microseconds per encode (medians with repetitions).  ours: PMPEncode + PMPFreeImage"
               " through the entry table; zint: ZBarcode_Encode_and_Buffer to its intermediate bitmap (a byte a"
               " pixel) packed to 1 bit, its fastest way to our result; zint_rgb: the same from its RGB bitmap;"
               " memset: a memset of a buffer of our output size, allocated once; new+mset: a new[] array of that"
               " size, memset and delete[] each time, what the host receives.  Goals: ours/zint <= 0.1;"
               " ours/new+mset <= 10, <= 2 on the fixed 2400 x 1200 images\n";
        std::snprintf(line, sizeof line, "%-36s %8s %9s %9s %9s %8s %8s %9s %9s %9s %9s  %-9s %-9s", "case", "bytes",
                      "ours", "zint", "zint_rgb", "memset", "new+mset", "ours/zint", "/zint_rgb", "ours/mset",
                      "/new+mset", "<=0.1zint", "new+mset");
        out << line << (g_baseline ? "  baseline  speed-up\n" : "\n");
        for (size_t i = 0; i < g_run.cases.size(); ++i) {
            const Case &c = g_run.cases[i];
            const Figures &f = g_run.figures[i];
            if (std::isnan(f.ours) && std::isnan(f.zint) && std::isnan(f.memset))
                continue; // filtered out
            const double vsZint = f.ours / f.zint;
            const double vsAlloc = f.ours / f.allocMemset;
            std::snprintf(line, sizeof line,
                          "%-36s %8u %9.3f %9.3f %9.3f %8.4f %8.4f %9.3f %9.3f %9.2f %9.2f  %-9s %-9s", c.name.c_str(),
                          f.bytes, f.ours, f.zint, f.zintRgb, f.memset, f.allocMemset, vsZint, f.ours / f.zintRgb,
                          f.ours / f.memset, vsAlloc, Verdict(!c.largeImage, vsZint <= 0.1, std::isnan(vsZint)),
                          Verdict(true, vsAlloc <= (c.largeImage ? 2.0 : 10.0), std::isnan(vsAlloc)));
            out << line;
            if (g_baseline) {
                std::snprintf(line, sizeof line, "  %8.3f  %7.2fx", f.base, f.base / f.ours);
                out << line;
            }
            out << "\n";
        }
        benchmark::ConsoleReporter::Finalize();
    }

private:
    static bool Locate(const std::string &name, Kind &kind, size_t &at) {
        for (const Kind k : {Kind::Ours, Kind::Base, Kind::Zint, Kind::ZintRgb, Kind::AllocMemset, Kind::Memset}) {
            const std::string prefix = Prefix(k);
            if (name.compare(0, prefix.size(), prefix) != 0)
                continue;
            const auto found = g_run.index.find(name.substr(prefix.size()));
            if (found == g_run.index.end())
                return false;
            kind = k;
            at = found->second;
            return true;
        }
        return false;
    }

    static double Scale(benchmark::TimeUnit unit) {
        switch (unit) {
        case benchmark::kNanosecond:
            return 1e-3;
        case benchmark::kMicrosecond:
            return 1.0;
        case benchmark::kMillisecond:
            return 1e3;
        default:
            return 1e6;
        }
    }

    static const char *Verdict(bool applies, bool met, bool missing) {
        if (!applies)
            return "-";
        if (missing)
            return "n/a";
        return met ? "yes" : "NO";
    }
};

// The ratios again, paired: for each case, short blocks of each contender in
// turn, many rounds, and the median of the rounds' own ratios.  A machine
// whose speed drifts over seconds (a shared host) moves every contender of a
// round alike, which the separate medians above cannot promise.
class Paired {
public:
    static constexpr int kRounds = 41;
    static constexpr double kBlockUs = 1000.0;

    // Microseconds a call of fn takes over one block of calls.
    template <class F> static double Block(F &fn, int calls) {
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < calls; ++i)
            fn();
        const std::chrono::duration<double, std::micro> spent = std::chrono::steady_clock::now() - start;
        return spent.count() / calls;
    }

    // Calls that fill about one block.
    template <class F> static int Calls(F &fn) {
        fn();
        const double once = Block(fn, 1);
        return std::max(1, static_cast<int>(kBlockUs / std::max(once, 0.01)));
    }

    static double Median(std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v.empty() ? NAN : v[v.size() / 2];
    }
};

void ReportPaired(bench::Encoder &encoder, bench::Encoder *baseEncoder) {
    std::printf("\nPaired, the goals' ratios from %d rounds of about %.0f us of each contender in turn (medians of"
                " the rounds' ratios):\n",
                Paired::kRounds, Paired::kBlockUs);
    std::printf("%-36s %9s %9s %9s %9s  %-9s %-9s%s\n", "case", "ours", "new+mset", "ours/zint", "/new+mset",
                "<=0.1zint", "new+mset", baseEncoder != nullptr ? "  speed-up" : "");
    for (size_t i = 0; i < g_run.cases.size(); ++i) {
        const Case &c = g_run.cases[i];
        const Figures &f = g_run.figures[i];
        if (std::isnan(f.ours))
            continue; // filtered out
        const auto records = bench::HostRecords(c.level, c.size);
        auto ours = [&] { encoder.Encode(*records, c.message); };
        const uint32_t size = f.bytes;
        auto written = [size] {
            unsigned char *buffer = new unsigned char[size];
            std::memset(buffer, 0xFF, size);
            benchmark::DoNotOptimize(buffer);
            benchmark::ClobberMemory();
            delete[] buffer;
        };
#if PDF417_BENCH_HAVE_ZINT
        bench::ZintEncoder zint;
        bench::PackedImage image;
        auto theirs = [&] { zint.Encode(c.message, c.level, image); };
        const int zintCalls = Paired::Calls(theirs);
#endif
        auto before = [&] { baseEncoder->Encode(*records, c.message); };
        const int ourCalls = Paired::Calls(ours);
        const int writeCalls = Paired::Calls(written);
        const int beforeCalls = baseEncoder != nullptr ? Paired::Calls(before) : 0;
        std::vector<double> oursUs, writeUs, vsWrite, vsZint, speedUp;
        for (int r = 0; r < Paired::kRounds; ++r) {
            const double o = Paired::Block(ours, ourCalls);
            const double w = Paired::Block(written, writeCalls);
            oursUs.push_back(o);
            writeUs.push_back(w);
            vsWrite.push_back(o / w);
#if PDF417_BENCH_HAVE_ZINT
            vsZint.push_back(o / Paired::Block(theirs, zintCalls));
#endif
            if (baseEncoder != nullptr)
                speedUp.push_back(Paired::Block(before, beforeCalls) / o);
        }
        const double toZint = Paired::Median(vsZint);
        const double toWrite = Paired::Median(vsWrite);
        const auto verdict = [](bool applies, bool met, bool missing) {
            return !applies ? "-" : (missing ? "n/a" : (met ? "yes" : "NO"));
        };
        std::printf("%-36s %9.3f %9.4f %9.3f %9.2f  %-9s %-9s", c.name.c_str(), Paired::Median(oursUs),
                    Paired::Median(writeUs), toZint, toWrite, verdict(!c.largeImage, toZint <= 0.1, std::isnan(toZint)),
                    verdict(true, toWrite <= (c.largeImage ? 2.0 : 10.0), std::isnan(toWrite)));
        if (baseEncoder != nullptr)
            std::printf("  %7.2fx", Paired::Median(speedUp));
        std::printf("\n");
    }
}

// Lowers a test build of the plug-in to level (none: -1); false, with the
// reason printed, where it has no switch or the machine cannot run there.
bool RunAt(const testhost::Plugin &plugin, const std::string &path, int32_t level) {
    if (level < 0)
        return true;
    const auto lower = plugin.Export<PDF417LowerCpuLevelFn>(levelswitch::kLower);
    if (lower != nullptr && lower(level) == level)
        return true;
    std::fprintf(stderr, "%s cannot run at %s here\n", path.c_str(), testlevel::Name(level).c_str());
    return false;
}

} // namespace

int main(int argc, char **argv) {
    std::string path = bench::PluginPath(argc, argv);
    const std::string basePath = bench::FlagValue(argc, argv, "--baseline=");
    const int32_t level = bench::CpuLevelFlag(argc, argv);
    if (level >= 0)
        path = PDF417_LEVEL_PLUGIN_PATH;
    testhost::Plugin plugin(path.c_str());
    if (!RunAt(plugin, path, level))
        return 1;
    if (level >= 0)
        std::cout << "kernels at " << testlevel::Name(level) << "\n";
    bench::Encoder encoder(plugin);
    std::unique_ptr<testhost::Plugin> basePlugin;
    std::unique_ptr<bench::Encoder> baseEncoder;
    if (!basePath.empty()) {
        basePlugin = std::make_unique<testhost::Plugin>(basePath.c_str());
        // A lowered level is compared with the baseline at the same level:
        // it must be a test build with the switch too.
        if (!RunAt(*basePlugin, basePath, level))
            return 1;
        baseEncoder = std::make_unique<bench::Encoder>(*basePlugin);
        g_baseline = true;
    }

#if PDF417_BENCH_HAVE_ZINT
    bench::ZintEncoder zint;
    bench::PackedImage scratch;
    g_run.cases = bench::StandardCases(
        encoder, [&](const std::string &message, int level) { return zint.Encode(message, level, scratch); });
#else
    g_run.cases = bench::StandardCases(encoder);
#endif
    g_run.figures.resize(g_run.cases.size());
    for (size_t i = 0; i < g_run.cases.size(); ++i) {
        const Case &c = g_run.cases[i];
        g_run.index[c.name] = i;
        PMPImageBuffer image{};
        std::vector<unsigned char> pixels;
        const auto records = bench::HostRecords(c.level, c.size);
        if (encoder.Encode(*records, c.message, &image, &pixels) != PMP_SUCCESS) {
            std::fprintf(stderr, "case %s does not encode\n", c.name.c_str());
            return 1;
        }
        g_run.figures[i].bytes = image.size;
        // A before/after comparison only counts if both draw the same bytes.
        std::vector<unsigned char> basePixels;
        if (baseEncoder &&
            (baseEncoder->Encode(*records, c.message, nullptr, &basePixels) != PMP_SUCCESS || basePixels != pixels))
            std::fprintf(stderr, "warning: case %s: the baseline draws a different image\n", c.name.c_str());
#if PDF417_BENCH_HAVE_ZINT
        if (!CheckZint(c))
            return 1;
#endif
    }

    // zint and memset first, so that each of our rows can show its ratios.
#if PDF417_BENCH_HAVE_ZINT
    for (const Case &c : g_run.cases)
        benchmark::RegisterBenchmark((Prefix(Kind::Zint) + c.name).c_str(), BenchZint, &c)
            ->Unit(benchmark::kMicrosecond);
    for (const Case &c : g_run.cases)
        benchmark::RegisterBenchmark((Prefix(Kind::ZintRgb) + c.name).c_str(), BenchZintRgb, &c)
            ->Unit(benchmark::kMicrosecond);
#endif
    for (const Case &c : g_run.cases)
        benchmark::RegisterBenchmark((Prefix(Kind::Memset) + c.name).c_str(), BenchMemset, &c)
            ->Unit(benchmark::kMicrosecond);
    for (const Case &c : g_run.cases)
        benchmark::RegisterBenchmark((Prefix(Kind::AllocMemset) + c.name).c_str(), BenchAllocMemset, &c)
            ->Unit(benchmark::kMicrosecond);
    for (const Case &c : g_run.cases) {
        if (baseEncoder)
            benchmark::RegisterBenchmark((Prefix(Kind::Base) + c.name).c_str(), BenchOurs, baseEncoder.get(), &c)
                ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark((Prefix(Kind::Ours) + c.name).c_str(), BenchOurs, &encoder, &c)
            ->Unit(benchmark::kMicrosecond);
    }

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    std::cout << "plug-in: " << path << "\n";
    if (g_baseline)
        std::cout << "baseline: " << basePath << "\n";
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    ReportPaired(encoder, baseEncoder.get());
    return 0;
}
