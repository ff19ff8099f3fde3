// Runs one standard case many times through the entry table, for profilers
// (valgrind --tool=callgrind or massif, perf, heaptrack) that need a plain
// loop rather than a benchmark harness.
//
//   pdf417_profile [--plugin=PATH] CASE [COUNT]
//
// CASE is a standard case ("list" names them), or textN / randomN for N bytes
// of text or random bytes at level 2, with the image size open or, with a
// suffix @WxH, fixed at W by H pixels.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "BenchCases.h"
#if PDF417_BENCH_HAVE_ZINT
#include "ZintEncoder.h"
#endif

namespace {

// Kept out of line so that a profiler can collect this loop alone
// (callgrind --toggle-collect='*RepeatEncode*').
[[gnu::noinline]] bool RepeatEncode(bench::Encoder &encoder, const testhost::Records &records,
                                    const std::string &message, long count) {
    for (long i = 0; i < count; ++i)
        if (encoder.Encode(records, message) != PMP_SUCCESS)
            return false;
    return true;
}

} // namespace

int main(int argc, char **argv) {
    const std::string path = bench::PluginPath(argc, argv);
    testhost::Plugin plugin(path.c_str());
    bench::Encoder encoder(plugin);
    const std::string wanted = argc > 1 ? argv[1] : "list";
    const long count = argc > 2 ? std::strtol(argv[2], nullptr, 10) : 1000;

    // Ad-hoc messages need no standard cases (nor zint).
    for (const char *kind : {"text", "random"}) {
        const size_t n = std::strlen(kind);
        if (wanted.compare(0, n, kind) != 0 || wanted.size() == n)
            continue;
        char *rest = nullptr;
        const size_t length = std::strtoul(wanted.c_str() + n, &rest, 10);
        bench::ImageSize size;
        if (*rest == '@') {
            size.width = static_cast<int32_t>(std::strtol(rest + 1, &rest, 10));
            if (*rest == 'x')
                size.height = static_cast<int32_t>(std::strtol(rest + 1, &rest, 10));
        }
        if (*rest != '\0' || rest == wanted.c_str() + n)
            continue;
        const std::string message = n == 4 ? bench::Text(length) : bench::Random(length);
        if (RepeatEncode(encoder, *bench::HostRecords(2, size), message, count))
            return 0;
        std::fprintf(stderr, "encode failed\n");
        return 1;
    }
#if PDF417_BENCH_HAVE_ZINT
    // The same largest messages as the benchmark: those that zint takes too.
    bench::ZintEncoder zint;
    bench::PackedImage scratch;
    const std::vector<bench::Case> cases = bench::StandardCases(
        encoder, [&](const std::string &message, int level) { return zint.Encode(message, level, scratch); });
#else
    const std::vector<bench::Case> cases = bench::StandardCases(encoder);
#endif
    for (const bench::Case &c : cases) {
        if (wanted == "list") {
            std::printf("%s\n", c.name.c_str());
            continue;
        }
        if (c.name != wanted)
            continue;
        const auto records = bench::HostRecords(c.level, c.size);
        if (RepeatEncode(encoder, *records, c.message, count))
            return 0;
        std::fprintf(stderr, "encode failed\n");
        return 1;
    }
    if (wanted == "list")
        return 0;
    std::fprintf(stderr, "no case %s (try: list)\n", wanted.c_str());
    return 2;
}
