#include "render/RowWords.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

#include "render/ModuleRows.h"

namespace {

constexpr uint64_t kAll = ~uint64_t{0};

// The top n bits, 0 <= n <= 64.
uint64_t Top(int64_t n) { return n == 0 ? 0 : kAll << (64 - n); }

// A word's pixels in raster order: leftmost pixel in the first byte's top bit.
template <typename Word> void StoreWord(unsigned char *out, Word word, size_t bytes) {
    constexpr size_t kBytes = sizeof(Word);
#if defined(__GNUC__) && defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    if (bytes == kBytes) {
        if constexpr (kBytes == 8)
            word = __builtin_bswap64(word);
        else
            word = __builtin_bswap32(word);
        std::memcpy(out, &word, kBytes);
        return;
    }
#endif
    for (size_t i = 0; i < bytes; ++i)
        out[i] = static_cast<unsigned char>(word >> (8 * (kBytes - 1 - i)));
}

// Every byte of eight modules widened to MW pixels a module, first module in
// the top bits, as raster pixels (set for background): the words built from
// them are stored without inverting.
template <int MW> struct Spread {
    using Word = std::conditional_t<MW == 2, uint16_t, std::conditional_t<MW == 4, uint32_t, uint64_t>>;
    std::array<Word, 256> entries{};

    constexpr Spread() {
        for (int i = 0; i < 256; ++i) {
            uint64_t w = 0;
            for (int m = 7; m >= 0; --m)
                for (int p = 0; p < MW; ++p)
                    w = (w << 1) | static_cast<uint64_t>((i >> m) & 1);
            entries[static_cast<size_t>(i)] = static_cast<Word>(~w);
        }
    }
};

template <int MW> constexpr Spread<MW> kSpread{};

// Byte k of a module word, 0 the first modules': read alone from memory where
// the byte order allows, which spares a shift and a mask.
inline unsigned ModuleByte(const uint64_t *word, int k) {
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    return reinterpret_cast<const unsigned char *>(word)[7 - k];
#else
    return static_cast<unsigned>(*word >> (56 - 8 * k)) & 0xFFu;
#endif
}

// Module bits [32 p, 32 p + 32) of a module word, read alone from memory
// where the byte order allows.
inline uint32_t ModuleHalf(const uint64_t *word, int p) {
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    uint32_t half;
    std::memcpy(&half, reinterpret_cast<const unsigned char *>(word) + (p == 0 ? 4 : 0), 4);
    return half;
#else
    return static_cast<uint32_t>(*word >> (32 - 32 * p));
#endif
}

// Word p of the words of raster pixels that a module word widens to (MW
// words of 64 bits, or 2 MW of 32), each from the table.
template <int MW, typename Word> [[gnu::always_inline]] inline Word RasterWord(const uint64_t *word, size_t p) {
    constexpr int kBits = 8 * static_cast<int>(sizeof(Word));
    if constexpr (MW == 1) {
        if constexpr (kBits == 64)
            return ~*word;
        else
            return ~ModuleHalf(word, static_cast<int>(p));
    } else if constexpr (8 * MW > kBits) {
        // Half a module byte's pixels.
        const uint64_t pixels = kSpread<MW>.entries[ModuleByte(word, static_cast<int>(p / 2))];
        return static_cast<Word>((p % 2) == 0 ? pixels >> 32 : pixels);
    } else {
        constexpr int kBytes = kBits / (8 * MW);
        Word pixels = 0;
        for (int k = 0; k < kBytes; ++k) {
            const auto entry = static_cast<Word>(
                kSpread<MW>.entries[ModuleByte(word, kBytes * static_cast<int>(p) + k)]);
            pixels |= static_cast<Word>(entry << (kBits - 8 * MW * (k + 1)));
        }
        return pixels;
    }
}

// A row at MW pixels a module, MW a power of two, in pixel words of Word's
// width: 64 bits, or 32 where 64-bit words take register pairs and their
// spills stall.
template <int MW, typename Word>
void PowerOfTwoModuleRow(const uint64_t *modules, ModuleIndex count, const RowPlacement &at, unsigned char *row,
                         bool padded) {
    constexpr int kBits = 8 * static_cast<int>(sizeof(Word));
    constexpr size_t kWordBytes = sizeof(Word);
    // Raster words a module word widens to.
    constexpr size_t kPerModuleWord = static_cast<size_t>(MW) * 64 / kBits;
    // Copies: the stores below may alias the placement.
    const size_t bytes = at.rowBytes;
    const int r = static_cast<int>(at.left & (kBits - 1));
    constexpr int kWordShift = kBits == 64 ? 6 : 5;
    const size_t skip = static_cast<size_t>(at.left >> kWordShift) * kWordBytes;
    // The words that hold the symbol; the last may run past the row.
    const size_t words = static_cast<size_t>((r + count * MW + kBits - 1) / kBits);
    if (skip > 0)
        std::memset(row, 0xFF, skip);
    unsigned char *out = row + skip;
    // The word before the symbol's first is background.  previous <<
    // (kBits - r) is taken as a product: defined at r = 0, and it leaves
    // the one shift count register to r.
    Word previous = static_cast<Word>(~Word{0});
    const auto carry = static_cast<Word>(static_cast<Word>(Word{1} << 1) << (kBits - 1 - r));
    const auto joined = [&previous, r, carry](Word pixels) {
        const auto w = static_cast<Word>((previous * carry) | (pixels >> r));
        previous = pixels;
        return w;
    };
    if (words > 0) {
        // All words but the last, a module word's words at a time.
        const size_t whole = (words - 1) / kPerModuleWord;
        for (size_t i = 0; i < whole; ++i)
            for (size_t p = 0; p < kPerModuleWord; ++p, out += kWordBytes)
                StoreWord(out, joined(RasterWord<MW, Word>(modules + i, p)), kWordBytes);
        // The rest from the next module word, fewer than its words, the last
        // stored apart; a bound the compiler sees keeps p constant.
        const uint64_t *const next = modules + whole;
        const size_t rest = words - 1 - whole * kPerModuleWord;
        for (size_t p = 0; p + 1 < kPerModuleWord && p < rest; ++p, out += kWordBytes)
            StoreWord(out, joined(RasterWord<MW, Word>(next, p)), kWordBytes);
        const size_t last = padded ? kWordBytes : std::min(kWordBytes, bytes - static_cast<size_t>(out - row));
        StoreWord(out, joined(RasterWord<MW, Word>(next, rest)), last);
    }
    size_t end = skip + kWordBytes * words;
    if (end >= bytes)
        return;
    if (padded) {
        for (; end < bytes; end += 8)
            std::memcpy(row + end, &kAll, 8);
    } else {
        std::memset(row + end, 0xFF, bytes - end);
    }
}

// Stores N bytes of a drawn row from b on into count rows from first on:
// loaded once, then stored row after row.
template <size_t N>
void StoreColumn(const unsigned char *row, size_t b, size_t rowBytes, unsigned char *first, size_t count) {
    unsigned char chunk[N];
    std::memcpy(chunk, row + b, N);
    unsigned char *out = first + b;
    size_t r = 0;
    for (; r + 4 <= count; r += 4, out += 4 * rowBytes) {
        std::memcpy(out, chunk, N);
        std::memcpy(out + rowBytes, chunk, N);
        std::memcpy(out + 2 * rowBytes, chunk, N);
        std::memcpy(out + 3 * rowBytes, chunk, N);
    }
    for (; r < count; ++r, out += rowBytes)
        std::memcpy(out, chunk, N);
}

} // namespace

template <typename Word>
void WritePowerOfTwoModuleRowOf(const uint64_t *modules, ModuleIndex count, const RowPlacement &at, unsigned char *row,
                                bool padded) {
    switch (at.moduleWidth) {
    case 1:
        return PowerOfTwoModuleRow<1, Word>(modules, count, at, row, padded);
    case 2:
        return PowerOfTwoModuleRow<2, Word>(modules, count, at, row, padded);
    case 4:
        return PowerOfTwoModuleRow<4, Word>(modules, count, at, row, padded);
    default:
        return PowerOfTwoModuleRow<8, Word>(modules, count, at, row, padded);
    }
}

template void WritePowerOfTwoModuleRowOf<uint32_t>(const uint64_t *, ModuleIndex, const RowPlacement &, unsigned char *,
                                                   bool);
template void WritePowerOfTwoModuleRowOf<uint64_t>(const uint64_t *, ModuleIndex, const RowPlacement &, unsigned char *,
                                                   bool);

void WritePowerOfTwoModuleRow(const uint64_t *modules, ModuleIndex count, const RowPlacement &at, unsigned char *row,
                              bool padded) {
    WritePowerOfTwoModuleRowOf<RegisterWord>(modules, count, at, row, padded);
}

int GroupedRowWriter::GroupFor(int64_t moduleWidth) {
    return moduleWidth <= 8 ? 8 : (moduleWidth <= 64 ? static_cast<int>(64 / moduleWidth) : 0);
}

GroupedRowWriter::GroupedRowWriter(const RowPlacement &placement, size_t maxModules)
    : at(placement), group(GroupFor(placement.moduleWidth)) {
    const int64_t mw = at.moduleWidth;
    // Room for the row's left edge within its word and for a last group
    // widened whole.
    pixels.assign(static_cast<size_t>(static_cast<int64_t>(maxModules) * mw / 64 + 4), 0);
    // Bars set in the top group x mw bits, built from the group without
    // its last module.
    const int64_t bits = group * mw;
    const uint64_t module = Top(mw) >> (bits - mw);
    const size_t entries = size_t{1} << group;
    widened[0] = 0;
    for (size_t i = 1; i < entries; ++i)
        widened[i] = (((widened[i >> 1] << (mw - 1)) << 1) | ((i & 1) != 0 ? module : 0)) & Top(bits);
}

void GroupedRowWriter::Write(const uint64_t *modules, ModuleIndex count, unsigned char *row, bool padded) {
    Place(Widen(modules, count), static_cast<size_t>(((at.left & 63) + count * at.moduleWidth + 63) / 64), row, padded);
}

// The row's pixels, bars set, already as far into their first word as the
// row's left edge is into its pixel word.
const uint64_t *GroupedRowWriter::Widen(const uint64_t *modules, ModuleIndex count) {
    BitAppender out(pixels.data(), static_cast<int>(at.left & 63));
    const int64_t bits = group * at.moduleWidth;
    if (group == 8) {
        // Groups are the bytes of the module words; the zero modules past
        // the row's end widen to zero pixels.
        const size_t bytes = static_cast<size_t>((count + 7) / 8);
        size_t k = 0;
        for (size_t i = 0; k < bytes; ++i) {
            const uint64_t m = modules[i];
            for (int b = 0; b < 8 && k < bytes; ++b, ++k)
                out.Put(widened[(m >> (56 - 8 * b)) & 0xFFu], static_cast<int>(bits));
        }
        out.Flush();
        return pixels.data();
    }
    ModuleIndex pos = 0;
    for (; pos + group <= count; pos += group)
        out.Put(widened[Group(modules, pos)], static_cast<int>(bits));
    if (pos < count)
        out.Put(widened[Group(modules, pos)], static_cast<int>((count - pos) * at.moduleWidth));
    out.Flush();
    return pixels.data();
}

// The pixel words, already in place within their words, into the row
// from its left edge's word on, inverted into the raster (set for
// background), with background around them.
void GroupedRowWriter::Place(const uint64_t *bars, size_t words, unsigned char *row, bool padded) const {
    const size_t rowBytes = at.rowBytes;
    const size_t skip = static_cast<size_t>(at.left >> 6);
    std::memset(row, 0xFF, skip * 8);
    const size_t limit = padded ? rowBytes + 7 : rowBytes;
    size_t byte = skip * 8;
    size_t j = 0;
    for (; j < words && byte + 8 <= limit; ++j, byte += 8)
        StoreWord(row + byte, ~bars[j], 8);
    if (j < words && byte < rowBytes) {
        StoreWord(row + byte, ~bars[j], rowBytes - byte);
        byte = rowBytes;
    }
    if (byte < rowBytes)
        std::memset(row + byte, 0xFF, rowBytes - byte);
}

// The group of modules from pos on; the words hold one word past the
// last module.
size_t GroupedRowWriter::Group(const uint64_t *modules, ModuleIndex pos) const {
    const uint64_t *w = modules + (pos >> 6);
    const int shift = static_cast<int>(pos & 63);
    const uint64_t bits = (w[0] << shift) | ((w[1] >> 1) >> (63 - shift));
    return static_cast<size_t>(bits >> (64 - group));
}

void StoreRowsByColumns(const unsigned char *row, size_t rowBytes, unsigned char *first, size_t count) {
    if (rowBytes >= 16) {
        for (size_t b = 0; b + 16 < rowBytes; b += 16)
            StoreColumn<16>(row, b, rowBytes, first, count);
        StoreColumn<16>(row, rowBytes - 16, rowBytes, first, count);
    } else if (rowBytes >= 8) {
        StoreColumn<8>(row, 0, rowBytes, first, count);
        StoreColumn<8>(row, rowBytes - 8, rowBytes, first, count);
    } else {
        for (size_t r = 0; r < count; ++r, first += rowBytes)
            std::memcpy(first, row, rowBytes);
    }
}
