// Shaving of a quarter module or more is past what the reader accepts, so the
// shaved symbol is held against the same symbol drawn without shave, which
// does read: every bar keeps its place and centre and loses exactly the
// shaved pixels, and nothing else changes.

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "decode/ZXingReader.h"
#include "support/PluginHost.h"

namespace {

using testhost::Encoded;
using testhost::Records;

// Bar runs [start, end) of one pixel row.
std::vector<std::pair<int, int>> Runs(const Encoded &e, int y) {
    std::vector<std::pair<int, int>> runs;
    for (int x = 0; x < e.width; ++x) {
        if (!testhost::IsBar(e, x, y))
            continue;
        const int start = x;
        while (x < e.width && testhost::IsBar(e, x, y))
            ++x;
        runs.emplace_back(start, x);
    }
    return runs;
}

Encoded Draw(uint16_t mw, uint16_t mh, int32_t xShave, int32_t yShave, const std::string &message) {
    Records r;
    r.Short("nCodeWordCol", 0).Short("nCodeWordRow", 0).Int("Width", 0).Int("Height", 0);
    r.Short("XSymWidth", mw).Short("XSymHeight", mh).Short("ECC", 3);
    r.UInt("XShave", static_cast<uint32_t>(xShave)).UInt("YShave", static_cast<uint32_t>(yShave));
    return testhost::Encode(r, message);
}

struct ShaveCase {
    uint16_t mw;
    uint16_t mh;
    int32_t xShave;
    int32_t yShave;
};

TEST(HeavyShave, ShavedBarsAreTheUnshavedBarsCutDown) {
    const ShaveCase cases[] = {
        {4, 8, 1, 0},                                // a quarter module
        {4, 8, 1, 1},  {4, 12, 2, 3},                // half a module: one-module bars vanish
        {8, 16, 3, 5}, {3, 9, 1, 4},  {4, 12, 3, 0}, // only bars of two modules and more are left
        {4, 8, 0, 4},                                // bars no higher than nothing: a blank image
        {6, 18, 2, 8},
    };
    const std::string messages[] = {"Shaved bars, 0123456789", std::string("\x00\xFF\x10 binary \x80\x7F\x00", 14),
                                    std::string(300, 'S')};
    for (const ShaveCase &c : cases)
        for (const std::string &message : messages) {
            SCOPED_TRACE(testing::Message() << "module " << c.mw << " x " << c.mh << ", shave " << c.xShave << " / "
                                            << c.yShave << ", " << message.size() << " bytes");
            const Encoded plain = Draw(c.mw, c.mh, 0, 0, message);
            const Encoded shaved = Draw(c.mw, c.mh, c.xShave, c.yShave, message);
            ASSERT_EQ(plain.status, PMP_SUCCESS);
            ASSERT_EQ(shaved.status, PMP_SUCCESS);
            ASSERT_EQ(shaved.width, plain.width);
            ASSERT_EQ(shaved.height, plain.height);

            const testdecode::Reading reading = testdecode::Read(plain, c.mw);
            ASSERT_TRUE(reading.found);
            ASSERT_EQ(std::string(reading.bytes.begin(), reading.bytes.end()), message);

            const int top = 2 * c.mw;
            const int rows = (plain.height - 4 * c.mw) / c.mh;
            for (int y = 0; y < plain.height; ++y) {
                const int band = y - top;
                const bool inBand = band >= 0 && band < rows * c.mh && band % c.mh >= c.yShave &&
                                    band % c.mh < c.mh - c.yShave;
                std::vector<std::pair<int, int>> expected;
                if (inBand)
                    for (const auto &run : Runs(plain, y))
                        if (run.second - run.first > 2 * c.xShave)
                            expected.emplace_back(run.first + c.xShave, run.second - c.xShave);
                ASSERT_EQ(Runs(shaved, y), expected) << "pixel row " << y;
            }
        }
}

} // namespace
