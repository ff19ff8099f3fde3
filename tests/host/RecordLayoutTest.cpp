// The records of an encode call as the host lays them out: the header's
// structs must put every field where the host writes it, and records written
// byte by byte at those offsets must encode exactly like the structs.  On a
// 32-bit build these are the 280-, 8- and 24-byte records of a 32-bit host.

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include "support/PluginHost.h"

namespace {

using testhost::Records;

// The parameter record is the same everywhere; the message and image records
// begin with a pointer, so the fields after it follow the pointer width.
struct HostLayout {
    size_t messageBytes;
    size_t messageLength;
    size_t imageBytes;
    size_t imageSize;
    size_t imageWidth;
    size_t imageHeight;
    size_t imageAttribute1;
    size_t imageAttribute2;
};
constexpr HostLayout kHost32{8, 4, 24, 4, 8, 12, 16, 20};
constexpr HostLayout kHost64{16, 8, 32, 8, 12, 16, 20, 24};
constexpr HostLayout kHost = sizeof(void *) == 4 ? kHost32 : kHost64;

constexpr size_t kParamBytes = 280;
constexpr size_t kParamType = 256;
constexpr size_t kParamValue = 264;
constexpr size_t kParamLength = 272;

struct LayoutRow {
    const char *field;
    size_t header;
    size_t host;
};

TEST(RecordLayout, HeaderFieldsSitWhereTheHostWritesThem) {
    const LayoutRow rows[] = {
        {"sizeof PMPGenParam", sizeof(PMPGenParam), kParamBytes},
        {"PMPGenParam.name", offsetof(PMPGenParam, name), 0},
        {"PMPGenParam.type", offsetof(PMPGenParam, type), kParamType},
        {"PMPGenParam.value", offsetof(PMPGenParam, value), kParamValue},
        {"PMPGenParam.length", offsetof(PMPGenParam, length), kParamLength},
        {"sizeof PMPMessageBuffer", sizeof(PMPMessageBuffer), kHost.messageBytes},
        {"PMPMessageBuffer.data", offsetof(PMPMessageBuffer, data), 0},
        {"PMPMessageBuffer.length", offsetof(PMPMessageBuffer, length), kHost.messageLength},
        {"sizeof PMPImageBuffer", sizeof(PMPImageBuffer), kHost.imageBytes},
        {"PMPImageBuffer.data", offsetof(PMPImageBuffer, data), 0},
        {"PMPImageBuffer.size", offsetof(PMPImageBuffer, size), kHost.imageSize},
        {"PMPImageBuffer.width", offsetof(PMPImageBuffer, width), kHost.imageWidth},
        {"PMPImageBuffer.height", offsetof(PMPImageBuffer, height), kHost.imageHeight},
        {"PMPImageBuffer.attribute1", offsetof(PMPImageBuffer, attribute1), kHost.imageAttribute1},
        {"PMPImageBuffer.attribute2", offsetof(PMPImageBuffer, attribute2), kHost.imageAttribute2},
        {"sizeof ZephrinPMPInterface", sizeof(ZephrinPMPInterface), 13 * sizeof(void *)},
    };
    for (const LayoutRow &row : rows)
        EXPECT_EQ(row.header, row.host) << row.field << " on a " << 8 * sizeof(void *) << "-bit build";
}

template <typename T> void Put(unsigned char *at, const T &value) { std::memcpy(at, &value, sizeof value); }

template <typename T> T Get(const unsigned char *at) {
    T value;
    std::memcpy(&value, at, sizeof value);
    return value;
}

// A run of parameter records written field by field at the host's offsets.
// Bytes the plug-in must not read (after the name's terminator, the reserved
// words, the unused part of the value area) hold junk.
class HostParamRun {
public:
    HostParamRun &Double(const char *name, double v) { return Add(name, PMP_TYPE_DOUBLE, &v, sizeof v, 0); }
    HostParamRun &UInt(const char *name, uint32_t v) { return Add(name, PMP_TYPE_UINT, &v, sizeof v, 0); }
    HostParamRun &Text(const char *name, const std::string &v) {
        const unsigned char *bytes = reinterpret_cast<const unsigned char *>(v.data());
        return Add(name, PMP_TYPE_BYTES, &bytes, sizeof bytes, static_cast<uint32_t>(v.size()));
    }

    const PMPGenParam *Data() const { return records.data(); }
    uint32_t Count() const { return static_cast<uint32_t>(records.size()); }

private:
    HostParamRun &Add(const char *name, int32_t type, const void *value, size_t valueSize, uint32_t length) {
        records.emplace_back();
        unsigned char *r = reinterpret_cast<unsigned char *>(&records.back());
        std::memset(r, 0xCD, kParamBytes);
        std::memcpy(r, name, std::strlen(name) + 1);
        Put(r + kParamType, type);
        std::memcpy(r + kParamValue, value, valueSize);
        Put(r + kParamLength, length);
        return *this;
    }

    // Storage typed as the records keeps the run aligned as a host's would be.
    std::vector<PMPGenParam> records;
};

TEST(RecordLayout, RecordsWrittenAtTheHostOffsetsEncodeLikeTheStructs) {
    const std::string level = "3";
    const std::string message = "Records of a 32-bit host, 0123456789";

    HostParamRun run;
    run.Double("Resolution", 300.0).Double("Width", 0.0).Double("Height", 0.0).Text("errorCorrectionLevel", level);
    run.UInt("XShave", 1).UInt("ReaderInitialization", 1);

    PMPMessageBuffer messageRecord;
    unsigned char *m = reinterpret_cast<unsigned char *>(&messageRecord);
    std::memset(m, 0xCD, sizeof messageRecord);
    Put(m, reinterpret_cast<const unsigned char *>(message.data()));
    Put(m + kHost.messageLength, static_cast<uint32_t>(message.size()));

    PMPImageBuffer imageRecord;
    unsigned char *i = reinterpret_cast<unsigned char *>(&imageRecord);
    std::memset(i, 0xEE, sizeof imageRecord);

    const ZephrinPMPInterface &t = testhost::SharedPlugin().Table();
    PMPObject *encoder = nullptr;
    PMPHost *host = nullptr;
    ASSERT_EQ(t.PMPCreateObject(nullptr, PMP_OBJECT_TYPE_ENCODER, &encoder, &host), PMP_SUCCESS);
    ASSERT_EQ(t.PMPEncode(encoder, run.Data(), run.Count(), &messageRecord, &imageRecord), PMP_SUCCESS);

    const int32_t width = Get<int32_t>(i + kHost.imageWidth);
    const int32_t height = Get<int32_t>(i + kHost.imageHeight);
    const uint32_t size = Get<uint32_t>(i + kHost.imageSize);
    const unsigned char *data = Get<unsigned char *>(i);
    EXPECT_EQ(Get<int32_t>(i + kHost.imageAttribute1), 1);
    EXPECT_EQ(Get<int32_t>(i + kHost.imageAttribute2), 0);
    ASSERT_NE(data, nullptr);
    ASSERT_GT(width, 0);
    ASSERT_GT(height, 0);
    ASSERT_EQ(size, static_cast<uint32_t>((width + 7) / 8 * height));
    const std::vector<unsigned char> pixels(data, data + size);
    EXPECT_EQ(t.PMPFreeImage(encoder, &imageRecord), PMP_SUCCESS);
    EXPECT_EQ(t.PMPDestroyObject(encoder, host), PMP_SUCCESS);

    Records same;
    same.Double("Resolution", 300.0).Double("Width", 0.0).Double("Height", 0.0).Text("errorCorrectionLevel", level);
    same.UInt("XShave", 1).UInt("ReaderInitialization", 1);
    const testhost::Encoded expected = testhost::Encode(same, message);
    ASSERT_EQ(expected.status, PMP_SUCCESS);
    EXPECT_EQ(width, expected.width);
    EXPECT_EQ(height, expected.height);
    EXPECT_TRUE(pixels == expected.pixels) << "the image differs from the one of the same records as structs";
}

} // namespace
