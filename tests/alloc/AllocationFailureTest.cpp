// Running out of memory at any allocation of an encode, of the first encode of
// a freshly loaded plug-in, or of the creation of an encoder gives its status,
// leaves nothing allocated and nothing of the host's changed, and never stops
// a later call from returning.  Each case runs pdf417_alloc_driver in a
// process of its own with a timeout, against the plug-in's test build with
// its allocation switch; the image it must give comes from the shipped
// plug-in.

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "alloc/AllocationRequest.h"
#include "support/ChildProcess.h"
#include "support/PluginHost.h"

namespace {

using testsupport::ChildResult;
using testsupport::RunChild;

// Far above what a case needs even under Wine on a busy machine; a case that
// reaches it hangs.
constexpr std::chrono::seconds kCaseTimeout{60};

constexpr int kPassed = 0;
constexpr int kNotReached = 2;

std::string ReferenceFingerprint() {
    testhost::Plugin &plugin = testhost::SharedPlugin();
    const ZephrinPMPInterface &t = plugin.Table();
    PMPObject *object = nullptr;
    PMPHost *host = nullptr;
    EXPECT_EQ(t.PMPCreateObject(nullptr, PMP_OBJECT_TYPE_ENCODER, &object, &host), PMP_SUCCESS);
    testhost::Records r;
    allocrequest::Fill(r);
    const std::string &m = allocrequest::Message();
    const PMPMessageBuffer msg{reinterpret_cast<const unsigned char *>(m.data()), static_cast<uint32_t>(m.size())};
    PMPImageBuffer image{};
    EXPECT_EQ(t.PMPEncode(object, r.Data(), r.Count(), &msg, &image), PMP_SUCCESS);
    std::string fingerprint = allocrequest::Fingerprint(image);
    t.PMPFreeImage(object, &image);
    t.PMPDestroyObject(object, host);
    return fingerprint;
}

ChildResult Driver(std::initializer_list<std::string> args) {
    std::vector<std::string> argv{PDF417_ALLOC_DRIVER_PATH};
    argv.insert(argv.end(), args);
    return RunChild(argv, kCaseTimeout);
}

TEST(AllocationFailure, EveryAllocationOfTheFirstEncodeOfAFreshPluginThenTheNextEncode) {
    const std::string fingerprint = ReferenceFingerprint();
    int failAt = 1;
    for (;; ++failAt) {
        ASSERT_LT(failAt, 10000) << "the first encode never completes";
        const ChildResult r = Driver({"first", std::to_string(failAt), fingerprint});
        ASSERT_FALSE(r.timedOut) << "allocation " << failAt << ": the driver hung";
        if (r.exitCode == kNotReached)
            break;
        ASSERT_EQ(r.exitCode, kPassed) << "allocation " << failAt;
    }
    RecordProperty("allocations", failAt - 1);
    // The switch saw the encode: the image allocates at least (the intake
    // reads the host's records in place, the codewords live on the stack).
    EXPECT_GT(failAt, 1);
}

TEST(AllocationFailure, EveryAllocationOfAnEncode) {
    const ChildResult r = Driver({"encode", ReferenceFingerprint()});
    ASSERT_FALSE(r.timedOut) << "the driver hung";
    EXPECT_EQ(r.exitCode, kPassed);
}

TEST(AllocationFailure, CreatingAnEncoder) {
    const ChildResult r = Driver({"create"});
    ASSERT_FALSE(r.timedOut) << "the driver hung";
    EXPECT_EQ(r.exitCode, kPassed);
}

TEST(AllocationFailure, WorldsAndImagesAreReleasedExactlyOnce) {
    const ChildResult r = Driver({"release"});
    ASSERT_FALSE(r.timedOut) << "the driver hung";
    EXPECT_EQ(r.exitCode, kPassed);
}

// Not an allocation failure, but the same once-only fill: its lock on every
// platform, first entered by many threads at once.
TEST(FirstEncodes, ManyThreadsAtOnceOnAFreshPluginDrawTheSameImage) {
    const ChildResult r = Driver({"together", ReferenceFingerprint()});
    ASSERT_FALSE(r.timedOut) << "the driver hung";
    EXPECT_EQ(r.exitCode, kPassed);
}

} // namespace
