// Running out of memory at any allocation of an encode call, or of the
// creation of an encoder, gives its status and leaves nothing allocated and
// nothing of the host's changed.  The program counts and fails allocations
// itself, so it is an executable of its own.

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "plugin/EncoderObject.h"
#include "zephrin_pmp.h"

namespace {

// Allocations left until one fails (0: none fails), and blocks alive.
long g_allocationsUntilFailure = 0;
long g_live = 0;

void *Allocate(std::size_t size) {
    if (g_allocationsUntilFailure > 0 && --g_allocationsUntilFailure == 0)
        throw std::bad_alloc();
    void *p = std::malloc(size == 0 ? 1 : size);
    if (p == nullptr)
        throw std::bad_alloc();
    ++g_live;
    return p;
}

void Release(void *p) noexcept {
    if (p == nullptr)
        return;
    --g_live;
    std::free(p);
}

} // namespace

void *operator new(std::size_t size) { return Allocate(size); }
void *operator new[](std::size_t size) { return Allocate(size); }
void *operator new(std::size_t size, const std::nothrow_t &) noexcept {
    try {
        return Allocate(size);
    } catch (...) {
        return nullptr;
    }
}
void *operator new[](std::size_t size, const std::nothrow_t &) noexcept {
    try {
        return Allocate(size);
    } catch (...) {
        return nullptr;
    }
}
void operator delete(void *p) noexcept { Release(p); }
void operator delete[](void *p) noexcept { Release(p); }
void operator delete(void *p, std::size_t) noexcept { Release(p); }
void operator delete[](void *p, std::size_t) noexcept { Release(p); }

namespace {

PMPGenParam Record(const char *name, int32_t type) {
    PMPGenParam r;
    std::memset(&r, 0, sizeof r);
    std::strncpy(r.name, name, sizeof r.name - 1);
    r.type = type;
    return r;
}

class AllocationFailure : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(GetZephrinPMPInterface(PMP_INTERFACE_VERSION, 0, &table));
        records[0] = Record("Resolution", PMP_TYPE_DOUBLE);
        records[0].value.doubleValue = 300.0;
        records[1] = Record("Width", PMP_TYPE_DOUBLE);
        records[2] = Record("Height", PMP_TYPE_DOUBLE);
        records[3] = Record("errorCorrectionLevel", PMP_TYPE_BYTES);
        records[3].value.bytesValue = reinterpret_cast<const unsigned char *>(level);
        records[3].length = 1;
        records[4] = Record("XShave", PMP_TYPE_UINT);
        records[4].value.uintValue = 1;
    }

    ZephrinPMPInterface table{};
    PMPGenParam records[5];
    const char *level = "3";
    // Text and bytes, so that both compactors run.
    const std::string message = std::string("Out of memory? ") + std::string(40, '\x9C') + "0123456789";
};

TEST_F(AllocationFailure, EveryFailedAllocationOfAnEncodeGivesUnexpectedAndFreesAll) {
    PMPObject *object = nullptr;
    PMPHost *host = nullptr;
    ASSERT_EQ(table.PMPCreateObject(nullptr, PMP_OBJECT_TYPE_ENCODER, &object, &host), PMP_SUCCESS);
    const PMPMessageBuffer msg{reinterpret_cast<const unsigned char *>(message.data()),
                               static_cast<uint32_t>(message.size())};

    // The first encode fills the process-wide default tables, which stay.
    PMPImageBuffer image{};
    ASSERT_EQ(table.PMPEncode(object, records, 5, &msg, &image), PMP_SUCCESS);
    const PMPImageBuffer reference = image;
    const std::string referenceBytes(reinterpret_cast<const char *>(image.data), image.size);
    ASSERT_EQ(table.PMPFreeImage(object, &image), PMP_SUCCESS);

    long failAt = 1;
    for (;; ++failAt) {
        ASSERT_LT(failAt, 100000) << "the encode never completes";
        PMPImageBuffer out;
        std::memset(&out, 0xA5, sizeof out);
        const PMPImageBuffer before = out;
        const long live = g_live;
        g_allocationsUntilFailure = failAt;
        const int32_t status = table.PMPEncode(object, records, 5, &msg, &out);
        const bool failed = g_allocationsUntilFailure == 0;
        g_allocationsUntilFailure = 0;
        const long after = g_live; // before a failing check allocates
        if (!failed) {
            ASSERT_EQ(status, PMP_SUCCESS);
            EXPECT_EQ(after, live + 1); // the image alone
            EXPECT_EQ(out.size, reference.size);
            EXPECT_EQ(std::string(reinterpret_cast<const char *>(out.data), out.size), referenceBytes);
            ASSERT_EQ(table.PMPFreeImage(object, &out), PMP_SUCCESS);
            break;
        }
        ASSERT_EQ(status, PMP_UNEXPECTED) << "allocation " << failAt;
        ASSERT_EQ(after, live) << "allocation " << failAt << " left blocks behind";
        ASSERT_EQ(std::memcmp(&out, &before, sizeof out), 0) << "allocation " << failAt;
    }
    EXPECT_GT(failAt, 1) << "no allocation of the encode was made to fail";
    EXPECT_EQ(table.PMPDestroyObject(object, host), PMP_SUCCESS);
}

TEST_F(AllocationFailure, CreatingAnEncoder) {
    struct Row {
        long failAt;
        int32_t status;
    };
    // The wrapper is allocated first, then the encoder.
    for (const Row row : {Row{1, PMP_UNEXPECTED}, Row{2, PMP_CREATE_FAILED}}) {
        SCOPED_TRACE(testing::Message() << "allocation " << row.failAt);
        auto *const untouched = reinterpret_cast<PMPObject *>(0x1234);
        PMPObject *object = untouched;
        PMPHost *host = reinterpret_cast<PMPHost *>(0x5678);
        const long live = g_live;
        g_allocationsUntilFailure = row.failAt;
        const int32_t status = table.PMPCreateObject(nullptr, PMP_OBJECT_TYPE_ENCODER, &object, &host);
        g_allocationsUntilFailure = 0;
        const long after = g_live;
        EXPECT_EQ(status, row.status);
        EXPECT_EQ(after, live);
        EXPECT_EQ(host, nullptr);
        EXPECT_EQ(object, row.status == PMP_UNEXPECTED ? untouched : nullptr);
    }
}

} // namespace
