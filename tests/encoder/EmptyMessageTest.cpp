// Symbols of an empty message, which an off-the-shelf reader reports as
// nothing: read back from the pixels into codewords here, as a scanner does,
// and checked against what a reader requires of them.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "encoder/PDF417Encoder.h"
#include "params/ParamList.h"
#include "render/ClusterPatterns.h"

namespace {

// A width or height of 0 leaves that dimension to the encoder. Callers fill the fields by
// position.
struct Request {
    int32_t width;
    int32_t height;
    uint16_t moduleWidth;
    uint16_t moduleHeight;
    uint16_t level;
    uint32_t readerInit;
};

// The pixel scheme, so that the module sizes are known without conversion.
ParamList ParamsFor(const Request &q) {
    ParamList list;
    // Both counts are 0, so the tests learn the number of columns and rows from the pixels.
    list.Append(PMPGenParamValue("nCodeWordCol", uint16_t{0}));
    list.Append(PMPGenParamValue("nCodeWordRow", uint16_t{0}));
    list.Append(PMPGenParamValue("Width", q.width));
    list.Append(PMPGenParamValue("Height", q.height));
    list.Append(PMPGenParamValue("XSymWidth", q.moduleWidth));
    list.Append(PMPGenParamValue("XSymHeight", q.moduleHeight));
    list.Append(PMPGenParamValue("ECC", q.level));
    list.Append(PMPGenParamValue("ReaderInitialization", q.readerInit, PMPGenParamValue::UIntTag{}));
    return list;
}

struct Image {
    // Owns the pixels and frees them with delete[]. record.data points to the same buffer and must
    // not be freed as well.
    std::unique_ptr<unsigned char[]> data;
    PMPImageBuffer record{};

    // One bit a pixel, highest bit first, 0 for a bar, each row padded to whole bytes. Pixel x =
    // 10 is mask 0x20 in byte 1 of its row. Outside the image counts as white, and ReadSymbol
    // relies on that to stop below the last row.
    bool IsBar(int64_t x, int64_t y) const {
        if (x < 0 || y < 0 || x >= record.width || y >= record.height)
            return false;
        const int64_t rowBytes = (record.width + 7) / 8;
        return (data[static_cast<size_t>(rowBytes * y + x / 8)] & (0x80 >> (x % 8))) == 0;
    }
};

Image EncodeEmpty(const Request &q) {
    Image image;
    PDF417Encoder().EncodeSymbol({}, ParamsFor(q), image.record);
    // Ownership is taken after the call has filled the record. Returning the image moves the
    // pointer, so record.data stays valid.
    image.data.reset(image.record.data);
    return image;
}

// left and right hold one value for each row, and matrix holds columns values for each row, so
// matrix.size() is rows * columns.
struct Symbol {
    int32_t columns = 0;
    std::vector<int32_t> left, right; // row indicators
    std::vector<int32_t> matrix;      // data columns, row by row
};

// Maps the eight element widths of a pattern, written as digits, back to its codeword. The index
// is built once, on the first call, and the returned reference stays valid for later calls.
// cluster is not checked and must be below kClusterCount.
const std::map<std::string, int32_t> &Patterns(int cluster) {
    static const std::vector<std::map<std::string, int32_t>> index = [] {
        std::vector<std::map<std::string, int32_t>> out(kClusterCount);
        for (int c = 0; c < kClusterCount; ++c)
            for (int32_t v = 0; v < kPatternCount; ++v)
                out[static_cast<size_t>(c)].emplace(kClusterPatterns[c][v], v);
        return out;
    }();
    return index[static_cast<size_t>(cluster)];
}

bool SameRow(const Image &image, int64_t a, int64_t b) {
    // Compares whole packed bytes, so the padding bits after the last pixel must match too.
    const auto rowBytes = static_cast<size_t>((image.record.width + 7) / 8);
    return std::equal(&image.data[rowBytes * static_cast<size_t>(a)],
                      &image.data[rowBytes * static_cast<size_t>(a + 1)],
                      &image.data[rowBytes * static_cast<size_t>(b)]);
}

// A symbol row is a band of equal pixel rows (two neighbours never look
// alike: their clusters differ).  Each is read as element widths in pixels,
// divided into modules, then start pattern, indicators, data and stop.
Symbol ReadSymbol(const Image &image, int mw) {
    // The first bar in reading order is the top left corner of the start pattern. The break leaves
    // the inner loop, and the test on left then ends the outer one.
    int64_t left = -1, top = -1;
    for (int64_t y = 0; y < image.record.height && left < 0; ++y)
        for (int64_t x = 0; x < image.record.width; ++x)
            if (image.IsBar(x, y)) {
                left = x;
                top = y;
                break;
            }
    if (left < 0)
        throw std::runtime_error("blank image");
    Symbol symbol;
    int64_t bandHeight = -1;
    // Each row starts with a bar at the same x, so the column at left is black down the whole
    // symbol. The first white pixel there ends the loop. Only row is counted in the header; y
    // jumps a band at a time at the end of the body.
    for (int64_t row = 0, y = top; image.IsBar(left, y); ++row) {
        int64_t next = y + 1;
        while (next < image.record.height && SameRow(image, next, y))
            ++next;
        // The first band sets the height that the others must have.
        if (row == 0)
            bandHeight = next - y;
        else if (next - y != bandHeight)
            throw std::runtime_error("row " + std::to_string(row) + " is " + std::to_string(next - y) + " high");
        // From the start pattern to the stop pattern's last bar.
        int64_t last = image.record.width - 1;
        // Cannot run past the start of the row, since the pixel at left is a bar.
        while (!image.IsBar(last, y))
            --last;
        std::string digits;
        bool bar = true;
        for (int64_t x = left; x <= last; bar = !bar) {
            int64_t end = x;
            while (end <= last && image.IsBar(end, y) == bar)
                ++end;
            // An element must be a whole number of modules, at most 8, the width of the first bar
            // of the start pattern. This also keeps each element to a single digit below.
            if ((end - x) % mw != 0 || (end - x) / mw > 8)
                throw std::runtime_error("element of " + std::to_string(end - x) + " pixels");
            digits += static_cast<char>('0' + (end - x) / mw);
            x = end;
        }
        // Start, two indicators and stop take 8 + 16 + 9 = 33 elements and each column 8 more, so
        // one column gives the minimum of 41.
        if (digits.size() < 41 || (digits.size() - 33) % 8 != 0 || digits.compare(0, 8, "81111113") != 0 ||
            digits.compare(digits.size() - 9, 9, "711311121") != 0)
            throw std::runtime_error("row " + std::to_string(row) + " reads " + digits);
        // The clusters repeat every three rows, so looking a pattern up in its own row's cluster
        // also proves the rows are in order.
        const auto &patterns = Patterns(static_cast<int>(row % 3));
        std::vector<int32_t> characters;
        // Stops ahead of the 9 stop elements. With 41 digits i takes 8, 16 and 24: left indicator,
        // one data codeword, right indicator.
        for (size_t i = 8; i + 9 < digits.size(); i += 8) {
            const auto found = patterns.find(digits.substr(i, 8));
            if (found == patterns.end())
                throw std::runtime_error("row " + std::to_string(row) + ": no codeword " + digits.substr(i, 8));
            characters.push_back(found->second);
        }
        const auto columns = static_cast<int32_t>(characters.size()) - 2;
        if (row == 0)
            symbol.columns = columns;
        else if (columns != symbol.columns)
            throw std::runtime_error("column count changes in row " + std::to_string(row));
        symbol.left.push_back(characters.front());
        symbol.right.push_back(characters.back());
        // Drops the first and last character, which are the indicators stored above.
        symbol.matrix.insert(symbol.matrix.end(), characters.begin() + 1, characters.end() - 1);
        y = next;
    }
    return symbol;
}

// The codeword polynomial, first codeword highest, must vanish at 3^1 .. 3^k.
bool SyndromesVanish(const std::vector<int32_t> &codewords, int k) {
    // root runs through 3, 9, 27 and so on, and s evaluates the polynomial there by Horner's
    // scheme. For {1, 917, 27} at 9: 9 + 917 = 926, then 926 * 9 + 27 = 8361 = 9 * 929, which
    // leaves 0.
    int64_t root = 1;
    for (int i = 1; i <= k; ++i) {
        root = root * 3 % 929;
        int64_t s = 0;
        for (const int32_t c : codewords)
            s = (s * root + c) % 929;
        if (s != 0)
            return false;
    }
    return true;
}

TEST(EmptyMessage, LevelZeroCarriesOnlyTheLengthAndItsCorrection) {
    // 1 is the length descriptor; 917 and 27 are the remainder of x^2 by
    // (x - 3)(x - 9) over GF(929), negated.
    const Image image = EncodeEmpty({0, 0, 4, 8, 0, 0});
    EXPECT_EQ(image.record.width, 90 * 4);
    EXPECT_EQ(image.record.height, 3 * 8 + 16);
    const Symbol symbol = ReadSymbol(image, 4);
    EXPECT_EQ(symbol.columns, 1);
    // (x - 3)(x - 9) is x^2 - 12x + 27, so x^2 leaves 12x - 27. Negated that is -12x + 27, and -12
    // is 917 modulo 929.
    EXPECT_EQ(symbol.matrix, (std::vector<int32_t>{1, 917, 27}));
    // With 3 rows, 1 column and level 0, (rows - 1) / 3 and columns - 1 are 0 and the level value
    // is (rows - 1) % 3 = 2. The 2 stands in row 1 on the left and in row 2 on the right.
    EXPECT_EQ(symbol.left, (std::vector<int32_t>{0, 2, 0}));
    EXPECT_EQ(symbol.right, (std::vector<int32_t>{0, 0, 2}));
}

// Every level, with and without reader initialisation, in images of every
// kind: what a reader needs is there and nothing else is.
TEST(EmptyMessage, EveryLevelReadsBackAsAnEmptySymbol) {
    struct Size {
        const char *what;
        int32_t width;
        int32_t height;
    };
    const Size sizes[] = {{"open", 0, 0}, {"width given", 400, 0}, {"height given", 0, 300}, {"both given", 600, 400}};
    for (const Size &size : sizes)
        for (uint16_t level = 0; level <= 8; ++level)
            for (const uint32_t readerInit : {0u, 1u}) {
                SCOPED_TRACE(testing::Message() << size.what << ", level " << level << ", reader init " << readerInit);
                // The module width of 2 must match the one passed to ReadSymbol, which divides the
                // pixels by it.
                const Image image = EncodeEmpty({size.width, size.height, 2, 6, level, readerInit});
                const Symbol symbol = ReadSymbol(image, 2);
                const auto rows = static_cast<int32_t>(symbol.left.size());
                const int32_t columns = symbol.columns;

                // Rows, columns and level as the indicators of the first rows tell them.
                ASSERT_GE(rows, 3);
                // Undoes the split of rows - 1 into quotient and remainder by 3. For 74 rows the
                // parts of 73 are 24 and 1, and 3 * 24 + 1 + 1 is 74 again.
                EXPECT_EQ(3 * (symbol.left[0] % 30) + symbol.left[1] % 3 + 1, rows);
                // The value is 3 * level + (rows - 1) % 3, at most 26, so % 30 strips the row
                // group and / 3 the remainder. At level 8 with remainder 1, 25 / 3 gives 8.
                EXPECT_EQ(symbol.left[1] % 30 / 3, level);
                EXPECT_EQ(symbol.right[0] % 30 + 1, columns);
                for (int32_t y = 0; y < rows; ++y) {
                    // Three rows share a group, so row 7 adds 60. The value added to it stays
                    // below 30, which lets % 30 separate the two.
                    const int32_t group = 30 * (y / 3);
                    const int32_t rowInfo = group + (rows - 1) / 3;
                    const int32_t levelInfo = group + 3 * level + (rows - 1) % 3;
                    const int32_t columnInfo = group + columns - 1;
                    const int32_t expectLeft[] = {rowInfo, levelInfo, columnInfo};
                    // The right side carries the same three values shifted by one row, so two rows
                    // show all three.
                    const int32_t expectRight[] = {columnInfo, rowInfo, levelInfo};
                    EXPECT_EQ(symbol.left[static_cast<size_t>(y)], expectLeft[y % 3]) << "row " << y;
                    EXPECT_EQ(symbol.right[static_cast<size_t>(y)], expectRight[y % 3]) << "row " << y;
                }

                const int k = 2 << level;
                const std::vector<int32_t> &m = symbol.matrix;
                ASSERT_EQ(m.size(), static_cast<size_t>(rows * columns));
                // Guards the unsigned subtraction below and leaves at least the descriptor ahead
                // of the correction.
                ASSERT_GT(m.size(), static_cast<size_t>(k));
                const size_t dataEnd = m.size() - static_cast<size_t>(k);
                EXPECT_EQ(m[0], static_cast<int32_t>(dataEnd));
                size_t i = 1;
                if (readerInit != 0) {
                    ASSERT_GT(dataEnd, 1u);
                    EXPECT_EQ(m[1], 921);
                    i = 2;
                }
                // An empty message has no data codewords, not even a mode switch, so whatever is
                // left before the correction must be a pad.
                for (; i < dataEnd; ++i)
                    EXPECT_EQ(m[i], 900) << "pad " << i;
                EXPECT_TRUE(SyndromesVanish(m, k));
            }
}

} // namespace
