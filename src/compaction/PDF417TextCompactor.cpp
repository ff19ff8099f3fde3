#include "compaction/PDF417TextCompactor.h"

#include <array>
#include <stdexcept>

namespace {

// The four alphabets; a character's position is its value, except that
// position 25 of Mixed (the space) has the value 26.
constexpr char kUpperChars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ ";
constexpr char kLowerChars[] = "abcdefghijklmnopqrstuvwxyz ";
constexpr char kMixedChars[] = "0123456789&\r\t,:#-.$/+%*=^ ";
constexpr char kPunctuationChars[] = ";<>@[\\]_`~!\r\t,:\n-.$/\"|*()?{}'";

constexpr int kModes = 4;
constexpr int8_t kAbsent = -1;

using ValueTable = std::array<std::array<int8_t, 256>, kModes>;

// value[mode][byte]: the byte's value in that sub-mode, or kAbsent.  The first
// occurrence wins, and Mixed position 25 (space) is value 26.
constexpr ValueTable MakeValueTable() {
    ValueTable table{};
    const char *alphabets[kModes] = {kUpperChars, kLowerChars, kMixedChars, kPunctuationChars};
    for (int m = 0; m < kModes; ++m) {
        for (int b = 0; b < 256; ++b)
            table[m][b] = kAbsent;
        for (int p = 0; alphabets[m][p] != '\0'; ++p) {
            const auto byte = static_cast<unsigned char>(alphabets[m][p]);
            if (table[m][byte] == kAbsent)
                table[m][byte] = static_cast<int8_t>(m == 2 && p == 25 ? 26 : p);
        }
    }
    return table;
}

constexpr ValueTable kValue = MakeValueTable();

struct Found {
    int8_t mode; // kAbsent for a byte that is not text
    int8_t value;
};

// FindSubMode's answer for every byte: lower, upper, mixed, punctuation.
constexpr std::array<Found, 256> MakeFindTable() {
    std::array<Found, 256> table{};
    constexpr int order[kModes] = {1, 0, 2, 3};
    for (int b = 0; b < 256; ++b) {
        table[b] = Found{kAbsent, 0};
        for (int m : order) {
            if (kValue[m][b] != kAbsent) {
                table[b] = Found{static_cast<int8_t>(m), kValue[m][b]};
                break;
            }
        }
    }
    return table;
}

constexpr std::array<Found, 256> kFind = MakeFindTable();

struct Latch {
    int8_t count;
    int8_t values[2];
};

// kLatch[from][to], modes in TextSubMode order.
constexpr Latch kLatch[kModes][kModes] = {
    /* Upper */ {{0, {0, 0}}, {1, {27, 0}}, {1, {28, 0}}, {2, {28, 25}}},
    /* Lower */ {{2, {28, 28}}, {0, {0, 0}}, {1, {28, 0}}, {2, {28, 25}}},
    /* Mixed */ {{1, {28, 0}}, {1, {27, 0}}, {0, {0, 0}}, {1, {25, 0}}},
    /* Punctuation */ {{1, {29, 0}}, {2, {29, 27}}, {2, {29, 28}}, {0, {0, 0}}},
};

constexpr int32_t kPad = 29;

// Pairs values into codewords as they come, so no value array is needed; the
// caller has made room for every codeword.
class ValuePairer {
public:
    explicit ValuePairer(int32_t *out) : out(out) {}
    void Put(int32_t value) {
        if (high < 0) {
            high = value;
        } else {
            *out++ = 30 * high + value;
            high = -1;
        }
    }
    int32_t *Finish() {
        if (high >= 0)
            Put(kPad);
        return out;
    }

private:
    int32_t *out;
    int32_t high = -1;
};

} // namespace

bool PDF417TextCompactor::CanEncode(uint8_t byte) const { return kFind[byte].mode != kAbsent; }

PDF417TextCompactor::SubModeValue PDF417TextCompactor::FindSubMode(uint8_t byte) {
    const Found found = kFind[byte];
    if (found.mode == kAbsent)
        throw std::invalid_argument("byte is not text");
    return SubModeValue{static_cast<TextSubMode>(found.mode), found.value};
}

void PDF417TextCompactor::AppendLatch(TextSubMode from, TextSubMode to, std::vector<int32_t> &values) {
    const Latch &latch = kLatch[static_cast<int>(from)][static_cast<int>(to)];
    values.insert(values.end(), latch.values, latch.values + latch.count);
}

bool PDF417TextCompactor::CanEncodeAll(ByteView input) const {
    for (const uint8_t byte : input)
        if (kFind[byte].mode == kAbsent)
            return false;
    return true;
}

void PDF417TextCompactor::Compact(ByteView input, Codewords &output) const {
    // A byte takes at most three values (two latch values and its own), two
    // values make a codeword; then the latch and the pad.
    const size_t start = output.size();
    output.resize(start + 2 + (3 * input.size + 1) / 2);
    int32_t *first = output.data() + start;
    *first = kTextLatch;
    ValuePairer pairer(first + 1);
    int mode = static_cast<int>(TextSubMode::Upper);
    for (const uint8_t byte : input) {
        const int8_t here = kValue[mode][byte];
        if (here != kAbsent) {
            pairer.Put(here);
            continue;
        }
        const Found found = kFind[byte];
        if (found.mode == kAbsent) {
            output.resize(start);
            throw std::invalid_argument("byte is not text");
        }
        const Latch &latch = kLatch[mode][found.mode];
        for (int i = 0; i < latch.count; ++i)
            pairer.Put(latch.values[i]);
        pairer.Put(found.value);
        mode = found.mode;
    }
    output.resize(static_cast<size_t>(pairer.Finish() - output.data()));
}
