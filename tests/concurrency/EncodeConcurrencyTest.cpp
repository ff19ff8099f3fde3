// Many host threads encoding at once through the entry table: on one encoder
// they share and on encoders of their own, from the very first encode of a
// freshly loaded library on.  Every image must be byte for byte the one the
// same request gives when encoded alone afterwards.  Run it under
// ThreadSanitizer as well (PDF417_SANITIZE=thread).

#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "support/Messages.h"
#include "support/SchemeRecords.h"
#include "support/StartGate.h"

namespace {

using testhost::Encoded;
using testhost::EncodeOn;
using testhost::Plugin;
using testhost::Records;
using testhost::Request;

constexpr int kThreads = 16;

using testsupport::StartGate;

std::string Binary(size_t n) { return testmessages::Ramp(n, 37, 11); }

// Every scheme, open and fixed sizes, shaving and reader initialisation, and
// requests that fail at different stages.
const std::vector<Request> &Requests() {
    using testhost::CodeWordCount;
    using testhost::General;
    using testhost::PaperMetaData;
    using testhost::With;
    using testhost::WithExtras;
    using testhost::Without;
    static const std::vector<Request> requests = {
        {"general, open size", General(0, 0, "2"), "Hello, concurrent world", PMP_SUCCESS},
        {"general, fixed size, shaved, reader initialisation", WithExtras(General(2.0, 1.0, "5"), 1, 1, 1),
         "Mixed text 0123456789 " + Binary(60), PMP_SUCCESS},
        {"general, fixed width, level 6",
         With(Without(General(3.0, 0, "6"), "Resolution"), [](Records &r) { r.Double("Resolution", 200.0); }),
         std::string(100, 'T'), PMP_SUCCESS},
        {"general, empty message", General(0, 0, "0"), "", PMP_SUCCESS},
        {"paper metadata, fixed size", PaperMetaData(1.8, 1.5, 3, 9, 3), Binary(100), PMP_SUCCESS},
        {"code word count, open size", CodeWordCount(0, 0, 2, 6, 4), std::string(300, '7'), PMP_SUCCESS},
        {"code word count, fixed height", CodeWordCount(0, 200, 2, 6, 1), std::string(50, 'A'), PMP_SUCCESS},
        {"resolution below 1", [](Records &r) { r.Double("Resolution", 0.5); }, "x", PMP_ENCODER_RESOLUTION},
        {"message too big", General(0, 0, "8"), Binary(1200), PMP_ENCODER_MESSAGE_TOO_BIG},
        {"type sent as an integer", With(General(0, 0), [](Records &r) { r.Int("Type", 1); }), "x",
         PMP_INVALID_ARGUMENT},
    };
    return requests;
}

// The host records of every request, built once and only read by the threads.
class RequestRecords {
public:
    RequestRecords() {
        for (const Request &request : Requests()) {
            records.push_back(std::make_unique<Records>());
            request.build(*records.back());
        }
    }
    const Records &operator[](size_t i) const { return *records[i]; }

private:
    std::vector<std::unique_ptr<Records>> records;
};

struct Encoder {
    explicit Encoder(const ZephrinPMPInterface &t) : t(t) {
        if (t.PMPCreateObject(nullptr, PMP_OBJECT_TYPE_ENCODER, &object, &host) != PMP_SUCCESS)
            object = nullptr;
    }
    ~Encoder() { t.PMPDestroyObject(object, host); }
    Encoder(const Encoder &) = delete;
    Encoder &operator=(const Encoder &) = delete;

    const ZephrinPMPInterface &t;
    PMPObject *object = nullptr;
    PMPHost *host = nullptr;
};

// How a thread gets the encoder for each of its calls.
enum class Use { Shared, Own, FreshPerCall };

struct Outcome {
    size_t request;
    Encoded result;
};

// Runs `calls` encodes on each of kThreads threads, all released at once;
// even threads use the shared encoder, the others their own.
std::vector<std::vector<Outcome>> EncodeTogether(const ZephrinPMPInterface &t, const RequestRecords &records,
                                                 int calls) {
    const Encoder shared(t);
    EXPECT_NE(shared.object, nullptr);
    StartGate gate(kThreads);
    std::vector<std::vector<Outcome>> outcomes(kThreads);
    std::vector<std::thread> threads;
    threads.reserve(kThreads);
    for (int i = 0; i < kThreads; ++i)
        threads.emplace_back([&, i] {
            const Use use = i % 2 == 0 ? Use::Shared : i % 4 == 1 ? Use::Own : Use::FreshPerCall;
            gate.ArriveAndWait();
            std::unique_ptr<Encoder> own;
            if (use == Use::Own)
                own = std::make_unique<Encoder>(t);
            for (int k = 0; k < calls; ++k) {
                const size_t request = (static_cast<size_t>(i) * 7 + static_cast<size_t>(k)) % Requests().size();
                std::unique_ptr<Encoder> fresh;
                if (use == Use::FreshPerCall)
                    fresh = std::make_unique<Encoder>(t);
                PMPObject *object = use == Use::Shared ? shared.object : use == Use::Own ? own->object : fresh->object;
                outcomes[i].push_back({request, EncodeOn(t, object, records[request], Requests()[request].message)});
            }
        });
    for (std::thread &thread : threads)
        thread.join();
    return outcomes;
}

// Each request encoded alone, one after the other.
std::vector<Encoded> EncodeAlone(const ZephrinPMPInterface &t, const RequestRecords &records) {
    std::vector<Encoded> reference;
    const Encoder encoder(t);
    for (size_t r = 0; r < Requests().size(); ++r) {
        reference.push_back(EncodeOn(t, encoder.object, records[r], Requests()[r].message));
        EXPECT_EQ(reference.back().status, Requests()[r].status) << Requests()[r].what;
    }
    return reference;
}

void ExpectSameAsAlone(const std::vector<std::vector<Outcome>> &outcomes, const std::vector<Encoded> &reference) {
    for (size_t thread = 0; thread < outcomes.size(); ++thread)
        for (const Outcome &o : outcomes[thread]) {
            const Encoded &alone = reference[o.request];
            SCOPED_TRACE(std::string(Requests()[o.request].what) + ", thread " + std::to_string(thread));
            ASSERT_EQ(o.result.status, alone.status);
            ASSERT_EQ(o.result.width, alone.width);
            ASSERT_EQ(o.result.height, alone.height);
            ASSERT_TRUE(o.result.pixels == alone.pixels) << "pixels differ";
        }
}

// A private copy of the plug-in, loaded: a library whose default tables
// nobody has filled yet, however many tests ran before in this process.  The
// file stays while it is loaded, so that a sanitizer can still read its
// symbols when it reports.
class FreshCopy {
public:
    FreshCopy() {
        char dirTemplate[] = "/tmp/pdf417-fresh-XXXXXX";
        if (mkdtemp(dirTemplate) == nullptr)
            throw std::runtime_error("mkdtemp failed");
        dir = dirTemplate;
        path = dir + "/liborvane_pdf417.so";
        {
            std::ifstream in(PDF417_PLUGIN_PATH, std::ios::binary);
            std::ofstream out(path, std::ios::binary);
            out << in.rdbuf();
            if (!in || !out) {
                Remove();
                throw std::runtime_error("cannot copy the plug-in to " + path);
            }
        }
        plugin = std::make_unique<Plugin>(path.c_str());
    }
    ~FreshCopy() {
        plugin.reset();
        Remove();
    }
    FreshCopy(const FreshCopy &) = delete;
    FreshCopy &operator=(const FreshCopy &) = delete;

    const Plugin &Loaded() const { return *plugin; }

private:
    void Remove() {
        std::remove(path.c_str());
        rmdir(dir.c_str());
    }

    std::string dir;
    std::string path;
    std::unique_ptr<Plugin> plugin;
};

TEST(EncodeConcurrency, FirstEncodesOfAFreshLibraryStartTogether) {
    const RequestRecords records;
    for (int round = 0; round < 4; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const FreshCopy copy;
        const Plugin &plugin = copy.Loaded();
        ASSERT_NE(plugin.Entry(), testhost::SharedPlugin().Entry()) << "the copy is not a library of its own";
        const auto outcomes = EncodeTogether(plugin.Table(), records, 2);
        ExpectSameAsAlone(outcomes, EncodeAlone(plugin.Table(), records));
    }
}

TEST(EncodeConcurrency, ManyEncodesOnSharedAndOwnEncoders) {
    const RequestRecords records;
    const Plugin plugin;
    const auto outcomes = EncodeTogether(plugin.Table(), records, 60);
    ExpectSameAsAlone(outcomes, EncodeAlone(plugin.Table(), records));
}

} // namespace
