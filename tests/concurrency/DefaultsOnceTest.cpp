// The default tables are process-wide and filled by the first parameter set of
// the process.  This executable has this one test so that the parameter sets
// it starts together are the first ones; build it with ThreadSanitizer to see
// every write of the fill ordered before every read.

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "support/ParamRecords.h"
#include "support/StartGate.h"

namespace {

using namespace paramtest;

using testsupport::StartGate;

ParamList ListOfScheme(int scheme) {
    switch (scheme) {
    case EGPSchemePaperMetaData:
        return List({Text("Type", "PaperMetaData"), Double("Resolution", 300.0), UInt("ECC", 2)});
    case EGPSchemeGeneral:
        return List({Double("Resolution", 300.0), Text("errorCorrectionLevel", "2")});
    default:
        return List({Short("nCodeWordCol", 3), Short("nCodeWordRow", 10), Short("ECC", 2)});
    }
}

// What a first encode reads, through the table of its scheme.
std::string FirstReads(const EncoderGenParams &p, int scheme) {
    std::string out;
    const auto expect = [&out](bool ok, const char *what) {
        if (!ok)
            out += std::string(what) + "\n";
    };
    expect(p.Scheme() == scheme, "scheme");
    switch (scheme) {
    case EGPSchemePaperMetaData:
        expect(p.GetUInt(EGP_ECC_LEVEL) == 2, "ECC");
        expect(p.GetUInt(EGP_MODEL_NUMBER) == 2, "modelNumber default");
        break;
    case EGPSchemeGeneral:
        expect(p.GetDouble(EGP_MODULE_WIDTH) == 0.01333333, "moduleWidth default");
        expect(p.GetDouble(EGP_MODULE_HEIGHT) == 0.02666667, "moduleHeight default");
        expect(p.GetBytes(EGP_ECC_LEVEL) == B("2"), "errorCorrectionLevel");
        break;
    default:
        expect(p.GetDouble(EGP_RESOLUTION) == 300.0, "Resolution default");
        expect(p.GetShort(EGP_ECC_LEVEL) == 2, "ECC");
        break;
    }
    expect(p.GetUIntByName("XShave", 0) == 0, "XShave");
    return out;
}

TEST(DefaultsOnce, ManyFirstParameterSetsBuiltAtOnceSeeCompleteTables) {
    constexpr int kThreads = 24;
    StartGate gate(kThreads);
    std::vector<std::string> failures(kThreads);
    std::vector<std::thread> threads;
    threads.reserve(kThreads);
    for (int i = 0; i < kThreads; ++i)
        threads.emplace_back([&gate, &failures, i] {
            const int scheme = i % 3;
            const ParamList list = ListOfScheme(scheme);
            gate.ArriveAndWait();
            try {
                const DefaultEncoderGenParams params(list);
                failures[i] = TableMismatches(params) + FirstReads(params, scheme);
            } catch (...) {
                failures[i] = "threw";
            }
        });
    for (std::thread &t : threads)
        t.join();
    for (int i = 0; i < kThreads; ++i)
        EXPECT_EQ(failures[i], "") << "thread " << i;
}

} // namespace
