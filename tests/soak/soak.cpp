// Soak: tens of thousands of encode and free calls through the entry table,
// over a mix of messages and settings that succeed and fail, while the
// resident memory of the process is watched.  After a warm-up it must stay
// flat: a call that leaks shows up as growth long before the loop ends.
//
//   pdf417_soak [--calls N] [--warmup N] [--slack-kib N] [--plugin PATH]
//
// Exit status 0 when memory stayed flat and every call gave its expected
// status and image; 1 otherwise.  Build it without sanitizers: their
// allocators keep freed memory on purpose.

#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/Messages.h"
#include "support/SchemeRecords.h"

namespace {

using testhost::Plugin;
using testhost::Records;
using testhost::Request;

// The step 131 is odd, so 256 bytes in a row take every value once. The seed only moves the start:
// seed 1 gives offset 22 and the bytes 22, 153, 28 and so on.
std::string Binary(size_t n, unsigned seed) { return testmessages::Ramp(n, 131, seed * 17u + 5); }

// Fills the name to its last byte, leaving no terminator within it. The fill starts at the address
// of the record, so it hits the name only while that is the first member. The record is not zeroed
// beforehand, which is why the other fields are set one by one.
PMPGenParam NameWithoutNul() {
    PMPGenParam r;
    std::memset(&r, 'N', sizeof r.name);
    r.type = PMP_TYPE_UINT;
    r.reserved1 = r.reserved2 = 0;
    r.value.uintValue = 1;
    r.length = 0;
    return r;
}

// The record claims 4 bytes at a null pointer. Everything else about it is well formed, so the
// pair of pointer and length is what the call has to refuse.
PMPGenParam NullBytesWithLength() {
    PMPGenParam r{};
    std::strcpy(r.name, "Symbology");
    r.type = PMP_TYPE_BYTES;
    r.value.bytesValue = nullptr;
    r.length = 4;
    return r;
}

// Successes of every scheme and failures at every stage: intake, scheme
// detection, each checked setting, sizing.
std::vector<Request> MakeRequests() {
    using testhost::CodeWordCount;
    using testhost::General;
    using testhost::PaperMetaData;
    using testhost::With;
    using testhost::WithExtras;
    using testhost::Without;
    // Each entry holds a label for messages, a builder for the records, the message and the
    // expected status. Where a setting is replaced, Without takes the old record out before With
    // adds the new one, so that the name does not occur twice.
    std::vector<Request> requests = {
        {"general open", General(0, 0, "3"), "Soak test message 1234567890", PMP_SUCCESS},
        {"general empty", General(0, 0, "0"), "", PMP_SUCCESS},
        {"general fixed, shaved, reader initialisation", WithExtras(General(2.0, 1.2, "5"), 1, 2, 1),
         "Mixed " + Binary(80, 1), PMP_SUCCESS},
        {"general fixed width, level 7",
         With(Without(General(3.0, -1.0, "7"), "Resolution"), [](Records &r) { r.Double("Resolution", 200.0); }),
         std::string(120, 'q'), PMP_SUCCESS},
        {"paper metadata", PaperMetaData(0, 0, 3, 60, 2), Binary(300, 2), PMP_SUCCESS},
        {"code word count, fixed image, row and column requests",
         With(Without(Without(CodeWordCount(500, 300, 2, 6, 4), "nCodeWordRow"), "nCodeWordCol"),
              [](Records &r) { r.Short("nCodeWordRow", 9).Short("nCodeWordCol", 4); }),
         std::string(400, '9'), PMP_SUCCESS},
        {"large open symbol", General(0, 0, "2"), Binary(700, 3), PMP_SUCCESS},
        {"name without NUL", With(General(0, 0), [](Records &r) { r.Raw(NameWithoutNul()); }), "x",
         PMP_INVALID_ARGUMENT},
        {"null byte string with a length", With(General(0, 0), [](Records &r) { r.Raw(NullBytesWithLength()); }), "x",
         PMP_INVALID_ARGUMENT},
        {"type as an integer", With(General(0, 0), [](Records &r) { r.Int("Type", 7); }), "x", PMP_INVALID_ARGUMENT},
        {"required setting missing", [](Records &r) { r.Double("Resolution", 300.0); }, "x", PMP_INVALID_ARGUMENT},
        {"resolution NaN", [](Records &r) { r.Double("Resolution", std::nan("")); }, "x", PMP_ENCODER_RESOLUTION},
        {"level 9", General(0, 0, "9"), "x", PMP_ENCODER_ECC},
        {"width infinite", General(std::numeric_limits<double>::infinity(), 0), "x", PMP_ENCODER_WIDTH},
        {"module width 0", General(0, 0, "2", 0.001), "x", PMP_ENCODER_XSYMWIDTH},
        {"message too big", General(0, 0, "8"), Binary(2000, 4), PMP_ENCODER_MESSAGE_TOO_BIG},
        {"image too small for the message", CodeWordCount(120, 40, 1, 3, 2), std::string(600, 'z'),
         PMP_ENCODER_MESSAGE_TOO_BIG},
    };
    return requests;
}

// Resident set size in KiB.
long ResidentKiB() {
    FILE *f = std::fopen("/proc/self/statm", "r");
    if (f == nullptr)
        throw std::runtime_error("cannot read /proc/self/statm");
    long size = 0;
    long resident = 0;
    const int n = std::fscanf(f, "%ld %ld", &size, &resident);
    std::fclose(f);
    if (n != 2)
        throw std::runtime_error("unexpected /proc/self/statm");
    // The second number of statm counts pages, not bytes. With 4096-byte pages 2500 pages make
    // 2500 * 4 = 10000 KiB.
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// Xor then multiply per byte, wrapping modulo 2^64. The results are compared only with each other
// within one run, so they need to be repeatable but need not match hashes made elsewhere.
uint64_t Fnv1a(const unsigned char *data, size_t size) {
    uint64_t h = 1469598103934665603ull;
    for (size_t i = 0; i < size; ++i)
        h = (h ^ data[i]) * 1099511628211ull;
    return h;
}

struct Options {
    // Calls made after the warm-up, not in total: the defaults run 5000 + 100000 = 105000 calls.
    long calls = 100000;
    long warmup = 5000;
    long slackKiB = 512;
    std::string plugin = PDF417_PLUGIN_PATH;
};

Options Parse(int argc, char **argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Every option takes a value, so the arguments are read in pairs. This test comes before
        // the name is looked at, and a last argument without a value is reported as such even when
        // its name is unknown.
        if (i + 1 >= argc)
            throw std::runtime_error("missing value after " + arg);
        const char *value = argv[++i];
        if (arg == "--calls")
            o.calls = std::stol(value);
        else if (arg == "--warmup")
            o.warmup = std::stol(value);
        else if (arg == "--slack-kib")
            o.slackKiB = std::stol(value);
        else if (arg == "--plugin")
            o.plugin = value;
        else
            throw std::runtime_error("unknown option " + arg);
    }
    // At least one measured call is needed, while the warm-up and the slack may both be 0. Text
    // that is no number has already thrown in std::stol.
    if (o.calls < 1 || o.warmup < 0 || o.slackKiB < 0)
        throw std::runtime_error("counts must be positive");
    return o;
}

int Run(const Options &o) {
    const Plugin plugin(o.plugin.c_str());
    const ZephrinPMPInterface &t = plugin.Table();
    const std::vector<Request> requests = MakeRequests();
    // The records are built once, before the loop, so their memory is not part of the growth being
    // measured. Holding them by pointer keeps each object at its address while the vector grows.
    std::vector<std::unique_ptr<Records>> records;
    for (const Request &r : requests) {
        records.push_back(std::make_unique<Records>());
        r.build(*records.back());
    }
    std::vector<uint64_t> firstImage(requests.size(), 0);
    // A flag of its own marks the first image, since 0 could also be a real hash.
    std::vector<bool> seen(requests.size(), false);

    PMPObject *encoder = nullptr;
    PMPHost *host = nullptr;
    long failures = 0;
    long baseline = 0;
    long peak = 0;
    const long total = o.warmup + o.calls;
    // Gives about ten reports, and the minimum of 1 keeps the modulo below from dividing by zero
    // when total is under 10.
    const long report = total / 10 > 0 ? total / 10 : 1;
    const auto start = std::chrono::steady_clock::now();

    for (long call = 0; call < total; ++call) {
        // A new encoder now and then, and the world made and ended, as a host
        // does when forms open and close.
        if (call % 97 == 0) {
            // The encoder is null only at call 0. Later the old one is destroyed with the host it
            // was created with, before both variables are overwritten.
            if (encoder != nullptr)
                t.PMPDestroyObject(encoder, host);
            if (t.PMPCreateObject(nullptr, PMP_OBJECT_TYPE_ENCODER, &encoder, &host) != PMP_SUCCESS)
                throw std::runtime_error("PMPCreateObject failed");
        }
        // The world is made and ended while the loop's encoder is alive, and the same encoder goes
        // on encoding afterwards.
        if (call % 1009 == 0) {
            char name[64];
            uint32_t length = 0;
            t.PMPCreateWorld(nullptr);
            t.PMPGetDisplayName(name, sizeof name, &length);
            t.PMPDestroyWorld();
        }

        // Requests take turns. Neither 97 nor 1009 shares a factor with the 17 entries, so in a
        // long run new encoders and world changes fall on each request in turn.
        const size_t r = static_cast<size_t>(call) % requests.size();
        // The buffer only points into the request's string, which outlives the loop.
        const PMPMessageBuffer message{reinterpret_cast<const unsigned char *>(requests[r].message.data()),
                                       static_cast<uint32_t>(requests[r].message.size())};
        PMPImageBuffer image{};
        const int32_t status = t.PMPEncode(encoder, records[r]->Data(), records[r]->Count(), &message, &image);
        // A wrong status is counted and the loop goes on, so one run shows all of them.
        if (status != requests[r].status) {
            std::fprintf(stderr, "call %ld (%s): status %d, expected %d\n", call, requests[r].what, status,
                         requests[r].status);
            ++failures;
        }
        // The returned status decides, not the expected one. An unexpected success also brings an
        // image, which would otherwise stay allocated and look like a leak.
        if (status == PMP_SUCCESS) {
            const uint64_t h = Fnv1a(image.data, image.size);
            if (!seen[r]) {
                seen[r] = true;
                firstImage[r] = h;
            } else if (h != firstImage[r]) {
                std::fprintf(stderr, "call %ld (%s): image differs from the first one\n", call, requests[r].what);
                ++failures;
            }
            // Comes after the hash, which reads the image's bytes.
            t.PMPFreeImage(encoder, &image);
        }

        // Taken after the last warm-up call, number 4999 by default. With a warm-up of 0 this
        // never matches and baseline stays 0.
        if (call + 1 == o.warmup)
            baseline = ResidentKiB();
        if ((call + 1) % report == 0) {
            const long rss = ResidentKiB();
            // Samples from the warm-up are printed but do not count towards the peak.
            if (call + 1 > o.warmup && rss > peak)
                peak = rss;
            std::printf("%8ld calls  rss %6ld KiB\n", call + 1, rss);
        }
    }
    t.PMPDestroyObject(encoder, host);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // Without a warm-up reading the highest sample serves as the baseline.
    if (baseline == 0)
        baseline = peak;
    // Read after the last encoder is destroyed, so what it held is not meant to count.
    const long growth = ResidentKiB() - baseline;
    std::printf("%ld calls in %.1f s (%.0f calls/s); rss after warm-up %ld KiB, peak %ld KiB, growth %ld KiB "
                "(allowed %ld)\n",
                total, seconds, static_cast<double>(total) / seconds, baseline, peak, growth, o.slackKiB);
    if (failures > 0) {
        std::fprintf(stderr, "soak: %ld calls went wrong\n", failures);
        return 1;
    }
    // Either measure can fail the run. With baseline 10000, peak 10600 and an end at 10100 KiB,
    // growth is 100 but the peak is 600 above, more than the allowed 512.
    if (growth > o.slackKiB || peak - baseline > o.slackKiB) {
        std::fprintf(stderr, "soak: resident memory grew by %ld KiB after warm-up\n",
                     growth > peak - baseline ? growth : peak - baseline);
        return 1;
    }
    std::printf("soak: passed\n");
    return 0;
}

} // namespace

// Status 2 stands for a run that could not be carried out, such as a bad option or a failed
// PMPCreateObject, apart from the 1 of a run that finished with a bad result.
int main(int argc, char **argv) {
    try {
        return Run(Parse(argc, argv));
    } catch (const std::exception &e) {
        std::fprintf(stderr, "soak: %s\n", e.what());
        return 2;
    }
}
