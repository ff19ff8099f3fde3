// Throughput of one encoder object shared by 1, 2, 4, ... and all cores'
// threads, as a host that prints from many threads uses it, beside a
// reference loop on the same threads: allocate a buffer of the encode's output
// size, fill it with arithmetic calibrated to take as long as one encode on
// one thread, free it; the arithmetic reads a shared constant table as the
// plug-in reads its symbol tables.  The reference shows how far the machine
// itself scales such work; the plug-in should scale as far.  A third loop
// only allocates, sets and frees the output's bytes: how far the machine
// scales the writes that every encode must make.
//
//   pdf417_throughput [--plugin=PATH] [--max-threads=N] [Google Benchmark flags]
//
// Scaling at T threads is encodes per second at T / (T x encodes per second
// at 1), from the median of the repetitions (5 by default).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

#include "BenchCases.h"

namespace {

struct Subject {
    std::string name;
    std::string message;
    uint32_t outputBytes = 0;
    int rounds = 1; // of the reference loop's arithmetic per 8-byte word
};

std::unique_ptr<testhost::Plugin> g_plugin;
std::unique_ptr<bench::Encoder> g_encoder; // for sizing and calibration
std::unique_ptr<testhost::Records> g_records;
PMPObject *g_shared = nullptr; // the one encoder every thread encodes on
std::vector<Subject> g_subjects;

// Each thread sends records and a message of its own and calls through its
// own copy of the entry table, as a host's printing threads would; only the
// encoder is shared, so that the host side adds no sharing of its own.
void PluginEncode(benchmark::State &state, const Subject *s) {
    const ZephrinPMPInterface table = g_plugin->Table();
    PMPObject *const encoder = g_shared;
    const auto records = bench::HostRecords(2);
    const std::string message = s->message;
    const PMPMessageBuffer msg{reinterpret_cast<const unsigned char *>(message.data()),
                               static_cast<uint32_t>(message.size())};
    for (auto _ : state) {
        PMPImageBuffer image{};
        if (table.PMPEncode(encoder, records->Data(), records->Count(), &msg, &image) != PMP_SUCCESS) {
            state.SkipWithError("encode failed");
            break;
        }
        table.PMPFreeImage(encoder, &image);
    }
}

// Constant data that every thread reads, about the size of the plug-in's
// symbol-character and coefficient tables.
struct LookupTable {
    uint64_t words[4096];
    LookupTable() {
        uint64_t x = 88172645463325252ull;
        for (uint64_t &w : words) {
            x ^= x << 13;
            x ^= x >> 7;
            x ^= x << 17;
            w = x;
        }
    }
};
const LookupTable g_lookup;

// A dependent multiply-add chain per word with a look-up in the shared
// table: arithmetic the compiler cannot fold away, written a word at a time
// as the rasteriser writes its rows.
uint64_t FillBuffer(unsigned char *out, size_t bytes, int rounds, uint64_t x) {
    size_t i = 0;
    for (; i + 8 <= bytes; i += 8) {
        for (int r = 0; r < rounds; ++r)
            x = x * 6364136223846793005ull + g_lookup.words[x >> 52];
        std::memcpy(out + i, &x, 8);
    }
    for (; i < bytes; ++i)
        out[i] = static_cast<unsigned char>(x >> (i % 8));
    return x;
}

uint64_t ReferenceOnce(size_t bytes, int rounds, uint64_t seed) {
    const std::unique_ptr<unsigned char[]> buffer(new unsigned char[bytes]);
    const uint64_t x = FillBuffer(buffer.get(), bytes, rounds, seed);
    benchmark::DoNotOptimize(buffer.get());
    benchmark::ClobberMemory();
    return x ^ buffer[bytes / 2];
}

// The encode's own writes and nothing else: its output's worth of memory
// allocated, set and freed.  How far this scales is the machine's limit for
// any work that writes as much as fast, the plug-in included.
void Writes(benchmark::State &state, const Subject *s) {
    for (auto _ : state) {
        const std::unique_ptr<unsigned char[]> buffer(new unsigned char[s->outputBytes]);
        std::memset(buffer.get(), 0xFF, s->outputBytes);
        benchmark::DoNotOptimize(buffer.get());
        benchmark::ClobberMemory();
    }
}

void Reference(benchmark::State &state, const Subject *s) {
    uint64_t x = static_cast<uint64_t>(state.thread_index()) + 1;
    for (auto _ : state)
        x = ReferenceOnce(s->outputBytes, s->rounds, x);
    benchmark::DoNotOptimize(x);
}

// Seconds per call of f, over at least a fifth of a second.
template <typename F> double SecondsPerCall(F &&f) {
    using Clock = std::chrono::steady_clock;
    for (int i = 0; i < 50; ++i)
        f();
    long calls = 0;
    const auto start = Clock::now();
    std::chrono::duration<double> spent{};
    do {
        for (int i = 0; i < 100; ++i)
            f();
        calls += 100;
        spent = Clock::now() - start;
    } while (spent.count() < 0.2);
    return spent.count() / static_cast<double>(calls);
}

// Rounds at which one reference call on one thread takes as long as one
// encode: the call's time is close to linear in the rounds.
int CalibrateRounds(const Subject &s) {
    const double encode = SecondsPerCall([&] { g_encoder->Encode(*g_records, s.message); });
    uint64_t sink = 0;
    const double one = SecondsPerCall([&] { sink += ReferenceOnce(s.outputBytes, 1, sink); });
    const double eight = SecondsPerCall([&] { sink += ReferenceOnce(s.outputBytes, 8, sink); });
    benchmark::DoNotOptimize(sink);
    const double perRound = std::max((eight - one) / 7.0, 1e-12);
    return std::max(1, static_cast<int>(std::lround(1.0 + (encode - one) / perRound)));
}

// Median seconds per call across all threads, by (kind, case, threads).
using Key = std::tuple<std::string, std::string, int>;
std::map<Key, double> g_medians;
std::vector<int> g_threadCounts;

class ScalingReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run> &reports) override {
        for (const Run &run : reports) {
            if (run.error_occurred)
                continue;
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            if (run.run_type != Run::RT_Iteration && !median)
                continue;
            const std::string &name = run.run_name.function_name;
            const size_t slash = name.find('/');
            // Real time per iteration over every thread's iterations: the
            // inverse of the throughput.
            g_medians[Key{name.substr(0, slash), name.substr(slash + 1), static_cast<int>(run.threads)}] =
                run.GetAdjustedRealTime();
        }
        benchmark::ConsoleReporter::ReportRuns(reports);
    }

    void Finalize() override {
        benchmark::ConsoleReporter::Finalize();
        std::printf("\nPer-thread scaling on one shared encoder: encodes/s at T threads / (T x encodes/s at 1)\n\n");
        std::printf("| message | output bytes | threads | plug-in | reference loop | plug-in / reference |"
                    " writes alone | plug-in / writes |\n");
        std::printf("|---|---:|---:|---:|---:|---:|---:|---:|\n");
        for (const Subject &s : g_subjects)
            for (const int t : g_threadCounts) {
                const double plugin = Scaling("plugin", s.name, t);
                const double reference = Scaling("reference", s.name, t);
                const double writes = Scaling("writes", s.name, t);
                std::printf("| %s | %u | %d | %.2f | %.2f | %.2f | %.2f | %.2f |\n", s.name.c_str(), s.outputBytes, t,
                            plugin, reference, plugin / reference, writes, plugin / writes);
            }
    }

private:
    static double Scaling(const std::string &kind, const std::string &name, int threads) {
        const auto one = g_medians.find(Key{kind, name, 1});
        const auto many = g_medians.find(Key{kind, name, threads});
        if (one == g_medians.end() || many == g_medians.end())
            return NAN;
        return one->second / (threads * many->second);
    }
};

} // namespace

int main(int argc, char **argv) {
    const std::string path = bench::PluginPath(argc, argv);
    const std::string maxFlag = bench::FlagValue(argc, argv, "--max-threads=");
    const int cores = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    const int maxThreads = maxFlag.empty() ? cores : std::max(1, std::atoi(maxFlag.c_str()));
    for (int t = 1; t < maxThreads; t *= 2)
        g_threadCounts.push_back(t);
    g_threadCounts.push_back(maxThreads);

    g_plugin = std::make_unique<testhost::Plugin>(path.c_str());
    g_encoder = std::make_unique<bench::Encoder>(*g_plugin);
    PMPHost *sharedHost = nullptr;
    if (g_plugin->Table().PMPCreateObject(nullptr, PMP_OBJECT_TYPE_ENCODER, &g_shared, &sharedHost) != PMP_SUCCESS) {
        std::fprintf(stderr, "pdf417_throughput: PMPCreateObject failed\n");
        return 1;
    }
    g_records = bench::HostRecords(2);
    const size_t largest = bench::Largest(*g_encoder, 2, [](size_t n) { return bench::Text(n); });
    g_subjects = {
        {"text13", "Hello, PDF417"},
        {"text100", bench::Text(100)},
        {"text400", bench::Text(400)},
        {"text" + std::to_string(largest), bench::Text(largest)},
    };
    for (Subject &s : g_subjects) {
        PMPImageBuffer info{};
        if (g_encoder->Encode(*g_records, s.message, &info) != PMP_SUCCESS) {
            std::fprintf(stderr, "pdf417_throughput: %s does not encode\n", s.name.c_str());
            return 1;
        }
        s.outputBytes = info.size;
        s.rounds = CalibrateRounds(s);
    }

    // Defaults that a flag of the command line overrides.
    std::vector<char *> args(argv, argv + argc);
    std::string repetitions = "--benchmark_repetitions=5";
    std::string interleave = "--benchmark_enable_random_interleaving=true";
    for (std::string *flag : {&repetitions, &interleave}) {
        const std::string name = flag->substr(0, flag->find('='));
        bool given = false;
        for (int i = 1; i < argc; ++i)
            given = given || std::strncmp(argv[i], name.c_str(), name.size()) == 0;
        if (!given)
            args.insert(args.begin() + 1, &(*flag)[0]);
    }
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());
    if (benchmark::ReportUnrecognizedArguments(count, args.data()))
        return 1;

    // The plug-in and the reference side by side at each thread count, and
    // the repetitions interleaved at random, so that the machine's other load
    // falls on both alike.
    for (const Subject &s : g_subjects)
        for (const int t : g_threadCounts)
            for (const auto &[kind, run] :
                 {std::pair{"plugin", PluginEncode}, std::pair{"reference", Reference}, std::pair{"writes", Writes}})
                benchmark::RegisterBenchmark((std::string(kind) + "/" + s.name).c_str(), run, &s)
                    ->Threads(t)
                    ->UseRealTime()
                    ->MinTime(0.3);
    std::printf("reference rounds per 8-byte word:");
    for (const Subject &s : g_subjects)
        std::printf(" %s %d", s.name.c_str(), s.rounds);
    std::printf("\n");

    ScalingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    g_plugin->Table().PMPDestroyObject(g_shared, sharedHost);
    return 0;
}
