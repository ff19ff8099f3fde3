// A host written in C gets the same image as the C++ one.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/CHost.h"
#include "support/SchemeRecords.h"

namespace {

// The reference comes from the C++ helpers with the settings CHostEncode has built in: both sizes
// 0 and level 2.
TEST(CHost, EncodesLikeTheCppHost) {
    const std::string message = "A host written in C, 0123456789";
    std::vector<unsigned char> pixels(1 << 20);
    int32_t width = 0;
    int32_t height = 0;
    uint32_t size = 0;
    ASSERT_EQ(CHostEncode(testhost::SharedPlugin().Entry(), message.c_str(), pixels.data(),
                          static_cast<uint32_t>(pixels.size()), &width, &height, &size),
              PMP_SUCCESS);
    // CHostEncode reports the full size even when it copied less. Without this check, resize could
    // grow the buffer with zeros instead of trimming it to the image.
    ASSERT_LE(size, pixels.size());
    pixels.resize(size);

    testhost::Records records;
    testhost::General(0, 0, "2")(records);
    const testhost::Encoded expected = testhost::Encode(records, message);
    ASSERT_EQ(expected.status, PMP_SUCCESS);
    EXPECT_EQ(width, expected.width);
    EXPECT_EQ(height, expected.height);
    EXPECT_TRUE(pixels == expected.pixels);
}

} // namespace
