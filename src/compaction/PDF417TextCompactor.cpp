#include "compaction/PDF417TextCompactor.h"

#include <array>
#include <cstring>
#include <stdexcept>

#if defined(__SSE2__) || defined(_M_X64) || (defined(_M_IX86_FP) && _M_IX86_FP >= 2)
#include <emmintrin.h>
#define PDF417_TEXT_SSE2 1
#else
#define PDF417_TEXT_SSE2 0
#endif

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

// The alphabets together hold exactly the printable ASCII bytes and tab, line
// feed and carriage return, which lets whole blocks be checked by range.
constexpr bool IsTextByRange(int b) { return (b >= 32 && b <= 126) || b == 9 || b == 10 || b == 13; }
constexpr bool RangeMatchesAlphabets() {
    for (int b = 0; b < 256; ++b)
        if ((kFind[static_cast<size_t>(b)].mode != kAbsent) != IsTextByRange(b))
            return false;
    return true;
}
static_assert(RangeMatchesAlphabets(), "the text range test must agree with the alphabets");

#if PDF417_TEXT_SSE2
// Whether all 16 bytes are text.
bool AllText(__m128i v) {
    // b - 32 <= 94 unsigned, compared signed with the top bit flipped.
    const __m128i shifted = _mm_xor_si128(_mm_sub_epi8(v, _mm_set1_epi8(32)), _mm_set1_epi8(-128));
    const __m128i printable = _mm_cmplt_epi8(shifted, _mm_set1_epi8(static_cast<char>(95 - 128)));
    const __m128i controls = _mm_or_si128(
        _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8(9)), _mm_cmpeq_epi8(v, _mm_set1_epi8(10))),
        _mm_cmpeq_epi8(v, _mm_set1_epi8(13)));
    return _mm_movemask_epi8(_mm_or_si128(printable, controls)) == 0xFFFF;
}

__m128i Load8(const uint8_t *p) {
    uint64_t w;
    std::memcpy(&w, p, 8);
    return _mm_set_epi64x(0, static_cast<long long>(w));
}
#endif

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

// Two values a codeword: out gets count / 2 of them.
int32_t *PairValues(const int8_t *values, size_t count, int32_t *out) {
    for (size_t i = 0; i + 1 < count; i += 2)
        *out++ = 30 * values[i] + values[i + 1];
    return out;
}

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
    const uint8_t *p = input.data;
    const size_t n = input.size;
#if PDF417_TEXT_SSE2
    // Whole registers, the last one overlapping the one before; never a
    // byte read past the input.
    if (n >= 16) {
        for (size_t i = 0; i + 16 < n; i += 16)
            if (!AllText(_mm_loadu_si128(reinterpret_cast<const __m128i *>(p + i))))
                return false;
        return AllText(_mm_loadu_si128(reinterpret_cast<const __m128i *>(p + n - 16)));
    }
    if (n >= 8)
        return AllText(_mm_unpacklo_epi64(Load8(p), Load8(p + n - 8)));
#endif
    for (size_t i = 0; i < n; ++i)
        if (kFind[p[i]].mode == kAbsent)
            return false;
    return true;
}

void PDF417TextCompactor::Compact(ByteView input, Codewords &output) const {
    // A byte takes at most three values (two latch values and its own), two
    // values make a codeword; then the latch and the pad.
    const size_t start = output.size();
    output.resize(start + 2 + (3 * input.size + 1) / 2);
    int32_t *out = output.data() + start;
    *out++ = kTextLatch;
    // Values are gathered a block at a time and then paired, so that a byte
    // in the current sub-mode costs a look-up and a store.
    constexpr size_t kBlock = 512;
    std::array<int8_t, kBlock + 3> values;
    size_t count = 0;
    int mode = static_cast<int>(TextSubMode::Upper);
    for (const uint8_t byte : input) {
        const int8_t here = kValue[mode][byte];
        if (here != kAbsent) {
            values[count++] = here;
        } else {
            const Found found = kFind[byte];
            if (found.mode == kAbsent) {
                output.resize(start);
                throw std::invalid_argument("byte is not text");
            }
            const Latch &latch = kLatch[mode][found.mode];
            values[count] = latch.values[0];
            values[count + 1] = latch.values[1];
            count += static_cast<size_t>(latch.count);
            values[count++] = found.value;
            mode = found.mode;
        }
        if (count >= kBlock) {
            out = PairValues(values.data(), count, out);
            // An odd value waits for its partner.
            values[0] = values[count - 1];
            count &= 1;
        }
    }
    if (count % 2 != 0)
        values[count++] = kPad;
    out = PairValues(values.data(), count, out);
    output.resize(static_cast<size_t>(out - output.data()));
}
