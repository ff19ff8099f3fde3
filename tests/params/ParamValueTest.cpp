// One typed parameter record: its readers, its fallback readers, and the rule
// that a byte-string record only ever points at bytes it owns.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "support/ParamRecords.h"

namespace {

using namespace paramtest;

// The first five values index kReaderNames, so both must keep the same order. kNone marks a record
// that no reader accepts; it is left out of kReaders and has no name.
enum Reader { kShort, kInt, kUInt, kDouble, kBytes, kNone };
const Reader kReaders[] = {kShort, kInt, kUInt, kDouble, kBytes};
const char *const kReaderNames[] = {"AsShort", "AsInt", "AsUInt", "AsDouble", "AsBytes"};

// Gives the value with its type word, or the reason of the exception, so that a strict read can be
// compared as plain text whether it succeeds or fails.
std::string Typed(const PMPGenParamValue &v, Reader r) {
    try {
        switch (r) {
        case kShort:
            return "short " + std::to_string(v.AsShort());
        case kInt:
            return "int " + std::to_string(v.AsInt());
        case kUInt:
            return "uint " + std::to_string(v.AsUInt());
        case kDouble:
            return ShowDouble(v.AsDouble());
        default:
            return ShowBytes(v.AsBytes());
        }
    } catch (const PMPGenParamException &e) {
        return ShowReason(e);
    }
}

// Fallbacks that no row of the table holds, so that a wrong answer shows.
const uint16_t kShortFallback = 4321;
// None of the fallbacks is a value that a row records, so a returned fallback cannot be mistaken
// for the record's own value, nor the reverse.
const int32_t kIntFallback = -77;
const uint32_t kUIntFallback = 99;
const double kDoubleFallback = 2.5;
const Bytes kBytesFallback = B("fb");

// There is no try block because a fallback reader is expected not to throw on any tag; an
// exception would leave the function and fail the test.
std::string WithFallback(const PMPGenParamValue &v, Reader r) {
    switch (r) {
    case kShort:
        return "short " + std::to_string(v.AsShortOr(kShortFallback));
    case kInt:
        return "int " + std::to_string(v.AsIntOr(kIntFallback));
    case kUInt:
        return "uint " + std::to_string(v.AsUIntOr(kUIntFallback));
    case kDouble:
        return ShowDouble(v.AsDoubleOr(kDoubleFallback));
    default:
        return ShowBytes(v.AsBytesOr(kBytesFallback));
    }
}

// Must format each type exactly as WithFallback does, since the two strings are compared with each
// other.
std::string ShownFallback(Reader r) {
    switch (r) {
    case kShort:
        return "short " + std::to_string(kShortFallback);
    case kInt:
        return "int " + std::to_string(kIntFallback);
    case kUInt:
        return "uint " + std::to_string(kUIntFallback);
    case kDouble:
        return ShowDouble(kDoubleFallback);
    default:
        return ShowBytes(kBytesFallback);
    }
}

// Fills all 8 bytes of the value area whatever the tag, which the typed constructors cannot do.
// The bits are copied in the machine's own byte order, so on a little-endian machine the low
// digits of the constant come first: 0x...0005FFFE begins with FE FF, which a short reads as
// 0xFFFE = 65534.
PMPGenParamValue FromHost(int32_t tag, uint64_t valueBits) {
    PMPGenParam r = HostRecord("p", tag);
    std::memcpy(r.value.raw, &valueBits, sizeof valueBits);
    return PMPGenParamValue(r);
}

struct ReaderRow {
    const char *what;
    PMPGenParamValue record;
    Reader accepts; // every other reader rejects the record with reason 1
    std::string value;
};

const ReaderRow kReaderRows[] = {
    {"PMP_TYPE_SHORT holding 0xFFFF reads as 65535", Short("p", 0xFFFF), kShort, "short 65535"},
    {"PMP_TYPE_SHORT holding 0", Short("p", 0), kShort, "short 0"},
    {"PMP_TYPE_SHORT from the host reads only its first 2 bytes", FromHost(PMP_TYPE_SHORT, 0xABCD1234'0005FFFEull),
     kShort, "short 65534"},
    {"PMP_TYPE_INT is signed", Int("p", -1), kInt, "int -1"},
    {"PMP_TYPE_INT at its minimum", Int("p", std::numeric_limits<int32_t>::min()), kInt, "int -2147483648"},
    {"PMP_TYPE_INT holding 7 is not a PMP_TYPE_UINT value", Int("p", 7), kInt, "int 7"},
    {"PMP_TYPE_UINT keeps all 32 bits", UInt("p", 0xFFFFFFFFu), kUInt, "uint 4294967295"},
    {"PMP_TYPE_UINT holding 7 is not a PMP_TYPE_INT value", UInt("p", 7), kUInt, "uint 7"},
    {"PMP_TYPE_UINT from the host reads only its first 4 bytes", FromHost(PMP_TYPE_UINT, 0xFFFFFFFF'00000003ull), kUInt,
     "uint 3"},
    {"PMP_TYPE_DOUBLE holding 7.0", Double("p", 7.0), kDouble, "double 7"},
    {"PMP_TYPE_DOUBLE holding a negative zero", Double("p", -0.0), kDouble, "double -0"},
    {"PMP_TYPE_BYTES with no bytes", Text("p", ""), kBytes, "bytes[0]"},
    {"PMP_TYPE_BYTES keeps embedded zeros",
     Text("p", std::string("1\0"
                           "2",
                           3)),
     kBytes, "bytes[3] 31 00 32"},
    {"PMP_TYPE_BYTES keeps a trailing zero", Text("p", std::string("ab\0", 3)), kBytes, "bytes[3] 61 62 00"},
    {"PMP_TYPE_BYTES of only zeros", Text("p", std::string(2, '\0')), kBytes, "bytes[2] 00 00"},
    {"unknown tag 0", FromHost(0, 5), kNone, ""},
    {"unknown tag 5", FromHost(5, 5), kNone, ""},
    {"unknown tag 10, between double and bytes", FromHost(10, 5), kNone, ""},
    {"unknown negative tag", FromHost(-2, 5), kNone, ""},
};

// Each row meets all five readers, and each reader is tried in its strict and its fallback form,
// which makes ten checks a row.
TEST(ParamValueReaders, EachTagIsReadOnlyByItsOwnReader) {
    for (const ReaderRow &row : kReaderRows) {
        for (const Reader r : kReaders) {
            SCOPED_TRACE(std::string(row.what) + ", " + kReaderNames[r]);
            // A row marked kNone never equals a reader, so an unknown tag takes the other branch
            // for all five.
            if (r == row.accepts) {
                EXPECT_EQ(Typed(row.record, r), row.value);
                EXPECT_EQ(WithFallback(row.record, r), row.value) << "fallback reader on the right tag";
            } else {
                EXPECT_EQ(Typed(row.record, r), "reason 1");
                EXPECT_EQ(WithFallback(row.record, r), ShownFallback(r)) << "fallback reader on a wrong tag";
            }
        }
    }
}

TEST(ParamValueReaders, AsDoubleOrGivesTheFallbackOnlyForAnotherTag) {
    // The int 7 would convert to 7.0 without loss, yet the tag decides and the fallback 2.5 comes
    // back.
    EXPECT_EQ(Int("p", 7).AsDoubleOr(2.5), 2.5);
    EXPECT_EQ(Double("p", 7.0).AsDoubleOr(2.5), 7.0);
}

TEST(ParamValueReaders, TypedConstructorsSetTagAndName) {
    struct Row {
        PMPGenParamValue record;
        int32_t tag;
    };
    // Every record has the same name and the value 1, so the tag is all that tells the
    // constructors apart.
    const Row rows[] = {
        {Short("Version", 1), PMP_TYPE_SHORT},  {Int("Version", 1), PMP_TYPE_INT},
        {UInt("Version", 1), PMP_TYPE_UINT},    {Double("Version", 1), PMP_TYPE_DOUBLE},
        {Text("Version", "1"), PMP_TYPE_BYTES},
    };
    for (const Row &row : rows) {
        EXPECT_EQ(row.record.Type(), row.tag);
        EXPECT_EQ(row.record.Name(), "Version");
        // The name is checked in the host's character field as well as through Name().
        EXPECT_STREQ(row.record.Host().name, "Version");
    }
}

// The invariant of a byte-string record: length is the size of its own
// copy, and value addresses that copy (null when it is empty).
void ExpectOwnBytes(const PMPGenParamRef &v, const Bytes &expected) {
    // Comes first because bytesValue has a meaning only under this tag. A failed assertion ends
    // just this helper, not the test that called it.
    ASSERT_EQ(v.Type(), PMP_TYPE_BYTES);
    EXPECT_EQ(v.Host().length, expected.size());
    if (expected.empty()) {
        EXPECT_EQ(v.Host().value.bytesValue, nullptr);
    } else {
        // Guards the next line, which reads length bytes from the pointer.
        ASSERT_NE(v.Host().value.bytesValue, nullptr);
        EXPECT_EQ(Bytes(v.Host().value.bytesValue, v.Host().value.bytesValue + v.Host().length), expected);
    }
    EXPECT_EQ(v.AsBytes(), expected);
}

// The count of 20 is 3 letters, a zero, 15 characters and a final zero. It is passed explicitly
// because a C string would stop after Pay; the zeros catch any copy made by string functions.
const Bytes kPayload = B(std::string("Pay\0load with zeros\0", 20));

TEST(ParamValueOwnership, CopyPointsIntoItsOwnBytesAndOutlivesTheSource) {
    auto source = std::make_unique<PMPGenParamValue>(Text("Type", std::string(kPayload.begin(), kPayload.end())));
    const PMPGenParamValue copy(*source);
    EXPECT_NE(copy.Host().value.bytesValue, source->Host().value.bytesValue);
    // From here on the copy has to stand alone: a pointer into the source's bytes would now be
    // dangling.
    source.reset();
    ExpectOwnBytes(copy, kPayload);
    EXPECT_EQ(copy.Name(), "Type");
}

TEST(ParamValueOwnership, CopyAssignmentReplacesTheTargetsBytes) {
    auto source = std::make_unique<PMPGenParamValue>(PMPGenParamValue("Type", kPayload));
    // The target starts with 64 bytes, more than the 20 it receives, so a stale length or an old
    // tail would show in the comparison.
    PMPGenParamValue target = Text("Other", std::string(64, 'o'));
    target = *source;
    EXPECT_NE(target.Host().value.bytesValue, source->Host().value.bytesValue);
    source.reset();
    ExpectOwnBytes(target, kPayload);
    EXPECT_EQ(target.Name(), "Type");
    EXPECT_STREQ(target.Host().name, "Type");

    // A byte-string target that takes over a number drops its bytes' pointer.
    target = Double("Width", 1.5);
    EXPECT_EQ(target.Type(), PMP_TYPE_DOUBLE);
    EXPECT_EQ(target.AsDouble(), 1.5);
}

TEST(ParamValueOwnership, MovesLeaveNoPointerToTheMovedBytes) {
    // Moving is tested twice, by construction here and by assignment further down, since either
    // one can leave the host pointer of the source or the target behind.
    PMPGenParamValue source("Type", kPayload);
    const PMPGenParamValue moved(std::move(source));
    ExpectOwnBytes(moved, kPayload);
    // The moved-from record must not address what now belongs to another.
    EXPECT_NE(source.Host().value.bytesValue, moved.Host().value.bytesValue); // NOLINT(bugprone-use-after-move)

    // The target begins as an int, so the move has to change the tag and length along with the
    // bytes.
    PMPGenParamValue target = Int("Width", 3);
    PMPGenParamValue second("Type", kPayload);
    target = std::move(second);
    ExpectOwnBytes(target, kPayload);
    EXPECT_NE(second.Host().value.bytesValue, target.Host().value.bytesValue); // NOLINT(bugprone-use-after-move)
}

TEST(ParamValueOwnership, SelfAssignmentKeepsTheRecord) {
    PMPGenParamValue v("Type", kPayload);
    // The reference hides the self-assignment from compilers that warn about it. An assignment
    // that released the old bytes before copying would lose the payload here.
    const PMPGenParamValue &alias = v;
    v = alias;
    ExpectOwnBytes(v, kPayload);
}

TEST(ParamValueOwnership, EmptyBytesStayNullThroughCopies) {
    // The value comes from a host record and not from a typed constructor, so the null pointer has
    // to survive both the reading of that record and the copy.
    PMPGenParam host = HostRecord("Symbology", PMP_TYPE_BYTES);
    const PMPGenParamValue original(host);
    // NOLINTNEXTLINE(performance-unnecessary-copy-initialization): the copy is under test
    const PMPGenParamValue copy(original);
    ExpectOwnBytes(copy, {});
}

TEST(ParamValueOwnership, GrowingAListKeepsEveryRecordOnItsOwnBytes) {
    ParamList list; // no reserve: the records move as it grows
    // Filled only after the list has stopped growing, since each growth may move the records and
    // their bytes.
    std::vector<const unsigned char *> pointers;
    for (int i = 0; i < 200; ++i)
        list.Append(Text("p" + std::to_string(i), "value " + std::to_string(i)));
    for (size_t i = 0; i < list.Size(); ++i) {
        SCOPED_TRACE(i);
        ExpectOwnBytes(list[i], B("value " + std::to_string(i)));
        pointers.push_back(list[i].Host().value.bytesValue);
    }
    // Sorting brings equal addresses next to each other, so one pass over neighbours finds a
    // shared pointer between any two of the 200 records.
    std::sort(pointers.begin(), pointers.end());
    EXPECT_EQ(std::adjacent_find(pointers.begin(), pointers.end()), pointers.end()) << "two records share bytes";

    // Records copied out of a list never share bytes with it.
    const std::vector<PMPGenParamValue> copies(list.begin(), list.end());
    // Each copy is compared with the record at the same position, first by address and then by
    // content.
    for (size_t i = 0; i < list.Size(); ++i) {
        EXPECT_NE(copies[i].Host().value.bytesValue, list[i].Host().value.bytesValue);
        ExpectOwnBytes(copies[i], list[i].AsBytes());
    }
}

TEST(ParamValueOwnership, CopyKeepsAllHostBytesOfANumber) {
    PMPGenParam host = HostRecord("Width", PMP_TYPE_DOUBLE);
    host.value.doubleValue = 2.25;
    // A number uses neither the reserved words nor the length. They get three different patterns
    // so that a copy that dropped, reset or swapped one of them would fail the byte comparison.
    host.reserved1 = 0x11111111;
    host.reserved2 = 0x22222222;
    host.length = 0x33333333;
    const PMPGenParamValue original(host);
    // NOLINTNEXTLINE(performance-unnecessary-copy-initialization): the copy is under test
    const PMPGenParamValue copy(original);
    // NOLINTNEXTLINE(bugprone-suspicious-memory-comparison): every byte as the test set it
    EXPECT_EQ(std::memcmp(&copy.Host(), &host, sizeof host), 0);
}

TEST(ParamValueSetters, SetNameClearsTheWholeField) {
    struct Row {
        const char *what;
        std::string before;
        std::string after;
    };
    // In the first row 200 letters give way to 2: if only the new name and its terminator were
    // written, bytes 3 to 199 would still hold L. The last row fills 255 bytes and leaves one for
    // the terminator.
    const Row rows[] = {
        {"shorter name", std::string(200, 'L'), "Wd"},
        {"empty name", "Width", ""},
        {"longest name that fits", "Width", std::string(255, 'N')},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        PMPGenParamValue v = Double(row.before, 1.0);
        v.SetName(row.after);
        EXPECT_EQ(v.Name(), row.after);
        const char *field = v.Host().name;
        EXPECT_EQ(std::string(field, row.after.size()), row.after);
        // Starts at the terminator and runs to the end of the field, so every byte behind the new
        // name is tested.
        for (size_t i = row.after.size(); i < PMP_PARAM_NAME_SIZE; ++i)
            ASSERT_EQ(field[i], '\0') << "byte " << i;
        EXPECT_EQ(v.AsDouble(), 1.0) << "the value is untouched";
    }
}

TEST(ParamValueSetters, ANameTooLongForTheFieldKeepsItsTerminator) {
    PMPGenParamValue v = Double("Width", 1.0);
    // The test does not fix where the 300 characters are cut; it asks that the last byte of the
    // field stays zero and that Name() gives the same shortened text as the field.
    v.SetName(std::string(300, 'N'));
    EXPECT_EQ(v.Host().name[PMP_PARAM_NAME_SIZE - 1], '\0');
    EXPECT_EQ(v.Name(), std::string(v.Host().name)) << "the name and the field agree";
}

TEST(ParamValueSetters, SetBytesTurnsAnyRecordIntoItsOwnByteString) {
    // Starting from a double shows that SetBytes changes the tag as well as the value.
    PMPGenParamValue v = Double("Type", 1.0);
    Bytes given = kPayload;
    v.SetBytes(given);
    // Overwriting the caller's buffer after the call shows whether the record kept a copy or only
    // a pointer to it.
    given.assign(given.size(), 0xEE);
    ExpectOwnBytes(v, kPayload);

    // Going from 20 bytes to none must bring the length to 0 and the pointer back to null, not
    // leave it at the old bytes.
    v.SetBytes(Bytes{});
    ExpectOwnBytes(v, {});
}

} // namespace
