// Images graded per second: the grader on symbols as the plug-in draws them
// (300 ppi, 4-pixel modules), beside zxing-cpp reading the same image as its
// example reader ZXingReader does and on its fastest path, and the margin.
//
//   pdf417_grade_bench [--plugin=PATH] [Google Benchmark flags]

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "BenchCases.h"
#include "Margin.h"
#include "PrintModel.h"
#include "PrintedGrade.h"
#include "SymbolGrader.h"

#if PDF417_BENCH_HAVE_ZXING
#include <ZXing/ReadBarcode.h>

#include "ZXingHints.h"
#endif

namespace {

// One symbol in the three forms the benchmarks take: raster for Print and Margin, image for Grade,
// and grey for ZXingRead.
struct Drawn {
    Raster raster;
    grading::ReflectanceImage image;
    std::vector<uint8_t> grey;
};

// Encodes the message once, outside any timing, and derives the other forms from those bytes. With
// no size given, the encoder chooses the image's dimensions.
Drawn Draw(bench::Encoder &encoder, size_t bytes, int level) {
    const auto records = bench::HostRecords(level);
    PMPImageBuffer info{};
    std::vector<unsigned char> pixels;
    if (encoder.Encode(*records, bench::Text(bytes), &info, &pixels) != PMP_SUCCESS)
        throw std::runtime_error("the plug-in did not encode the benchmark's message");
    Drawn d;
    d.raster.width = info.width;
    d.raster.height = info.height;
    d.raster.bits.assign(pixels.begin(), pixels.end());
    d.image = grading::SimulatePrint(d.raster.View(), {});
    for (const float r : d.image.r)
        d.grey.push_back(static_cast<uint8_t>(r * 255));
    return d;
}

// Times grading alone, as the print was already simulated in Draw.
void Grade(benchmark::State &state, const Drawn *d) {
    for (auto _ : state) {
        const grading::GradeReport r = grading::GradeSymbol(d->image);
        if (!r.decoded)
            state.SkipWithError("the grader did not decode the symbol");
        benchmark::DoNotOptimize(r.overall);
    }
    // kIsRate divides the count by the elapsed time: 200 iterations in 4 seconds show as 50
    // images/s.
    state.counters["images/s"] = benchmark::Counter(static_cast<double>(state.iterations()),
                                                    benchmark::Counter::kIsRate);
}

#if PDF417_BENCH_HAVE_ZXING
void ZXingRead(benchmark::State &state, const Drawn *d, bool fast) {
    const ZXing::DecodeHints hints = fast ? bench::FastestPdf417Hints() : bench::ReaderPdf417Hints();
    // The view doesn't own its pixels, so d->grey must last through the loop. Hints and view are
    // made before it to keep their cost out of the timing.
    const ZXing::ImageView view(d->grey.data(), d->image.width, d->image.height, ZXing::ImageFormat::Lum);
    for (auto _ : state) {
        const ZXing::Results r = ZXing::ReadBarcodes(view, hints);
        // Only the first result is checked, as the image holds a single symbol.
        if (r.empty() || !r.front().isValid())
            state.SkipWithError("zxing-cpp did not read the symbol");
        benchmark::DoNotOptimize(r.size());
    }
    state.counters["images/s"] = benchmark::Counter(static_cast<double>(state.iterations()),
                                                    benchmark::Counter::kIsRate);
}
#endif

// A print as the done-when prints it: 0.1 X of gain, blur 0.7.
grading::PrintRequest PrintOf(bool margin) {
    grading::PrintRequest request;
    // ParseGains returns both gains together, and tie spreads them over the two fields.
    std::tie(request.gainX, request.gainY) = grading::ParseGains("0.1X");
    request.rest.blur = 0.7;
    request.margin = margin;
    request.threads = 1; // one core, as zxing-cpp reads on one
    return request;
}

// Starts from the raster instead of the ready image, so unlike Grade the time includes making the
// print.
void Print(benchmark::State &state, const Drawn *d) {
    for (auto _ : state) {
        const grading::PrintedGrade p = grading::GradePrint(d->raster.View(), PrintOf(false), {});
        if (!p.report.decoded)
            state.SkipWithError("the grader did not decode the print");
        benchmark::DoNotOptimize(p.report.overall);
    }
}

// The margin on one thread: every step printed and graded.
void Margin(benchmark::State &state, const Drawn *d) {
    for (auto _ : state) {
        // A new work object for each iteration keeps anything gathered in one sweep from
        // shortening the next.
        grading::MarginWork work;
        work.threads = 1;
        const grading::MarginReport m = grading::SweepMargin(d->raster.View(), 4, {}, {}, work);
        benchmark::DoNotOptimize(m.x.best);
    }
}

} // namespace

int main(int argc, char **argv) {
    // PluginPath takes --plugin= out of argv before Initialize parses the remaining flags.
    testhost::Plugin plugin(bench::PluginPath(argc, argv).c_str());
    bench::Encoder encoder(plugin);
    // The benchmarks are registered with pointers to these and run later, so the symbols must stay
    // alive until RunSpecifiedBenchmarks returns. Static storage ensures that.
    static const Drawn small = Draw(encoder, 40, 2), large = Draw(encoder, 400, 5);
    for (const auto &[name, d] : {std::pair{"40B_level2", &small}, std::pair{"400B_level5", &large}}) {
        // Names join the kind and the symbol, as in grade/40B_level2, so a benchmark filter can
        // pick either.
        benchmark::RegisterBenchmark((std::string("grade/") + name).c_str(), Grade, d)->Unit(benchmark::kMillisecond);
#if PDF417_BENCH_HAVE_ZXING
        benchmark::RegisterBenchmark((std::string("zxing_reader/") + name).c_str(), ZXingRead, d, false)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark((std::string("zxing_fastest/") + name).c_str(), ZXingRead, d, true)
            ->Unit(benchmark::kMillisecond);
#endif
    }
    // A second loop registers these after all the single-image rows, so grader and zxing-cpp
    // figures for a symbol stay next to each other.
    for (const auto &[name, d] : {std::pair{"40B_level2", &small}, std::pair{"400B_level5", &large}}) {
        benchmark::RegisterBenchmark((std::string("print/") + name).c_str(), Print, d)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark((std::string("margin/") + name).c_str(), Margin, d)->Unit(benchmark::kMillisecond);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
