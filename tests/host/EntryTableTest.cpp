// The entry table as a host sees it: loaded with dlopen, called through the
// function pointers only.

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "support/PluginHost.h"
#include "support/SchemeRecords.h"

namespace {

using testhost::SharedPlugin;

// Calls the plug-in through its table of function pointers and pins status codes, buffer contents
// and object lifetimes. T() fetches the shared table, so the cases act on the same library state:
// the plug-in holds the world itself, and one left behind would be seen by the next case. The
// fixture cases therefore run between a create and a destroy, while the plain world cases set up
// and remove the world on their own. The encoder cases create no world; they work on an object and
// a host wrapper that the caller holds and must give back.
const ZephrinPMPInterface &T() { return SharedPlugin().Table(); }

TEST(GetInterface, OnlyVersion28672FillsTheTable) {
    // 28672 is 0x7000. The refused values are its two neighbours, zero, and 0x17000, whose low 16
    // bits are 0x7000 again, so a check that narrowed the version to 16 bits would wrongly accept
    // it.
    for (uint32_t version : {28671u, 28673u, 0u, 0x7000u + 0x10000u}) {
        ZephrinPMPInterface table;
        // The pattern makes any write visible, even one of zeros, because a refused call must
        // leave each byte of the caller's table as it was.
        std::memset(&table, 0xAB, sizeof table);
        EXPECT_FALSE(SharedPlugin().Entry()(version, 0, &table)) << version;
        for (size_t i = 0; i < sizeof table; ++i)
            ASSERT_EQ(reinterpret_cast<unsigned char *>(&table)[i], 0xAB) << version;
    }
    ZephrinPMPInterface table{};
    // The second argument is 0 in the refused calls and 12345 here, so its value is no ground for
    // refusal.
    EXPECT_TRUE(SharedPlugin().Entry()(28672, 12345, &table));
    // Reading the table as an array works only while it holds nothing but pointers of the size of
    // void *. A slot added to the struct also needs the bound of 13 raised, or it goes unchecked
    // for null.
    void *const *slots = reinterpret_cast<void *const *>(&table);
    for (int i = 0; i < 13; ++i)
        EXPECT_NE(slots[i], nullptr) << "slot " << i;
    // Every call hands out the same thirteen addresses.
    EXPECT_EQ(std::memcmp(&table, &T(), sizeof table), 0);
}

// One string query and the text it must give. The loops below run each row through the same
// checks, so a new row is covered without further code.
struct Identity {
    const char *what;
    // A pointer to member names the slot without needing a loaded table; the address is looked up
    // in T() only when a test makes the call.
    PMPStringQueryFn ZephrinPMPInterface::*slot;
    // Needs at least three characters, since the truncation check reads that many from it.
    const char *expected;
};

const Identity kIdentities[] = {
    {"software name", &ZephrinPMPInterface::PMPGetSoftwareName, "vnd.orvane.swname:ORVN_PDF417_BC"},
    {"display name", &ZephrinPMPInterface::PMPGetDisplayName, "Orvane PDF417 Barcode Encoder"},
    {"version", &ZephrinPMPInterface::PMPGetVersion, "1.0.0.0"},
    {"description", &ZephrinPMPInterface::PMPGetDescription, "Orvane PDF417 Barcode Symbology plug-in"},
    {"interface version", &ZephrinPMPInterface::PMPGetInterfaceVersion, "7.0.0.0"},
};

class WorldTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(T().PMPCreateWorld(nullptr), PMP_SUCCESS); }
    // GoogleTest runs this even after a failed assertion in the test body, so a failing case does
    // not leave its world to the next one.
    void TearDown() override { EXPECT_EQ(T().PMPDestroyWorld(), PMP_SUCCESS); }
};

TEST_F(WorldTest, IdentityStringsThroughTheCopyProtocol) {
    for (const Identity &id : kIdentities) {
        SCOPED_TRACE(id.what);
        const PMPStringQueryFn query = T().*id.slot;
        const uint32_t len = static_cast<uint32_t>(std::strlen(id.expected));

        uint32_t needed = 0;
        // A null buffer asks for the size only. A host calls once like this, allocates, then calls
        // again with the real buffer.
        EXPECT_EQ(query(nullptr, 0, &needed), PMP_SUCCESS);
        EXPECT_EQ(needed, len + 1);

        // Filled with 'x' rather than zeros, so the zero that ends the text has to come from the
        // query.
        std::string exact(needed, 'x');
        uint32_t written = 0;
        EXPECT_EQ(query(&exact[0], needed, &written), PMP_SUCCESS);
        EXPECT_EQ(written, needed);
        EXPECT_STREQ(exact.c_str(), id.expected);

        // Truncation is silent: the length result equals the buffer size.
        char small[5];
        std::memset(small, 'x', sizeof small);
        EXPECT_EQ(query(small, 4, &written), PMP_SUCCESS);
        EXPECT_EQ(written, 4u);
        EXPECT_EQ(std::string(small, 3), std::string(id.expected, 3));
        EXPECT_EQ(small[3], '\0');
        EXPECT_EQ(small[4], 'x');

        // The smallest buffer that is not a size query has room for the terminator alone, so the
        // text comes back empty and the length is 1.
        char one[2] = {'x', 'x'};
        EXPECT_EQ(query(one, 1, &written), PMP_SUCCESS);
        EXPECT_EQ(written, 1u);
        EXPECT_EQ(one[0], '\0');
        EXPECT_EQ(one[1], 'x');
    }
}

TEST_F(WorldTest, VersionBufferCases) {
    char buffer[16];
    uint32_t length = 0;
    std::memset(buffer, 'x', sizeof buffer);
    // An exact fit: 7 characters and the zero fill all 8 bytes, so nothing is cut.
    EXPECT_EQ(T().PMPGetVersion(buffer, 8, &length), PMP_SUCCESS);
    EXPECT_EQ(length, 8u);
    EXPECT_STREQ(buffer, "1.0.0.0");
    std::memset(buffer, 'x', sizeof buffer);
    // One byte of the four goes to the terminator, which leaves three characters of text. The
    // status is still success, so a host notices the cut only by comparing with the size query.
    EXPECT_EQ(T().PMPGetVersion(buffer, 4, &length), PMP_SUCCESS);
    EXPECT_EQ(length, 4u);
    EXPECT_STREQ(buffer, "1.0");
}

TEST_F(WorldTest, SizeZeroBufferIsTreatedAsASizeQuery) {
    char buffer[4] = {'x', 'x', 'x', 'x'};
    uint32_t length = 0;
    // The size decides here, not the pointer: with size 0 even a real buffer gets the full length
    // reported and no terminator written.
    EXPECT_EQ(T().PMPGetDescription(buffer, 0, &length), PMP_SUCCESS);
    EXPECT_EQ(length, std::strlen("Orvane PDF417 Barcode Symbology plug-in") + 1);
    // The buffer holds no zero byte, so the string is built from an explicit count.
    EXPECT_EQ(std::string(buffer, 4), "xxxx");
}

TEST_F(WorldTest, NullLengthPointerIsRejected) {
    char buffer[32] = {};
    for (const Identity &id : kIdentities) {
        EXPECT_EQ((T().*id.slot)(buffer, sizeof buffer, nullptr), PMP_INVALID_ARGUMENT) << id.what;
        // No expected text is empty, so a first byte that is still zero shows that the null length
        // was refused before any text was copied.
        EXPECT_EQ(buffer[0], '\0') << id.what;
    }
}

TEST(World, QueriesWithoutAWorldFailWithoutWriting) {
    // Makes sure there is no world, whatever ran before; destroying an absent one succeeds.
    ASSERT_EQ(T().PMPDestroyWorld(), PMP_SUCCESS);
    EXPECT_EQ(T().PMPQueryLibraryStatus(), PMP_SUCCESS);
    uint32_t length = 0;
    char buffer[64];
    EXPECT_EQ(T().PMPGetSoftwareName(buffer, sizeof buffer, &length), PMP_SUCCESS);
    EXPECT_STREQ(buffer, "vnd.orvane.swname:ORVN_PDF417_BC");
    for (const Identity &id : kIdentities) {
        // The software name is the one identity string that is answered without a world, as
        // checked just above, so it is left out of the failing set.
        if (id.slot == &ZephrinPMPInterface::PMPGetSoftwareName)
            continue;
        std::memset(buffer, 'x', sizeof buffer);
        // 77 is neither the buffer size nor the length of any of these strings, so finding it
        // again proves that the failed query did not store a result.
        length = 77;
        EXPECT_EQ((T().*id.slot)(buffer, sizeof buffer, &length), PMP_UNEXPECTED) << id.what;
        EXPECT_EQ(length, 77u);
        EXPECT_EQ(buffer[0], 'x');
    }
}

TEST(World, CreateAndDestroyAnyNumberOfTimes) {
    for (int i = 0; i < 100; ++i) {
        // The first round passes null and later ones 1, 2 and so on, which are not usable
        // addresses. Creation must therefore accept the argument without reading through it.
        ASSERT_EQ(T().PMPCreateWorld(reinterpret_cast<void *>(static_cast<uintptr_t>(i))), PMP_SUCCESS);
        uint32_t length = 0;
        ASSERT_EQ(T().PMPGetVersion(nullptr, 0, &length), PMP_SUCCESS);
        ASSERT_EQ(length, 8u);
        ASSERT_EQ(T().PMPDestroyWorld(), PMP_SUCCESS);
        // A second destroy finds no world and does nothing.
        ASSERT_EQ(T().PMPDestroyWorld(), PMP_SUCCESS);
        ASSERT_EQ(T().PMPGetVersion(nullptr, 0, &length), PMP_UNEXPECTED);
    }
}

// The host never holds a world, so a second creation replaces the first: under
// LeakSanitizer nothing of the first may be left.
TEST(World, ASecondCreationReplacesTheLiveWorld) {
    ASSERT_EQ(T().PMPCreateWorld(nullptr), PMP_SUCCESS);
    ASSERT_EQ(T().PMPCreateWorld(nullptr), PMP_SUCCESS);
    uint32_t length = 0;
    EXPECT_EQ(T().PMPGetDisplayName(nullptr, 0, &length), PMP_SUCCESS);
    EXPECT_EQ(length, std::strlen("Orvane PDF417 Barcode Encoder") + 1);
    // One destroy undoes both creations, since worlds are not counted; the query that follows
    // already finds none.
    ASSERT_EQ(T().PMPDestroyWorld(), PMP_SUCCESS);
    EXPECT_EQ(T().PMPGetDisplayName(nullptr, 0, &length), PMP_UNEXPECTED);
    ASSERT_EQ(T().PMPDestroyWorld(), PMP_SUCCESS);
}

TEST(EncoderObject, CreateQueryDestroy) {
    PMPObject *object = nullptr;
    PMPHost *host = nullptr;
    // Creation hands back two pointers, the object and its host wrapper, and the caller has to
    // return both.
    ASSERT_EQ(T().PMPCreateObject(nullptr, PMP_OBJECT_TYPE_ENCODER, &object, &host), PMP_SUCCESS);
    ASSERT_NE(object, nullptr);
    ASSERT_NE(host, nullptr);
    EXPECT_EQ(T().PMPQueryObjectStatus(object), PMP_SUCCESS);
    EXPECT_EQ(T().PMPDestroyObject(object, host), PMP_SUCCESS);
}

TEST(EncoderObject, WrongTypeCodeLeavesOutValuesAlone) {
    // These made-up addresses are only compared, never followed. They differ from null so that a
    // refused call which cleared its out values would be caught too.
    auto *objectSentinel = reinterpret_cast<PMPObject *>(0x1234);
    auto *hostSentinel = reinterpret_cast<PMPHost *>(0x5678);
    for (uint32_t code : {0x64636E65u, 0u, 0x656E6365u}) {
        PMPObject *object = objectSentinel;
        PMPHost *host = hostSentinel;
        EXPECT_EQ(T().PMPCreateObject(nullptr, code, &object, &host), PMP_INVALID_ARGUMENT);
        EXPECT_EQ(object, objectSentinel);
        EXPECT_EQ(host, hostSentinel);
    }
}

TEST(EncoderObject, NullArgumentsAreRejected) {
    PMPObject *object = nullptr;
    PMPHost *host = nullptr;
    // With one out pointer null, the other must stay null as well: a caller never receives half of
    // a pair.
    EXPECT_EQ(T().PMPCreateObject(nullptr, PMP_OBJECT_TYPE_ENCODER, nullptr, &host), PMP_INVALID_ARGUMENT);
    EXPECT_EQ(host, nullptr);
    EXPECT_EQ(T().PMPCreateObject(nullptr, PMP_OBJECT_TYPE_ENCODER, &object, nullptr), PMP_INVALID_ARGUMENT);
    EXPECT_EQ(object, nullptr);
    EXPECT_EQ(T().PMPQueryObjectStatus(nullptr), PMP_INVALID_ARGUMENT);
    PMPImageBuffer image{};
    PMPMessageBuffer message{nullptr, 0};
    EXPECT_EQ(T().PMPEncode(nullptr, nullptr, 0, &message, &image), PMP_INVALID_ARGUMENT);
    EXPECT_EQ(T().PMPFreeImage(nullptr, &image), PMP_INVALID_ARGUMENT);
    // Unlike the calls above, destroy takes null for either pointer as nothing to do.
    EXPECT_EQ(T().PMPDestroyObject(nullptr, nullptr), PMP_SUCCESS);
}

TEST(EncoderObject, DestroyingOnlyTheWrapper) {
    PMPObject *object = nullptr;
    PMPHost *host = nullptr;
    ASSERT_EQ(T().PMPCreateObject(nullptr, PMP_OBJECT_TYPE_ENCODER, &object, &host), PMP_SUCCESS);
    // The wrapper and the object end separately: the object still answers after its wrapper is
    // gone, and each destroy call passes null for the part it does not mean.
    EXPECT_EQ(T().PMPDestroyObject(nullptr, host), PMP_SUCCESS);
    EXPECT_EQ(T().PMPQueryObjectStatus(object), PMP_SUCCESS);
    EXPECT_EQ(T().PMPDestroyObject(object, nullptr), PMP_SUCCESS);
}

TEST(EncoderObject, FreeImageOfANullBufferDoesNothing) {
    PMPObject *object = nullptr;
    PMPHost *host = nullptr;
    ASSERT_EQ(T().PMPCreateObject(nullptr, PMP_OBJECT_TYPE_ENCODER, &object, &host), PMP_SUCCESS);
    PMPImageBuffer image{};
    EXPECT_EQ(T().PMPFreeImage(object, &image), PMP_SUCCESS);
    EXPECT_EQ(T().PMPDestroyObject(object, host), PMP_SUCCESS);
}

// Freeing clears data and nothing else, so a second free of the same record
// is the free of a null buffer (AddressSanitizer would see a double free).
TEST(EncoderObject, FreeingAnImageTwiceFreesItOnce) {
    PMPObject *object = nullptr;
    PMPHost *host = nullptr;
    ASSERT_EQ(T().PMPCreateObject(nullptr, PMP_OBJECT_TYPE_ENCODER, &object, &host), PMP_SUCCESS);
    testhost::Records r;
    testhost::General(0, 0)(r);
    const std::string text = "freed once";
    // The message only points at the bytes of text, so text has to outlive the encode.
    const PMPMessageBuffer message{reinterpret_cast<const unsigned char *>(text.data()),
                                   static_cast<uint32_t>(text.size())};
    PMPImageBuffer image{};
    ASSERT_EQ(T().PMPEncode(object, r.Data(), r.Count(), &message, &image), PMP_SUCCESS);
    // Without real image data both rounds below would free a null buffer and the case would prove
    // nothing.
    ASSERT_NE(image.data, nullptr);
    // Kept for its size fields only; its data pointer is stale after the first free.
    const PMPImageBuffer before = image;
    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE(testing::Message() << "free " << round);
        EXPECT_EQ(T().PMPFreeImage(object, &image), PMP_SUCCESS);
        EXPECT_EQ(image.data, nullptr);
        EXPECT_EQ(image.size, before.size);
        EXPECT_EQ(image.width, before.width);
        EXPECT_EQ(image.height, before.height);
        // Compared with fixed values instead of the saved copy, which also pins what the encode
        // itself put there.
        EXPECT_EQ(image.attribute1, 1);
        EXPECT_EQ(image.attribute2, 0);
    }
    // The object goes last because freeing an image needs it: a null object is refused there.
    EXPECT_EQ(T().PMPDestroyObject(object, host), PMP_SUCCESS);
}

} // namespace
