// One allocation-failure case in a process of its own, started by
// AllocationFailureTest with a timeout: a case that hangs fails there instead
// of stalling the suite.  Each process loads a fresh copy of the plug-in's
// test build, whose allocation switch fails the chosen allocation.
//
//   pdf417_alloc_driver first K FINGERPRINT   allocation K of the first encode
//                                              fails; the encode after it must
//                                              give the image FINGERPRINT
//   pdf417_alloc_driver encode FINGERPRINT    every allocation of a later
//                                              encode in turn
//   pdf417_alloc_driver create                every allocation of creating an
//                                              encoder in turn
//   pdf417_alloc_driver release               worlds and images are released
//                                              exactly once
//   pdf417_alloc_driver together FINGERPRINT  the shipped plug-in's first
//                                              encodes, on many threads at once
//
// Exit status: 0 the case passed, 2 it passed and allocation K was never
// reached (the call needs fewer), 1 a check failed (printed on stderr).

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "alloc/AllocationRequest.h"
#include "alloc/AllocationSwitch.h"
#include "support/PluginHost.h"
#include "support/StartGate.h"

namespace {

constexpr int kPassed = 0;
constexpr int kFailed = 1;
constexpr int kNotReached = 2;

struct CheckFailed {
    std::string what;
};

void Check(bool ok, const std::string &what) {
    if (!ok)
        throw CheckFailed{what};
}

// The test build stays loaded until the process ends: the C++ runtime linked
// into it keeps its exception-handling reserve for the library's life, which
// unloading would turn into a leak report.
const testhost::Plugin &TestBuild() {
    static const testhost::Plugin *const plugin = new testhost::Plugin(PDF417_ALLOCTEST_PLUGIN_PATH);
    return *plugin;
}

class Switched {
public:
    Switched()
        : plugin(TestBuild()), arm(plugin.Export<PDF417AllocationArmFn>(allocswitch::kArm)),
          read(plugin.Export<PDF417AllocationReadFn>(allocswitch::kRead)) {
        Check(arm != nullptr && read != nullptr, "the plug-in has no allocation switch");
    }
    const ZephrinPMPInterface &T() const { return plugin.Table(); }

    int32_t Live() const {
        PDF417AllocationState s{};
        read(&s);
        return s.live;
    }

    // Runs call with allocation failAt failing; true if it was reached.
    template <typename Call> bool Failing(int32_t failAt, Call &&call) {
        arm(failAt);
        call();
        PDF417AllocationState s{};
        read(&s);
        arm(0);
        return s.fired != 0;
    }

private:
    const testhost::Plugin &plugin;
    PDF417AllocationArmFn arm;
    PDF417AllocationReadFn read;
};

struct Encoder {
    explicit Encoder(const ZephrinPMPInterface &table) : t(table) {
        Check(t.PMPCreateObject(nullptr, PMP_OBJECT_TYPE_ENCODER, &object, &host) == PMP_SUCCESS, "PMPCreateObject");
    }
    explicit Encoder(Switched &s) : t(s.T()) {
        Check(t.PMPCreateObject(nullptr, PMP_OBJECT_TYPE_ENCODER, &object, &host) == PMP_SUCCESS, "PMPCreateObject");
    }
    ~Encoder() { t.PMPDestroyObject(object, host); }
    int32_t Encode(PMPImageBuffer &out) const {
        testhost::Records r;
        allocrequest::Fill(r);
        const std::string &m = allocrequest::Message();
        const PMPMessageBuffer msg{reinterpret_cast<const unsigned char *>(m.data()), static_cast<uint32_t>(m.size())};
        return t.PMPEncode(object, r.Data(), r.Count(), &msg, &out);
    }
    const ZephrinPMPInterface &t;
    PMPObject *object = nullptr;
    PMPHost *host = nullptr;
};

PMPImageBuffer Sentinel() {
    PMPImageBuffer b;
    std::memset(&b, 0xA5, sizeof b);
    return b;
}

bool Untouched(const PMPImageBuffer &b) {
    const PMPImageBuffer s = Sentinel();
    // NOLINTNEXTLINE(bugprone-suspicious-memory-comparison): every byte as the test set it
    return std::memcmp(&b, &s, sizeof b) == 0;
}

// The first encode of this process fails at allocation failAt, inside the
// fill of the default tables or after it; the next one must succeed.
int FirstEncode(int32_t failAt, const std::string &fingerprint) {
    Switched s;
    const Encoder e(s);
    PMPImageBuffer out = Sentinel();
    int32_t status = -1;
    const bool fired = s.Failing(failAt, [&] { status = e.Encode(out); });
    const std::string at = "allocation " + std::to_string(failAt) + " of the first encode: ";
    if (fired && status != PMP_SUCCESS) {
        Check(status == PMP_UNEXPECTED, at + "status " + std::to_string(status) + ", expected 23");
        Check(Untouched(out), at + "the host's image record was written");
    } else {
        Check(status == PMP_SUCCESS, at + "status " + std::to_string(status));
        Check(allocrequest::Fingerprint(out) == fingerprint, at + "a different image");
        Check(e.t.PMPFreeImage(e.object, &out) == PMP_SUCCESS, at + "PMPFreeImage");
    }
    PMPImageBuffer again = Sentinel();
    const int32_t next = e.Encode(again);
    Check(next == PMP_SUCCESS, at + "the encode after it gave " + std::to_string(next));
    Check(allocrequest::Fingerprint(again) == fingerprint, at + "the encode after it drew a different image");
    Check(e.t.PMPFreeImage(e.object, &again) == PMP_SUCCESS, at + "PMPFreeImage after it");
    return fired ? kPassed : kNotReached;
}

// With the tables filled, every allocation of an encode in turn: 23, nothing
// left allocated, the host's record untouched; then the whole encode.
int EveryAllocationOfAnEncode(const std::string &fingerprint) {
    Switched s;
    const Encoder e(s);
    PMPImageBuffer warm{};
    Check(e.Encode(warm) == PMP_SUCCESS, "the first encode");
    Check(e.t.PMPFreeImage(e.object, &warm) == PMP_SUCCESS, "PMPFreeImage");
    for (int32_t failAt = 1;; ++failAt) {
        Check(failAt < 100000, "the encode never completes");
        const std::string at = "allocation " + std::to_string(failAt) + ": ";
        PMPImageBuffer out = Sentinel();
        const int32_t live = s.Live();
        int32_t status = -1;
        const bool fired = s.Failing(failAt, [&] { status = e.Encode(out); });
        if (!fired) {
            Check(status == PMP_SUCCESS, at + "status " + std::to_string(status));
            Check(s.Live() == live + 1, at + "more than the image is left allocated");
            Check(allocrequest::Fingerprint(out) == fingerprint, at + "a different image");
            Check(e.t.PMPFreeImage(e.object, &out) == PMP_SUCCESS, "PMPFreeImage");
            Check(s.Live() == live, "the image was not released");
            // The image is the one block an encode needs: under Wine's heap
            // every block costs several times what it does under glibc.
            Check(failAt > 1, "no allocation: the switch missed the encode");
            Check(failAt == 2, "an encode made " + std::to_string(failAt - 1) + " allocations, not only the image");
            return kPassed;
        }
        Check(status == PMP_UNEXPECTED, at + "status " + std::to_string(status) + ", expected 23");
        Check(s.Live() == live, at + std::to_string(s.Live() - live) + " blocks left behind");
        Check(Untouched(out), at + "the host's image record was written");
    }
}

// The wrapper is allocated first, then the encoder: 23, then 1, then success;
// nothing survives a failed creation.
int CreatingAnEncoder() {
    Switched s;
    const ZephrinPMPInterface &t = s.T();
    const int32_t expected[] = {PMP_UNEXPECTED, PMP_CREATE_FAILED};
    for (int32_t failAt = 1;; ++failAt) {
        const std::string at = "allocation " + std::to_string(failAt) + ": ";
        auto *const untouched = reinterpret_cast<PMPObject *>(0x1234);
        PMPObject *object = untouched;
        PMPHost *host = reinterpret_cast<PMPHost *>(0x5678);
        const int32_t live = s.Live();
        int32_t status = -1;
        const bool fired = s.Failing(
            failAt, [&] { status = t.PMPCreateObject(nullptr, PMP_OBJECT_TYPE_ENCODER, &object, &host); });
        if (!fired) {
            Check(failAt == 3, "creating an encoder made " + std::to_string(failAt - 1) + " allocations, not 2");
            Check(status == PMP_SUCCESS, at + "status " + std::to_string(status));
            Check(t.PMPDestroyObject(object, host) == PMP_SUCCESS, "PMPDestroyObject");
            Check(s.Live() == live, "destroying the encoder left blocks behind");
            return kPassed;
        }
        Check(failAt <= 2, at + "failed although creation needs 2 allocations");
        Check(status == expected[failAt - 1], at + "status " + std::to_string(status));
        Check(s.Live() == live, at + "blocks left behind");
        Check(host == nullptr, at + "the host wrapper out-value is not null");
        Check(object == (status == PMP_UNEXPECTED ? untouched : nullptr), at + "the object out-value");
    }
}

// A second world replaces the first, a world that cannot be made leaves the
// live one, and an image freed twice is released once: counted blocks show
// what a leak checker would, on every platform.
int ReleasedExactlyOnce() {
    Switched s;
    const ZephrinPMPInterface &t = s.T();
    const int32_t start = s.Live();
    uint32_t length = 0;

    Check(t.PMPCreateWorld(nullptr) == PMP_SUCCESS, "PMPCreateWorld");
    Check(t.PMPCreateWorld(nullptr) == PMP_SUCCESS, "the second PMPCreateWorld");
    Check(s.Live() == start + 1, "two worlds are alive after the second creation");
    int32_t status = -1;
    Check(s.Failing(1, [&] { status = t.PMPCreateWorld(nullptr); }), "creating a world allocates nothing");
    Check(status == PMP_CREATE_FAILED, "a world that cannot be made gives " + std::to_string(status));
    Check(t.PMPGetDisplayName(nullptr, 0, &length) == PMP_SUCCESS && length == 30,
          "the live world is gone after a failed creation");
    Check(t.PMPDestroyWorld() == PMP_SUCCESS && t.PMPDestroyWorld() == PMP_SUCCESS, "PMPDestroyWorld");
    Check(t.PMPGetDisplayName(nullptr, 0, &length) == PMP_UNEXPECTED, "a world is live after its destruction");
    Check(s.Live() == start, "worlds left behind");

    const Encoder e(s);
    PMPImageBuffer image{};
    Check(e.Encode(image) == PMP_SUCCESS, "encode");
    const int32_t withImage = s.Live();
    Check(e.t.PMPFreeImage(e.object, &image) == PMP_SUCCESS, "PMPFreeImage");
    Check(image.data == nullptr, "PMPFreeImage left data set");
    Check(s.Live() == withImage - 1, "PMPFreeImage released no block");
    Check(e.t.PMPFreeImage(e.object, &image) == PMP_SUCCESS, "the second PMPFreeImage");
    Check(s.Live() == withImage - 1, "the second PMPFreeImage released a block");
    return kPassed;
}

// The first encodes of a freshly loaded plug-in, started together on one
// shared encoder: the fill runs once while the others wait for it, and every
// thread draws the same image.  A fill that deadlocks hangs this process.
int FirstEncodesTogether(const std::string &fingerprint) {
    const testhost::Plugin plugin(PDF417_PLUGIN_PATH);
    const Encoder e(plugin.Table());
    constexpr int kThreads = 16;
    testsupport::StartGate gate(kThreads);
    std::vector<std::string> outcome(kThreads);
    std::vector<std::thread> threads;
    threads.reserve(kThreads);
    for (int i = 0; i < kThreads; ++i)
        threads.emplace_back([&, i] {
            gate.ArriveAndWait();
            PMPImageBuffer image{};
            const int32_t status = e.Encode(image);
            if (status != PMP_SUCCESS) {
                outcome[i] = "status " + std::to_string(status);
                return;
            }
            outcome[i] = allocrequest::Fingerprint(image) == fingerprint ? "" : "a different image";
            e.t.PMPFreeImage(e.object, &image);
        });
    for (std::thread &t : threads)
        t.join();
    for (int i = 0; i < kThreads; ++i)
        Check(outcome[i].empty(), "thread " + std::to_string(i) + ": " + outcome[i]);
    return kPassed;
}

int Usage() {
    std::fprintf(stderr, "usage: pdf417_alloc_driver first K FINGERPRINT | encode FINGERPRINT | create | release | "
                         "together FINGERPRINT\n");
    return kFailed;
}

} // namespace

int main(int argc, char **argv) {
    try {
        const std::string mode = argc > 1 ? argv[1] : "";
        if (mode == "first" && argc == 4)
            return FirstEncode(static_cast<int32_t>(std::atol(argv[2])), argv[3]);
        if (mode == "encode" && argc == 3)
            return EveryAllocationOfAnEncode(argv[2]);
        if (mode == "create" && argc == 2)
            return CreatingAnEncoder();
        if (mode == "release" && argc == 2)
            return ReleasedExactlyOnce();
        if (mode == "together" && argc == 3)
            return FirstEncodesTogether(argv[2]);
        return Usage();
    } catch (const CheckFailed &f) {
        std::fprintf(stderr, "pdf417_alloc_driver %s: %s\n", argc > 1 ? argv[1] : "", f.what.c_str());
    } catch (const std::exception &e) {
        std::fprintf(stderr, "pdf417_alloc_driver: %s\n", e.what());
    }
    return kFailed;
}
