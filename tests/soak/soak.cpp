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

#include "support/PluginHost.h"

namespace {

using testhost::Plugin;
using testhost::Records;

std::string Binary(size_t n, unsigned seed) {
    std::string s(n, '\0');
    for (size_t i = 0; i < n; ++i)
        s[i] = static_cast<char>((i * 131 + seed * 17 + 5) & 0xFF);
    return s;
}

PMPGenParam NameWithoutNul() {
    PMPGenParam r;
    std::memset(&r, 'N', sizeof r.name);
    r.type = PMP_TYPE_UINT;
    r.reserved1 = r.reserved2 = 0;
    r.value.uintValue = 1;
    r.length = 0;
    return r;
}

PMPGenParam NullBytesWithLength() {
    PMPGenParam r{};
    std::strcpy(r.name, "Symbology");
    r.type = PMP_TYPE_BYTES;
    r.value.bytesValue = nullptr;
    r.length = 4;
    return r;
}

struct Request {
    const char *what;
    std::function<void(Records &)> build;
    std::string message;
    int32_t status;
};

// Successes of every scheme and failures at every stage: intake, scheme
// detection, each checked setting, sizing.
std::vector<Request> MakeRequests() {
    std::vector<Request> requests = {
        {"general open", [](Records &r) { testhost::GeneralDefaults(r, "3"); }, "Soak test message 1234567890",
         PMP_SUCCESS},
        {"general empty", [](Records &r) { testhost::GeneralDefaults(r, "0"); }, "", PMP_SUCCESS},
        {"general fixed, shaved, reader initialisation",
         [](Records &r) {
             r.Double("Resolution", 300.0).Double("Width", 2.0).Double("Height", 1.2);
             r.Text("errorCorrectionLevel", "5").UInt("XShave", 1).UInt("YShave", 2).UInt("ReaderInitialization", 1);
         },
         "Mixed " + Binary(80, 1), PMP_SUCCESS},
        {"general fixed width, level 7",
         [](Records &r) {
             r.Double("Resolution", 200.0).Double("Width", 3.0).Double("Height", -1.0);
             r.Text("errorCorrectionLevel", "7");
         },
         std::string(120, 'q'), PMP_SUCCESS},
        {"paper metadata",
         [](Records &r) {
             r.Text("Type", "PaperMetaData").Double("Width", 0.0).Double("Height", 0.0).Double("Resolution", 300.0);
             r.UInt("XSymWidth", 3).UInt("XSymHeight", 60).UInt("ECC", 2);
         },
         Binary(300, 2), PMP_SUCCESS},
        {"code word count, fixed image",
         [](Records &r) {
             r.Int("Width", 500).Int("Height", 300).Short("nCodeWordRow", 9).Short("nCodeWordCol", 4);
             r.Short("XSymWidth", 2).Short("XSymHeight", 6).Short("ECC", 4);
         },
         std::string(400, '9'), PMP_SUCCESS},
        {"large open symbol",
         [](Records &r) { testhost::GeneralDefaults(r, "2"); }, Binary(700, 3), PMP_SUCCESS},
        {"name without NUL",
         [](Records &r) {
             testhost::GeneralDefaults(r);
             r.Raw(NameWithoutNul());
         },
         "x", PMP_INVALID_ARGUMENT},
        {"null byte string with a length",
         [](Records &r) {
             testhost::GeneralDefaults(r);
             r.Raw(NullBytesWithLength());
         },
         "x", PMP_INVALID_ARGUMENT},
        {"type as an integer",
         [](Records &r) {
             testhost::GeneralDefaults(r);
             r.Int("Type", 7);
         },
         "x", PMP_INVALID_ARGUMENT},
        {"required setting missing", [](Records &r) { r.Double("Resolution", 300.0); }, "x",
         PMP_INVALID_ARGUMENT},
        {"resolution NaN", [](Records &r) { r.Double("Resolution", std::nan("")); }, "x", PMP_ENCODER_RESOLUTION},
        {"level 9", [](Records &r) { testhost::GeneralDefaults(r, "9"); }, "x", PMP_ENCODER_ECC},
        {"width infinite",
         [](Records &r) {
             r.Double("Resolution", 300.0).Double("Width", std::numeric_limits<double>::infinity());
             r.Double("Height", 0.0);
         },
         "x", PMP_ENCODER_WIDTH},
        {"module width 0",
         [](Records &r) {
             testhost::GeneralDefaults(r);
             r.Double("moduleWidth", 0.001);
         },
         "x", PMP_ENCODER_XSYMWIDTH},
        {"message too big", [](Records &r) { testhost::GeneralDefaults(r, "8"); }, Binary(2000, 4),
         PMP_ENCODER_MESSAGE_TOO_BIG},
        {"image too small for the message",
         [](Records &r) {
             r.Int("Width", 120).Int("Height", 40).Short("nCodeWordRow", 0).Short("nCodeWordCol", 0);
             r.Short("XSymWidth", 1).Short("XSymHeight", 3).Short("ECC", 2);
         },
         std::string(600, 'z'), PMP_ENCODER_MESSAGE_TOO_BIG},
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
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

uint64_t Fnv1a(const unsigned char *data, size_t size) {
    uint64_t h = 1469598103934665603ull;
    for (size_t i = 0; i < size; ++i)
        h = (h ^ data[i]) * 1099511628211ull;
    return h;
}

struct Options {
    long calls = 100000;
    long warmup = 5000;
    long slackKiB = 512;
    std::string plugin = PDF417_PLUGIN_PATH;
};

Options Parse(int argc, char **argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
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
    if (o.calls < 1 || o.warmup < 0 || o.slackKiB < 0)
        throw std::runtime_error("counts must be positive");
    return o;
}

int Run(const Options &o) {
    const Plugin plugin(o.plugin.c_str());
    const ZephrinPMPInterface &t = plugin.Table();
    const std::vector<Request> requests = MakeRequests();
    std::vector<std::unique_ptr<Records>> records;
    for (const Request &r : requests) {
        records.push_back(std::make_unique<Records>());
        r.build(*records.back());
    }
    std::vector<uint64_t> firstImage(requests.size(), 0);
    std::vector<bool> seen(requests.size(), false);

    PMPObject *encoder = nullptr;
    PMPHost *host = nullptr;
    long failures = 0;
    long baseline = 0;
    long peak = 0;
    const long total = o.warmup + o.calls;
    const long report = total / 10 > 0 ? total / 10 : 1;
    const auto start = std::chrono::steady_clock::now();

    for (long call = 0; call < total; ++call) {
        // A new encoder now and then, and the world made and ended, as a host
        // does when forms open and close.
        if (call % 97 == 0) {
            if (encoder != nullptr)
                t.PMPDestroyObject(encoder, host);
            if (t.PMPCreateObject(nullptr, PMP_OBJECT_TYPE_ENCODER, &encoder, &host) != PMP_SUCCESS)
                throw std::runtime_error("PMPCreateObject failed");
        }
        if (call % 1009 == 0) {
            char name[64];
            uint32_t length = 0;
            t.PMPCreateWorld(nullptr);
            t.PMPGetDisplayName(name, sizeof name, &length);
            t.PMPDestroyWorld();
        }

        const size_t r = static_cast<size_t>(call) % requests.size();
        const PMPMessageBuffer message{reinterpret_cast<const unsigned char *>(requests[r].message.data()),
                                       static_cast<uint32_t>(requests[r].message.size())};
        PMPImageBuffer image{};
        const int32_t status = t.PMPEncode(encoder, records[r]->Data(), records[r]->Count(), &message, &image);
        if (status != requests[r].status) {
            std::fprintf(stderr, "call %ld (%s): status %d, expected %d\n", call, requests[r].what, status,
                         requests[r].status);
            ++failures;
        }
        if (status == PMP_SUCCESS) {
            const uint64_t h = Fnv1a(image.data, image.size);
            if (!seen[r]) {
                seen[r] = true;
                firstImage[r] = h;
            } else if (h != firstImage[r]) {
                std::fprintf(stderr, "call %ld (%s): image differs from the first one\n", call, requests[r].what);
                ++failures;
            }
            t.PMPFreeImage(encoder, &image);
        }

        if (call + 1 == o.warmup)
            baseline = ResidentKiB();
        if ((call + 1) % report == 0) {
            const long rss = ResidentKiB();
            if (call + 1 > o.warmup && rss > peak)
                peak = rss;
            std::printf("%8ld calls  rss %6ld KiB\n", call + 1, rss);
        }
    }
    t.PMPDestroyObject(encoder, host);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (baseline == 0)
        baseline = peak;
    const long growth = ResidentKiB() - baseline;
    std::printf("%ld calls in %.1f s (%.0f calls/s); rss after warm-up %ld KiB, peak %ld KiB, growth %ld KiB "
                "(allowed %ld)\n",
                total, seconds, static_cast<double>(total) / seconds, baseline, peak, growth, o.slackKiB);
    if (failures > 0) {
        std::fprintf(stderr, "soak: %ld calls went wrong\n", failures);
        return 1;
    }
    if (growth > o.slackKiB || peak - baseline > o.slackKiB) {
        std::fprintf(stderr, "soak: resident memory grew by %ld KiB after warm-up\n",
                     growth > peak - baseline ? growth : peak - baseline);
        return 1;
    }
    std::printf("soak: passed\n");
    return 0;
}

} // namespace

int main(int argc, char **argv) {
    try {
        return Run(Parse(argc, argv));
    } catch (const std::exception &e) {
        std::fprintf(stderr, "soak: %s\n", e.what());
        return 2;
    }
}
