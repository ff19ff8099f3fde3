#include "render/PDF417ImageBuilder.h"

#include "common/CpuFeatures.h"
#include "common/IntegerMath.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <type_traits>
#include <vector>

#if PDF417_WIDE_VECTORS
#include <immintrin.h>
#endif

namespace {

constexpr uint64_t kAll = ~uint64_t{0};

// The top n bits, 0 <= n <= 64.
uint64_t Top(int64_t n) { return n == 0 ? 0 : kAll << (64 - n); }

// A word's pixels in raster order: leftmost pixel in the first byte's top bit.
void StoreWord(unsigned char *out, uint64_t word, size_t bytes) {
#if defined(__GNUC__) && defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    if (bytes == 8) {
        word = __builtin_bswap64(word);
        std::memcpy(out, &word, 8);
        return;
    }
#endif
    for (size_t i = 0; i < bytes; ++i)
        out[i] = static_cast<unsigned char>(word >> (56 - 8 * i));
}

// Position of the first bit from pos on (below count) that equals bar, or
// count.
int64_t NextBit(const uint64_t *words, int64_t count, int64_t pos, bool bar) {
    while (pos < count) {
        const uint64_t w = (bar ? words[pos >> 6] : ~words[pos >> 6]) << (pos & 63);
        if (w != 0) {
            const int64_t found = pos + __builtin_clzll(w);
            return found < count ? found : count;
        }
        pos = (pos | 63) + 1;
    }
    return count;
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

// Word p (below MW) of the MW words of raster pixels that a module word
// widens to: 8 / MW of its bytes, each from the table.
template <int MW> [[gnu::always_inline]] inline uint64_t RasterWord(const uint64_t *word, size_t p) {
    if constexpr (MW == 1) {
        return ~*word;
    } else {
        constexpr int kBytes = 8 / MW;
        uint64_t pixels = 0;
        for (int k = 0; k < kBytes; ++k)
            pixels |= static_cast<uint64_t>(kSpread<MW>.entries[ModuleByte(word, kBytes * static_cast<int>(p) + k)])
                      << (64 - 8 * MW * (k + 1));
        return pixels;
    }
}

#if PDF417_WIDE_VECTORS
// A row at MW pixels a module (MW = 1, 2, 4, 8) 64 pixel bytes at a time
// with byte permutes and bit matrices: pixel byte j holds part j % MW of
// module byte j / MW.  The module bytes are gathered so that each 8-byte
// lane holds one part, as the bit matrix is one per lane; the matrix of a
// part picks each pixel's module bit, inverted into the raster; a second
// permute puts the bytes in row order.
template <int MW> struct RasterPlan {
    std::array<uint8_t, 64> gather{};  // lane byte -> byte of the chunk's module words
    std::array<uint8_t, 64> order{};   // pixel byte -> lane byte
    std::array<uint64_t, 8> matrix{};  // per lane

    constexpr RasterPlan() {
        for (int j = 0; j < 64; ++j) {
            const int a = j / MW; // module byte within the chunk
            const int r = j % MW; // part of it
            const int at = 8 * (r + MW * (a / 8)) + a % 8;
            gather[static_cast<size_t>(at)] = static_cast<uint8_t>(a / 8 * 8 + 7 - a % 8);
            order[static_cast<size_t>(j)] = static_cast<uint8_t>(at);
        }
        for (int lane = 0; lane < 8; ++lane) {
            const int r = lane % MW;
            uint64_t m = 0;
            // Output bit 7 - p, pixel p of the byte, is module r * 8 / MW +
            // p / MW of the module byte, its bit 7 minus that.
            for (int p = 0; p < 8; ++p)
                m |= uint64_t{1u << (7 - (r * 8 / MW + p / MW))} << (8 * p);
            matrix[static_cast<size_t>(lane)] = m;
        }
    }
};

template <int MW> constexpr RasterPlan<MW> kRasterPlan{};

// GCC 12's byte permutes start from an undefined value it then warns about.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

// Bit matrices that move every byte's bits right by s, or left by 8 - s.
constexpr uint64_t ShiftMatrix(int s, bool right) {
    uint64_t m = 0;
    for (int j = 0; j < 8; ++j) {
        const int from = right ? j + s : j - (8 - s);
        if (from >= 0 && from <= 7)
            m |= uint64_t{1u << from} << (8 * (7 - j));
    }
    return m;
}

struct ShiftMatrices {
    std::array<uint64_t, 8> right{};
    std::array<uint64_t, 8> left{};
    // For a two-register permute: byte i - 1 of a chunk, and for byte 0
    // byte 63 of the chunk before (the second register).
    std::array<uint8_t, 64> before{};
    std::array<uint8_t, 64> iota{};
    constexpr ShiftMatrices() {
        before[0] = 64 + 63;
        for (size_t i = 1; i < 64; ++i)
            before[i] = static_cast<uint8_t>(i - 1);
        for (size_t i = 0; i < 64; ++i)
            iota[i] = static_cast<uint8_t>(i);
        for (int s = 0; s < 8; ++s) {
            right[static_cast<size_t>(s)] = ShiftMatrix(s, true);
            left[static_cast<size_t>(s)] = ShiftMatrix(s, false);
        }
    }
};

constexpr ShiftMatrices kShiftMatrices{};

// Row bytes [0, bytes) of an unshaved row whose symbol starts shift bits
// into byte at, its count modules all inside the row: background before
// them and past them.  A shift moves each chunk of the symbol's pixel bytes
// right by that many bits, the bits of the byte before coming in on the
// left; the byte offset then takes each row chunk from two symbol chunks.
// The row is stored 64 bytes at a time from its start, so that a band's
// stores read it back as stored; padded: whole chunks, up to 63 bytes past
// the row's end.
template <int MW, bool Shifted>
__attribute__((target("avx512f,avx512bw,avx512vbmi,gfni"))) void RasterRowAvx512(const uint64_t *modules,
                                                                                 int64_t count, unsigned char *row,
                                                                                 size_t at, int shift, size_t bytes,
                                                                                 bool padded) {
    const RasterPlan<MW> &plan = kRasterPlan<MW>;
    const __m512i gather = _mm512_loadu_si512(plan.gather.data());
    const __m512i order = _mm512_loadu_si512(plan.order.data());
    const __m512i matrix = _mm512_loadu_si512(plan.matrix.data());
    const __m512i right = _mm512_set1_epi64(static_cast<int64_t>(kShiftMatrices.right[static_cast<size_t>(shift)]));
    const __m512i left = _mm512_set1_epi64(static_cast<int64_t>(kShiftMatrices.left[static_cast<size_t>(shift)]));
    const __m512i before = _mm512_loadu_si512(kShiftMatrices.before.data());
    // Row chunk byte i is symbol byte i - at % 64 of the chunk pair.
    const __m512i offset =
        _mm512_add_epi8(_mm512_loadu_si512(kShiftMatrices.iota.data()), _mm512_set1_epi8(static_cast<char>(64 - at % 64)));
    const __m512i background = _mm512_set1_epi8(-1);
    size_t out = 0;
    for (; out + 64 <= at - at % 64; out += 64)
        _mm512_storeu_si512(row + out, background);
    __m512i previous = background; // the symbol chunk before, bit-shifted
    __m512i unshifted = background;
    const auto *source = reinterpret_cast<const unsigned char *>(modules);
    constexpr size_t kChunkModuleBytes = 64 / MW;
    // Whole module words, in memory order; their bits past count are zero.
    size_t valid = static_cast<size_t>((count + 63) / 64) * 8;
    for (; out < bytes; out += 64, source += kChunkModuleBytes) {
        const size_t take = std::min(valid, kChunkModuleBytes);
        valid -= take;
        const __m512i moduleBytes =
            _mm512_maskz_loadu_epi8(take == 64 ? ~__mmask64{0} : (__mmask64{1} << take) - 1, source);
        const __m512i parts = _mm512_permutexvar_epi8(gather, moduleBytes);
        const __m512i pixels = _mm512_gf2p8affine_epi64_epi8(parts, matrix, 0xFF);
        __m512i chunk = _mm512_permutexvar_epi8(order, pixels);
        if (Shifted) {
            const __m512i earlier = _mm512_permutex2var_epi8(chunk, before, unshifted);
            unshifted = chunk;
            chunk = _mm512_or_si512(_mm512_gf2p8affine_epi64_epi8(chunk, right, 0),
                                    _mm512_gf2p8affine_epi64_epi8(earlier, left, 0));
        }
        const __m512i inRow = _mm512_permutex2var_epi8(previous, offset, chunk);
        previous = chunk;
        const size_t rest = bytes - out;
        if (padded || rest >= 64)
            _mm512_storeu_si512(row + out, inRow);
        else
            _mm512_mask_storeu_epi8(row + out, (__mmask64{1} << rest) - 1, inRow);
    }
}
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
#endif

// Draws the pixel rows of the symbol's rows.  An unshaved row wholly inside
// the image is widened from its module bits (by constant tables of eight
// modules at common widths, else by a table of module groups made for the
// image) into pixel words; any other row is drawn a bar at a time: every bar
// shaved (or widened) on both sides and clipped to the image, which merges
// widened bars that meet.  How rows are drawn is chosen once, for the image.
class RowWriter {
public:
    RowWriter(int64_t moduleWidth, int64_t xShave, int64_t left, int64_t width, size_t maxModules)
        : mw(moduleWidth), shave(xShave), left(left), width(width), rowBytes(static_cast<size_t>((width + 7) / 8)) {
        group = mw <= 8 ? 8 : (mw <= 64 ? static_cast<int>(64 / mw) : 0);
        if (shave != 0 || group == 0 || left < 0 || left > width)
            return;
        // Longer rows run past the image's right edge.
        fitting = (width - left) / mw;
        if (mw == 1 || mw == 2 || mw == 4 || mw == 8) {
            mode = static_cast<Mode>(mw);
            return;
        }
        // Room for the row's left edge within its word and for a last group
        // widened whole.
        pixels.assign(static_cast<size_t>(static_cast<int64_t>(maxModules) * mw / 64 + 4), 0);
        mode = Mode::Grouped;
        // Bars set in the top group x mw bits, built from the group without
        // its last module.
        const int64_t bits = group * mw;
        const uint64_t module = Top(mw) >> (bits - mw);
        const size_t entries = size_t{1} << group;
        widened[0] = 0;
        for (size_t i = 1; i < entries; ++i)
            widened[i] = (((widened[i >> 1] << (mw - 1)) << 1) | ((i & 1) != 0 ? module : 0)) & Top(bits);
    }

    RowWriter(const RowWriter &) = delete;
    RowWriter &operator=(const RowWriter &) = delete;

    // padded: the row may be written up to 8 bytes past its end (with
    // AVX-512, to the end of its last 64-byte chunk), which spares the
    // byte-wise store of a partial last word.
    void Write(const uint64_t *modules, int64_t count, unsigned char *row, bool padded = false) {
        if (count > fitting) {
            WriteBars(modules, count, row);
            return;
        }
        switch (mode) {
        case Mode::Bars:
            WriteBars(modules, count, row);
            return;
        case Mode::Aligned1:
            Aligned<1>(modules, count, row, padded);
            return;
        case Mode::Aligned2:
            Aligned<2>(modules, count, row, padded);
            return;
        case Mode::Aligned4:
            Aligned<4>(modules, count, row, padded);
            return;
        case Mode::Aligned8:
            Aligned<8>(modules, count, row, padded);
            return;
        case Mode::Grouped:
            Place(WidenGrouped(modules, count), static_cast<size_t>(((left & 63) + count * mw + 63) / 64), row,
                  padded);
            return;
        }
    }

private:
    // Modes of module widths that divide a word are numbered by the width.
    enum class Mode { Bars = 0, Aligned1 = 1, Aligned2 = 2, Aligned4 = 4, Aligned8 = 8, Grouped };

    // A row at a module width that divides a word, from any left edge: each
    // word of raster pixels is widened from its modules, moved right by the
    // left edge's place in its word, joined with the one before and stored
    // once.  The modules past the row's end widen to background.
    template <int MW> void Aligned(const uint64_t *modules, int64_t count, unsigned char *row, bool padded) const {
#if PDF417_WIDE_VECTORS
        if (kCpu.avx512bytes) {
            const int shift = static_cast<int>(left & 7);
            const auto at = static_cast<size_t>(left >> 3);
            if (shift == 0)
                RasterRowAvx512<MW, false>(modules, count, row, at, 0, rowBytes, padded);
            else
                RasterRowAvx512<MW, true>(modules, count, row, at, shift, rowBytes, padded);
            return;
        }
#endif
        // Copies: the stores below may alias the writer.
        const size_t bytes = rowBytes;
        const int r = static_cast<int>(left & 63);
        const size_t skip = static_cast<size_t>(left >> 6) * 8;
        // The words that hold the symbol; the last may run past the row.
        const size_t words = static_cast<size_t>((r + count * MW + 63) / 64);
        if (skip > 0)
            std::memset(row, 0xFF, skip);
        unsigned char *out = row + skip;
        // The word before the symbol's first is background.  previous <<
        // (64 - r) is taken as a product: defined at r = 0, and it leaves
        // the one shift count register to r.
        uint64_t previous = kAll;
        const uint64_t carry = (uint64_t{1} << 1) << (63 - r);
        const auto joined = [&previous, r, carry](uint64_t pixels) {
            const uint64_t w = (previous * carry) | (pixels >> r);
            previous = pixels;
            return w;
        };
        if (words > 0) {
            // All words but the last, a module word's words at a time.
            const size_t whole = (words - 1) / MW;
            for (size_t i = 0; i < whole; ++i)
                for (size_t p = 0; p < size_t{MW}; ++p, out += 8)
                    StoreWord(out, joined(RasterWord<MW>(modules + i, p)), 8);
            // The rest from the next module word, below MW words, the last
            // stored apart; a bound the compiler sees keeps p constant.
            const uint64_t *const next = modules + whole;
            const size_t rest = words - 1 - whole * MW;
            for (size_t p = 0; p + 1 < size_t{MW} && p < rest; ++p, out += 8)
                StoreWord(out, joined(RasterWord<MW>(next, p)), 8);
            const size_t last = padded ? 8 : std::min<size_t>(8, bytes - static_cast<size_t>(out - row));
            StoreWord(out, joined(RasterWord<MW>(next, rest)), last);
        }
        size_t at = skip + 8 * words;
        if (at >= bytes)
            return;
        if (padded) {
            for (; at < bytes; at += 8)
                std::memcpy(row + at, &kAll, 8);
        } else {
            std::memset(row + at, 0xFF, bytes - at);
        }
    }

    // The row's pixels, bars set, already as far into their first word as the
    // row's left edge is into its pixel word.  Out of line, as WriteBars, so
    // that Write stays small enough to inline for the common widths.
    [[gnu::noinline]] const uint64_t *WidenGrouped(const uint64_t *modules, int64_t count) {
        BitAppender out(pixels.data(), static_cast<int>(left & 63));
        const int64_t bits = group * mw;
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
        int64_t pos = 0;
        for (; pos + group <= count; pos += group)
            out.Put(widened[Group(modules, pos)], static_cast<int>(bits));
        if (pos < count)
            out.Put(widened[Group(modules, pos)], static_cast<int>((count - pos) * mw));
        out.Flush();
        return pixels.data();
    }

    // The pixel words, already in place within their words, into the row
    // from its left edge's word on, inverted into the raster (set for
    // background), with background around them.
    void Place(const uint64_t *bars, size_t words, unsigned char *row, bool padded) const {
        const size_t skip = static_cast<size_t>(left >> 6);
        std::memset(row, 0xFF, skip * 8);
        const size_t limit = padded ? rowBytes + 7 : rowBytes;
        size_t at = skip * 8;
        size_t j = 0;
        for (; j < words && at + 8 <= limit; ++j, at += 8)
            StoreWord(row + at, ~bars[j], 8);
        if (j < words && at < rowBytes) {
            StoreWord(row + at, ~bars[j], rowBytes - at);
            at = rowBytes;
        }
        if (at < rowBytes)
            std::memset(row + at, 0xFF, rowBytes - at);
    }

    [[gnu::noinline]] void WriteBars(const uint64_t *modules, int64_t count, unsigned char *row) const {
        std::memset(row, 0xFF, rowBytes);
        for (int64_t start = NextBit(modules, count, 0, true); start < count;) {
            const int64_t end = NextBit(modules, count, start, false);
            const int64_t x0 = std::max<int64_t>(0, left + start * mw + shave);
            const int64_t x1 = std::min(width, left + end * mw - shave);
            ClearSpan(row, x0, x1);
            start = NextBit(modules, count, end, true);
        }
    }

    // The group of modules from pos on; the words hold one word past the
    // last module.
    size_t Group(const uint64_t *modules, int64_t pos) const {
        const uint64_t *w = modules + (pos >> 6);
        const int shift = static_cast<int>(pos & 63);
        const uint64_t bits = (w[0] << shift) | ((w[1] >> 1) >> (63 - shift));
        return static_cast<size_t>(bits >> (64 - group));
    }

    int64_t mw;
    int64_t shave;
    int64_t left;
    int64_t width;
    size_t rowBytes;
    int group;             // modules per table entry; 0 when a module is wider than a word
    Mode mode = Mode::Bars;
    int64_t fitting = -1;  // the most modules a row may have for any mode but Bars
    std::array<uint64_t, 256> widened;
    std::vector<uint64_t> pixels; // one row, widened
};

// Copies the pixel row at first into the count - 1 rows below it; doubling
// the copied block keeps the copies few and long.
void CopyDown(unsigned char *first, size_t rowBytes, size_t count) {
    for (size_t done = 1; done < count;) {
        const size_t n = done < count - done ? done : count - done;
        std::memcpy(first + done * rowBytes, first, n * rowBytes);
        done += n;
    }
}

// Rows up to this many bytes are drawn into a buffer and stored row by row:
// at these widths, copies made by the C library cost more in calls and in
// stores that straddle cache lines than they save.
constexpr size_t kStoredRowBytes = 128;

#if PDF417_WIDE_VECTORS
// With 512-bit registers a drawn row of up to four of them and a part is
// kept in registers and stored row after row, in memory order, at the speed
// of a memset: no loads of the rows just written, no calls.  It is read in
// the 64-byte chunks the vector row writer stores, so that the processor
// forwards those stores instead of waiting for them.
constexpr size_t kRegisterRowBytes = 4 * 64 + 63;

template <size_t Full>
__attribute__((target("avx512f,avx512bw"))) void StoreRowsInRegisters(const unsigned char *row, size_t rowBytes,
                                                                      unsigned char *first, size_t count) {
    __m512i v[Full + 1];
    for (size_t c = 0; c <= Full; ++c)
        v[c] = _mm512_loadu_si512(row + 64 * c);
    const size_t tail = rowBytes - 64 * Full;
    const __mmask64 mask = (__mmask64{1} << tail) - 1;
    for (size_t r = 0; r < count; ++r, first += rowBytes) {
        for (size_t c = 0; c < Full; ++c)
            _mm512_storeu_si512(first + 64 * c, v[c]);
        _mm512_mask_storeu_epi8(first + 64 * Full, mask, v[Full]);
    }
}

// rowBytes <= kRegisterRowBytes; the drawn row has room for whole chunks.
void StoreRowsAvx512(const unsigned char *row, size_t rowBytes, unsigned char *first, size_t count) {
    switch (rowBytes / 64) {
    case 0:
        return StoreRowsInRegisters<0>(row, rowBytes, first, count);
    case 1:
        return StoreRowsInRegisters<1>(row, rowBytes, first, count);
    case 2:
        return StoreRowsInRegisters<2>(row, rowBytes, first, count);
    case 3:
        return StoreRowsInRegisters<3>(row, rowBytes, first, count);
    default:
        return StoreRowsInRegisters<4>(row, rowBytes, first, count);
    }
}
#else
constexpr size_t kRegisterRowBytes = 0;
#endif

// The widest row drawn into a buffer and stored from there.
size_t StoredRowBytes() {
#if PDF417_WIDE_VECTORS
    if (kCpu.avx512bw)
        return kRegisterRowBytes;
#endif
    return kStoredRowBytes;
}

// A drawn row with room for the writer's last whole word, or its last
// whole 64-byte chunk.
struct DrawnRow {
    alignas(64) unsigned char bytes[std::max({kStoredRowBytes + 8, kRegisterRowBytes + 8,
                                              (kRegisterRowBytes + 63) / 64 * 64})];
};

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

// Stores row into count rows from first on, rowBytes <= StoredRowBytes():
// from registers with AVX-512, else 16 (or 8) bytes at a time, the last
// store overlapping the one before.
void StoreRows(const unsigned char *row, size_t rowBytes, unsigned char *first, size_t count) {
#if PDF417_WIDE_VECTORS
    if (kCpu.avx512bw)
        return StoreRowsAvx512(row, rowBytes, first, count);
#endif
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

struct Bands {
    int64_t top;    // first pixel row of the first band
    int64_t bottom; // one past its last
    int64_t height; // module height: the step from band to band
};

// Bands that do not overlap (y-shave 0 or more): every pixel row is written
// once: the first row of a band is drawn, the others are copies, the rows
// between bands are background.
void DrawSeparateBands(const ModuleRows &symbol, RowWriter &writer, const Bands &bands, PmpImage &image) {
    const size_t rowBytes = static_cast<size_t>(image.RowBytes());
    const int64_t imageHeight = image.Height();
    int64_t filled = 0; // rows [0, filled) are written
    DrawnRow drawn;
    const size_t stored = StoredRowBytes();
    int64_t bandTop = bands.top;
    int64_t bandBottom = bands.bottom;
    for (size_t line = 0; line < symbol.Count(); ++line, bandTop += bands.height, bandBottom += bands.height) {
        const int64_t y0 = std::max(bandTop, filled);
        const int64_t y1 = std::min(bandBottom, imageHeight);
        if (y1 <= y0)
            continue;
        if (y0 > filled)
            std::memset(image.Row(static_cast<int32_t>(filled)), 0xFF, static_cast<size_t>(y0 - filled) * rowBytes);
        unsigned char *first = image.Row(static_cast<int32_t>(y0));
        if (rowBytes <= stored) {
            writer.Write(symbol.Row(line), symbol.Length(line), drawn.bytes, true);
            StoreRows(drawn.bytes, rowBytes, first, static_cast<size_t>(y1 - y0));
        } else {
            writer.Write(symbol.Row(line), symbol.Length(line), first);
            CopyDown(first, rowBytes, static_cast<size_t>(y1 - y0));
        }
        filled = y1;
    }
    std::memset(image.Row(static_cast<int32_t>(filled)), 0xFF, static_cast<size_t>(imageHeight - filled) * rowBytes);
}

// Bands that overlap their neighbours (a negative y-shave): a pixel row holds
// the bars of every symbol row whose band covers it.  Both band edges rise
// with the row number, so the rows covering a pixel row are a run lo..hi that
// changes only at band edges: each stretch between two edges is drawn once
// (the AND of its run) and copied, however far the bands reach.
void DrawOverlappingBands(const ModuleRows &symbol, RowWriter &writer, const Bands &bands,
                          PmpImage &image) {
    const size_t rowBytes = static_cast<size_t>(image.RowBytes());
    const int64_t imageHeight = image.Height();
    const auto lines = static_cast<int64_t>(symbol.Count());
    const int64_t mh = bands.height;
    const auto drawLine = [&](int64_t i, unsigned char *row) {
        writer.Write(symbol.Row(static_cast<size_t>(i)), symbol.Length(static_cast<size_t>(i)), row);
    };

    const auto clampY = [imageHeight](int64_t y) { return y < 0 ? 0 : (y > imageHeight ? imageHeight : y); };
    std::vector<int64_t> edges{0, imageHeight};
    edges.reserve(static_cast<size_t>(2 * lines + 2));
    for (int64_t i = 0; i < lines; ++i) {
        edges.push_back(clampY(bands.top + i * mh));
        edges.push_back(clampY(bands.bottom + i * mh));
    }
    std::sort(edges.begin(), edges.end());
    edges.erase(std::unique(edges.begin(), edges.end()), edges.end());

    std::vector<unsigned char> scratch(rowBytes);
    for (size_t e = 0; e + 1 < edges.size(); ++e) {
        const int64_t y0 = edges[e];
        const int64_t y1 = edges[e + 1];
        // lo: first band whose bottom lies below y0; hi: last whose top is at
        // or above it.
        const int64_t lo = std::max<int64_t>(0, FloorDiv(y0 - bands.bottom, mh) + 1);
        const int64_t hi = std::min<int64_t>(lines - 1, FloorDiv(y0 - bands.top, mh));
        unsigned char *first = image.Row(static_cast<int32_t>(y0));
        if (lo > hi) {
            std::memset(first, 0xFF, rowBytes);
        } else {
            drawLine(lo, first);
            for (int64_t i = lo + 1; i <= hi; ++i) {
                drawLine(i, scratch.data());
                for (size_t b = 0; b < rowBytes; ++b)
                    first[b] &= scratch[b];
            }
        }
        CopyDown(first, rowBytes, static_cast<size_t>(y1 - y0));
    }
}

} // namespace

std::unique_ptr<PmpImage> PDF417ImageBuilder::BuildImage(const std::string &xsequence, int32_t moduleWidth,
                                                         int32_t moduleHeight, int32_t xShave, int32_t yShave,
                                                         int32_t columns, int32_t rows, int32_t imageWidth,
                                                         int32_t imageHeight) const {
    return BuildImage(ModuleRows::FromXSequence(xsequence), moduleWidth, moduleHeight, xShave, yShave, columns, rows,
                      imageWidth, imageHeight);
}

std::unique_ptr<PmpImage> PDF417ImageBuilder::BuildImage(const ModuleRows &symbol, int32_t moduleWidth,
                                                         int32_t moduleHeight, int32_t xShave, int32_t yShave,
                                                         int32_t columns, int32_t rows, int32_t imageWidth,
                                                         int32_t imageHeight) const {
    return std::make_unique<PmpImage>(
        Draw(symbol, moduleWidth, moduleHeight, xShave, yShave, columns, rows, imageWidth, imageHeight));
}

PmpImage PDF417ImageBuilder::Draw(const ModuleRows &symbol, int32_t moduleWidth, int32_t moduleHeight,
                                  int32_t xShave, int32_t yShave, int32_t columns, int32_t rows, int32_t imageWidth,
                                  int32_t imageHeight) const {
    const int64_t mw = moduleWidth;
    const int64_t mh = moduleHeight;
    // Centred with the quiet zone, the division truncated toward zero.
    const int64_t left = (imageWidth - (17 * static_cast<int64_t>(columns) + 73) * mw) / 2 + 2 * mw;
    const int64_t top = (imageHeight - 4 * mw - mh * rows) / 2 + 2 * mw;
    size_t longest = 0;
    for (size_t y = 0; y < symbol.Count(); ++y)
        longest = std::max(longest, static_cast<size_t>(symbol.Length(y)));
    RowWriter writer(mw, xShave, left, imageWidth, longest);
    const Bands bands{top + yShave, top + mh - yShave, mh};
    PmpImage image(imageWidth, imageHeight, PmpImage::Unfilled{});
    if (yShave >= 0)
        DrawSeparateBands(symbol, writer, bands, image);
    else
        DrawOverlappingBands(symbol, writer, bands, image);
    return image;
}
