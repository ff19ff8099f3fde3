// The word writers against the rule they implement: a row drawn as runs of
// bar modules.  Both word widths are held to it on every machine, the 32-bit
// one being what 32-bit x86 builds draw with.

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "render/RowRuns.h"
#include "render/RowWords.h"

namespace {

constexpr size_t kSpare = 8; // what a padded row may be written past its end
constexpr unsigned char kCanary = 0xA5;

// count random modules, bits past them zero, with the word beyond the last
// that rows always have.
std::vector<uint64_t> RandomModules(std::mt19937_64 &random, ModuleIndex count) {
    std::vector<uint64_t> words(static_cast<size_t>(count / 64 + 2), 0);
    for (ModuleIndex m = 0; m < count; ++m)
        if ((random() & 1u) != 0)
            words[static_cast<size_t>(m / 64)] |= uint64_t{1} << (63 - m % 64);
    return words;
}

template <typename Word>
std::vector<unsigned char> Drawn(const std::vector<uint64_t> &modules, ModuleIndex count, const RowPlacement &at,
                                 bool padded) {
    std::vector<unsigned char> row(at.rowBytes + kSpare + 8, kCanary);
    WritePowerOfTwoModuleRowOf<Word>(modules.data(), count, at, row.data(), padded);
    return row;
}

TEST(WritePowerOfTwoModuleRow, WordsOfEitherWidthDrawTheRowAsItsRuns) {
    std::mt19937_64 random(417);
    for (const int mw : {1, 2, 4, 8}) {
        for (int64_t left = 0; left < 136; ++left) {
            for (const ModuleIndex count : {1, 7, 31, 32, 33, 63, 64, 65, 127, 128, 200}) {
                const int64_t width = left + count * mw + static_cast<int64_t>(random() % 72);
                const RowPlacement at{mw, 0, left, width, static_cast<size_t>((width + 7) / 8)};
                const std::vector<uint64_t> modules = RandomModules(random, count);
                std::vector<unsigned char> rule(at.rowBytes + kSpare + 8, kCanary);
                DrawRowAsRuns(modules.data(), count, at, rule.data());
                for (const bool padded : {false, true}) {
                    const auto narrow = Drawn<uint32_t>(modules, count, at, padded);
                    const auto wide = Drawn<uint64_t>(modules, count, at, padded);
                    const auto context = ::testing::Message()
                                         << "module " << mw << ", left edge " << left << ", " << count
                                         << " modules, width " << width << (padded ? ", padded" : "");
                    for (const auto *drawn : {&narrow, &wide}) {
                        const char *what = drawn == &narrow ? "32-bit words, " : "64-bit words, ";
                        ASSERT_TRUE(std::equal(rule.begin(), rule.begin() + static_cast<ptrdiff_t>(at.rowBytes),
                                               drawn->begin()))
                            << what << context;
                        // Past the row: nothing unpadded, at most the spare bytes padded.
                        const size_t reach = at.rowBytes + (padded ? kSpare : 0);
                        for (size_t b = reach; b < drawn->size(); ++b)
                            ASSERT_EQ((*drawn)[b], kCanary) << what << context << ", byte " << b;
                    }
                }
            }
        }
    }
}

} // namespace
