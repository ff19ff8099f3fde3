// The host's run of parameter records checked and read where they lie, and
// copies of that list, which own everything they hold.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "plugin/ParamIntake.h"
#include "support/ParamRecords.h"

namespace {

using namespace paramtest;

// Hands host records to ParamListFromHost and checks what the list reads, what it refuses and who
// owns the memory. HostRecord and BytesRecord prepare single records, which the tests then alter
// field by field. A list made from host records points into them, so records and strings must
// outlive it; a PMPGenParamValue, a copied ParamList and a DefaultEncoderGenParams hold copies of
// their own. IntakeFailure turns a refusal into text that a table can compare.
PMPGenParam BytesRecord(const std::string &name, const unsigned char *data, uint32_t length) {
    PMPGenParam r = HostRecord(name, PMP_TYPE_BYTES);
    r.value.bytesValue = data;
    r.length = length;
    return r;
}

// A record that no reading could take over without failing.
PMPGenParam Unreadable() {
    PMPGenParam r = BytesRecord("", nullptr, 100);
    // Leaves no zero byte to end the name. This and the null pointer with length 100 are each
    // enough for a refusal once the record is looked at.
    std::memset(r.name, 'X', sizeof r.name);
    return r;
}

// Gives "none" when the intake succeeds; the list itself is dropped at once, as only the outcome
// matters.
std::string IntakeFailure(const PMPGenParam *records, uint32_t count) {
    try {
        ParamListFromHost(records, count);
        return "none";
    } catch (const PMPGenParamException &e) {
        return ShowReason(e);
    }
}

TEST(ParamIntake, ZeroRecordsGiveAnEmptyListWithoutReadingThePointer) {
    EXPECT_TRUE(ParamListFromHost(nullptr, 0).Empty());
    // The pointer is valid but the record is not, so an empty list without an exception shows that
    // a count of 0 stops the intake before it checks the record.
    const PMPGenParam bad = Unreadable();
    EXPECT_TRUE(ParamListFromHost(&bad, 0).Empty());
}

TEST(ParamIntake, RecordsKeepTheHostsOrderAndDuplicates) {
    PMPGenParam records[3] = {HostRecord("Width", PMP_TYPE_DOUBLE), HostRecord("Width", PMP_TYPE_INT),
                              HostRecord("Height", PMP_TYPE_UINT)};
    records[0].value.doubleValue = 1.5;
    records[1].value.intValue = -4;
    records[2].value.uintValue = 9;
    const ParamList list = ParamListFromHost(records, 3);
    ASSERT_EQ(list.Size(), 3u);
    EXPECT_EQ(Show(list[0]), ShowDouble(1.5));
    EXPECT_EQ(Show(list[1]), "int -4");
    EXPECT_EQ(list[2].Name(), "Height");
    EXPECT_EQ(Show(list[2]), "uint 9");
}

TEST(ParamIntake, NumbersAndUnknownTagsAreReadInTheHostsOwnRecord) {
    // PMP_TYPE_BYTES is left out because the 0xA7 fill below would then be taken for a pointer to
    // read from.
    for (const int32_t tag : {int32_t{PMP_TYPE_SHORT}, int32_t{PMP_TYPE_INT}, int32_t{PMP_TYPE_UINT},
                              int32_t{PMP_TYPE_DOUBLE}, int32_t{0}, int32_t{5}, int32_t{12}}) {
        SCOPED_TRACE(tag);
        PMPGenParam r = HostRecord("Version", tag);
        // Fills the whole union, so bytes that a narrower number does not use are compared too.
        // The reserved fields and the length mean nothing to a number but must survive as well.
        std::memset(r.value.raw, 0xA7, sizeof r.value.raw);
        r.reserved1 = 0x01020304;
        r.reserved2 = 0x05060708;
        r.length = 0x0A0B0C0D;
        const ParamList list = ParamListFromHost(&r, 1);
        ASSERT_EQ(list.Size(), 1u);
        // The same address, not just equal contents: the list refers to r itself.
        EXPECT_EQ(&list[0].Host(), &r);
        EXPECT_EQ(list[0].Type(), tag);
        // The comparison below spans the name field too. It holds because the field has only zeros
        // behind "Version"; a value clears whatever else stands there.
        const PMPGenParamValue value(r);
        // NOLINTNEXTLINE(bugprone-suspicious-memory-comparison): every byte as the test set it
        EXPECT_EQ(std::memcmp(&value.Host(), &r, sizeof r), 0) << "a record taken over keeps all its bytes";
    }
}

TEST(ParamIntake, NameStopsAtItsFirstZero) {
    PMPGenParam r = HostRecord("", PMP_TYPE_DOUBLE);
    std::memset(r.name, 'g', sizeof r.name);
    // Six bytes: the five letters and the zero written out in the literal. From byte 6 on the
    // field still holds 'g'.
    std::memcpy(r.name, "Width\0", 6);
    const ParamList list = ParamListFromHost(&r, 1);
    ASSERT_EQ(list.Size(), 1u);
    EXPECT_EQ(list[0].Name(), "Width");
    EXPECT_TRUE(list.Contains("Width"));
    // These seven bytes are exactly how the field begins, so a lookup that compared raw field
    // bytes would find them. The name ends after five.
    EXPECT_FALSE(list.Contains(std::string("Width\0g", 7)));

    // A record taken over as a value has its field cleaned behind the name.
    const PMPGenParamValue value(r);
    EXPECT_EQ(value.Name(), "Width");
    for (size_t i = 5; i < PMP_PARAM_NAME_SIZE; ++i)
        ASSERT_EQ(value.Host().name[i], '\0') << "byte " << i;
}

TEST(ParamIntake, NameNamesTheWholeFieldBeforeItsOnlyZero) {
    PMPGenParam r = HostRecord("", PMP_TYPE_DOUBLE);
    // Spares the last byte, which stays zero from HostRecord: 255 letters, the longest name the
    // field can hold.
    std::memset(r.name, 'N', sizeof r.name - 1);
    const ParamList list = ParamListFromHost(&r, 1);
    EXPECT_EQ(list[0].Name(), std::string(255, 'N'));
}

TEST(ParamIntake, ByteStringsAreReadInFullWhereTheyLie) {
    // Zeros at positions 1, 2 and 4: a reader that stopped at a zero would return only '1', so the
    // length of 5 has to decide.
    const unsigned char zeros[] = {'1', 0, 0, '2', 0};
    const PMPGenParam r = BytesRecord("errorCorrectionLevel", zeros, sizeof zeros);
    const ParamList list = ParamListFromHost(&r, 1);
    EXPECT_EQ(list[0].AsBytes(), Bytes(zeros, zeros + sizeof zeros));
    const PMPGenParamRef::BytesRef inPlace = list[0].BytesInPlace();
    EXPECT_EQ(inPlace.data, zeros);
    EXPECT_EQ(inPlace.size, sizeof zeros);
    const PMPGenParamValue single(r);
    EXPECT_NE(single.Host().value.bytesValue, zeros) << "a record taken over as a value owns its bytes";
    EXPECT_EQ(single.AsBytes(), Bytes(zeros, zeros + sizeof zeros));
}

TEST(ParamIntake, AnEmptyByteStringIsNullWhateverTheHostsPointer) {
    // An address that faults when read.
    const PMPGenParam r = BytesRecord("Symbology", reinterpret_cast<const unsigned char *>(uintptr_t{8}), 0);
    const ParamList list = ParamListFromHost(&r, 1);
    // The host's pointer was 8, so null here shows that a length of 0 drops the pointer instead of
    // passing it on.
    EXPECT_EQ(list[0].BytesInPlace().data, nullptr);
    EXPECT_EQ(list[0].BytesInPlace().size, 0u);
    EXPECT_EQ(list[0].AsBytes(), Bytes{});
    const PMPGenParamValue value(r);
    EXPECT_EQ(value.Host().value.bytesValue, nullptr);
    EXPECT_EQ(value.Host().length, 0u);
}

TEST(ParamIntake, RecordsThatCannotBeReadSafelyAreRefused) {
    PMPGenParam good = HostRecord("Width", PMP_TYPE_DOUBLE);
    PMPGenParam noZero = good;
    std::memset(noZero.name, 'W', sizeof noZero.name);
    const PMPGenParam nullBytes = BytesRecord("Type", nullptr, 5);

    struct Row {
        const char *what;
        const PMPGenParam *records;
        uint32_t count;
        std::string expected;
    };
    // One bad record refuses the whole run, even when those before it are good; no shorter list
    // comes back. A fault inside a record gives reason 1, a missing array reason 2.
    const PMPGenParam afterGood[2] = {good, noZero};
    const Row rows[] = {
        {"a name field with no zero byte", &noZero, 1, "reason 1"},
        {"such a name after a good record", afterGood, 2, "reason 1"},
        {"a byte string of length 5 at a null pointer", &nullBytes, 1, "reason 1"},
        {"records announced at a null pointer", nullptr, 2, "reason 2"},
        {"a good record", &good, 1, "none"},
    };
    for (const Row &row : rows)
        EXPECT_EQ(IntakeFailure(row.records, row.count), row.expected) << row.what;
}

// More records than a list holds in itself: every one is still read in
// place, in order, and looked up by its name.
TEST(ParamIntake, ALongRunIsReadInPlaceLikeAShortOne) {
    constexpr uint32_t kCount = 100;
    // The list will point into this vector, so it is made only after the last push_back, which
    // could move the records.
    std::vector<PMPGenParam> records;
    for (uint32_t i = 0; i < kCount; ++i) {
        records.push_back(HostRecord("p" + std::to_string(i), PMP_TYPE_UINT));
        records.back().value.uintValue = i * 7;
    }
    // Replaces p99 with a second p3. The name p99 is then gone, and a lookup of p3 has to give
    // record 3, with 3 * 7 = 21, not this double.
    records[kCount - 1] = HostRecord("p3", PMP_TYPE_DOUBLE);
    const ParamList list = ParamListFromHost(records.data(), kCount);
    ASSERT_EQ(list.Size(), kCount);
    for (uint32_t i = 0; i < kCount; ++i)
        ASSERT_EQ(&list[i].Host(), &records[i]) << "record " << i;
    EXPECT_EQ(list.Find("p40") - list.begin(), 40);
    EXPECT_EQ(list.Get("p98").AsUInt(), 98u * 7);
    EXPECT_EQ(list.Get("p3").AsUInt(), 21u) << "the first of a repeated name";
    EXPECT_FALSE(list.Contains("p99"));
}

// A copy of the list, and a parameter set that keeps one, read nothing of the
// host's: its records and strings are overwritten and released right after
// the copies are made, and under AddressSanitizer any later read of them is
// reported.
TEST(ParamIntake, ACopyOfTheListOwnsEverythingItReads) {
    const std::string texts[] = {"PaperMetaData", std::string("a\0b", 3)};
    std::unique_ptr<unsigned char[]> strings[2];
    for (int i = 0; i < 2; ++i) {
        // Sized exactly, with no closing zero, so that reading even one byte too many leaves the
        // allocation.
        strings[i].reset(new unsigned char[texts[i].size()]);
        std::memcpy(strings[i].get(), texts[i].data(), texts[i].size());
    }
    std::unique_ptr<PMPGenParam[]> records(new PMPGenParam[3]);
    records[0] = BytesRecord("Type", strings[0].get(), static_cast<uint32_t>(texts[0].size()));
    records[1] = BytesRecord("Symbology", strings[1].get(), static_cast<uint32_t>(texts[1].size()));
    records[2] = HostRecord("Resolution", PMP_TYPE_DOUBLE);
    records[2].value.doubleValue = 300.0;

    // The list is destroyed as well, so a copy that still leaned on the list's own storage would
    // also be caught.
    auto list = std::make_unique<ParamList>(ParamListFromHost(records.get(), 3));
    const ParamList copy(*list);
    const DefaultEncoderGenParams params(*list);
    list.reset();

    for (int i = 0; i < 2; ++i) {
        // Overwriting before the release makes a stale read likely to give wrong bytes even where
        // no sanitizer runs.
        std::memset(strings[i].get(), 0xDD, texts[i].size());
        strings[i].reset();
    }
    std::memset(static_cast<void *>(records.get()), 0xDD, 3 * sizeof(PMPGenParam));
    records.reset();

    ASSERT_EQ(copy.Size(), 3u);
    EXPECT_EQ(copy.Get("Type").AsBytes(), B(texts[0]));
    EXPECT_EQ(copy.Get("Symbology").AsBytes(), B(texts[1]));
    EXPECT_EQ(copy.Get("Resolution").AsDouble(), 300.0);
    for (size_t i = 0; i < 2; ++i) {
        // Looks at the raw pointer and length in the copied record, which must lead to the copy's
        // own bytes. Record 2 is a double and has none.
        const PMPGenParam &own = copy[i].Host();
        EXPECT_EQ(Bytes(own.value.bytesValue, own.value.bytesValue + own.length), B(texts[i]));
    }
    EXPECT_EQ(params.Scheme(), EGPSchemePaperMetaData);
    EXPECT_EQ(params.GetBytes(EGP_SYMBOLOGY), B(texts[1]));
}

} // namespace
