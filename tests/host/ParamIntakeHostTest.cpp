// Parameter records a host may get wrong, sent through the real entry table.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "support/SchemeRecords.h"

namespace {

using testhost::Records;

// Builds parameter records with one unusual feature each and sends them to the encoder beside
// valid settings, to pin which are ignored and which make the encode fail. Record() zeroes the
// whole record before setting name and type, so a name shorter than the field ends at a zero,
// while one that fills it gets none. The other builders start from it and alter one part. The
// table test checks the status alone; the last test checks that a refusal leaves the caller's
// image record as it was.
PMPGenParam Record(const std::string &name, int32_t type) {
    PMPGenParam r;
    std::memset(&r, 0, sizeof r);
    std::memcpy(r.name, name.data(), name.size() < sizeof r.name ? name.size() : sizeof r.name);
    r.type = type;
    return r;
}

PMPGenParam NameWithoutZero() {
    PMPGenParam r = Record("", PMP_TYPE_UINT);
    // Overwrites the whole field, including the zeros from Record(), so a reader that looks for
    // the end of the name must stop at the field size.
    std::memset(r.name, 'X', sizeof r.name);
    return r;
}

// Takes the address as a number so that a row can name one that must not be read. Nothing here
// follows it; the row with address 8 and length 0 succeeds only if the intake leaves it alone.
PMPGenParam BytesAt(const char *name, uintptr_t address, uint32_t length) {
    PMPGenParam r = Record(name, PMP_TYPE_BYTES);
    r.value.bytesValue = reinterpret_cast<const unsigned char *>(address);
    r.length = length;
    return r;
}

PMPGenParam ResolutionAsIntWithLeftovers() {
    PMPGenParam r = Record("", PMP_TYPE_INT);
    std::memset(r.name, 'g', sizeof r.name);
    // Copies the ten letters and the zero; the rest of the field stays 'g'. A comparison of the
    // full field would take this for an unknown name and ignore it, and the encode would succeed
    // instead of failing.
    std::memcpy(r.name, "Resolution\0", 11);
    r.value.intValue = 300;
    return r;
}

struct HostRow {
    const char *what;
    PMPGenParam record;
    bool first; // sent before the valid settings rather than after them
    int32_t status;
};

const HostRow kRows[] = {
    {"an unknown parameter changes nothing", Record("NotASetting", PMP_TYPE_UINT), false, PMP_SUCCESS},
    {"a name of 255 bytes", Record(std::string(255, 'N'), PMP_TYPE_UINT), false, PMP_SUCCESS},
    {"a name field with no zero byte", NameWithoutZero(), false, PMP_INVALID_ARGUMENT},
    {"a byte string of 5 bytes at a null pointer", BytesAt("Symbology", 0, 5), false, PMP_INVALID_ARGUMENT},
    {"an empty byte string at an address that must not be read", BytesAt("Symbology", 8, 0), false, PMP_SUCCESS},
    // The name ends at its zero, so this first "Resolution" of the wrong
    // type is the one read.
    {"a name with leftovers after its zero", ResolutionAsIntWithLeftovers(), true, PMP_INVALID_ARGUMENT},
};

TEST(HostParamIntake, StatusOfAnEncodeWithOneOddRecord) {
    for (const HostRow &row : kRows) {
        // Fresh records for each row, so one odd record cannot affect the next result.
        Records records;
        if (row.first)
            records.Raw(row.record);
        testhost::General(0, 0)(records);
        if (!row.first)
            records.Raw(row.record);
        EXPECT_EQ(testhost::Encode(records, "PDF417").status, row.status) << row.what;
    }
}

TEST(HostParamIntake, AnImageIsLeftUntouchedWhenTheIntakeRefusesARecord) {
    Records records;
    testhost::General(0, 0)(records);
    // Added after the valid settings, so the refusal must leave the image alone even when
    // everything before it was in order.
    records.Raw(NameWithoutZero());
    const ZephrinPMPInterface &t = testhost::SharedPlugin().Table();
    PMPObject *object = nullptr;
    PMPHost *host = nullptr;
    ASSERT_EQ(t.PMPCreateObject(nullptr, PMP_OBJECT_TYPE_ENCODER, &object, &host), PMP_SUCCESS);
    // The length of 6 leaves out the literal's closing zero.
    const PMPMessageBuffer message{reinterpret_cast<const unsigned char *>("PDF417"), 6};
    PMPImageBuffer image;
    // Both records are set byte by byte, padding included, so that comparing them whole is
    // meaningful. The image's data pointer is just this pattern and must not be passed to
    // PMPFreeImage.
    std::memset(&image, 0x5A, sizeof image);
    EXPECT_EQ(t.PMPEncode(object, records.Data(), records.Count(), &message, &image), PMP_INVALID_ARGUMENT);
    PMPImageBuffer untouched;
    std::memset(&untouched, 0x5A, sizeof untouched);
    // NOLINTNEXTLINE(bugprone-suspicious-memory-comparison): every byte as the test set it
    EXPECT_EQ(std::memcmp(&image, &untouched, sizeof image), 0);
    t.PMPDestroyObject(object, host);
}

} // namespace
