#include "render/RowsAvx512.h"

#include <immintrin.h>

#include <array>

namespace {

// A row at MW pixels a module (MW = 1, 2, 4, 8) 64 pixel bytes at a time
// with byte permutes and bit matrices: pixel byte j holds part j % MW of
// module byte j / MW.  The module bytes are gathered so that each 8-byte
// lane holds one part, as the bit matrix is one per lane; the matrix of a
// part picks each pixel's module bit, inverted into the raster; a second
// permute puts the bytes in row order.
template <int MW> struct RasterPlan {
    std::array<uint8_t, 64> gather{}; // lane byte -> byte of the chunk's module words
    std::array<uint8_t, 64> order{};  // pixel byte -> lane byte
    std::array<uint64_t, 8> matrix{}; // per lane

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

// The first n bytes of a register, read from a table: a 32-bit build makes a
// computed mask in two register halves and the mask register then waits for
// both to be stored.
constexpr std::array<__mmask64, 65> kFirstBytes = [] {
    std::array<__mmask64, 65> masks{};
    for (size_t n = 1; n < 64; ++n)
        masks[n] = (__mmask64{1} << n) - 1;
    masks[64] = ~__mmask64{0};
    return masks;
}();

// Row bytes [0, bytes) of an unshaved row whose symbol starts shift bits
// into byte at, its count modules all inside the row: background before
// them and past them.  A shift moves each chunk of the symbol's pixel bytes
// right by that many bits, the bits of the byte before coming in on the
// left; the byte offset then takes each row chunk from two symbol chunks.
// The row is stored 64 bytes at a time from its start, so that a band's
// stores read it back as stored; padded: whole chunks, up to 63 bytes past
// the row's end.
template <int MW, bool Shifted>
void RasterRowAvx512(const uint64_t *modules, ModuleIndex count, unsigned char *row, size_t at, int shift, size_t bytes,
                     bool padded) {
    const RasterPlan<MW> &plan = kRasterPlan<MW>;
    const __m512i gather = _mm512_loadu_si512(plan.gather.data());
    const __m512i order = _mm512_loadu_si512(plan.order.data());
    const __m512i matrix = _mm512_loadu_si512(plan.matrix.data());
    const __m512i right = _mm512_set1_epi64(static_cast<int64_t>(kShiftMatrices.right[static_cast<size_t>(shift)]));
    const __m512i left = _mm512_set1_epi64(static_cast<int64_t>(kShiftMatrices.left[static_cast<size_t>(shift)]));
    const __m512i before = _mm512_loadu_si512(kShiftMatrices.before.data());
    // Row chunk byte i is symbol byte i - at % 64 of the chunk pair.
    const __m512i offset = _mm512_add_epi8(_mm512_loadu_si512(kShiftMatrices.iota.data()),
                                           _mm512_set1_epi8(static_cast<char>(64 - at % 64)));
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
        const size_t take = valid < kChunkModuleBytes ? valid : kChunkModuleBytes;
        valid -= take;
        const __m512i moduleBytes = _mm512_maskz_loadu_epi8(kFirstBytes[take], source);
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
            _mm512_mask_storeu_epi8(row + out, kFirstBytes[rest], inRow);
    }
}

// A drawn row of up to four registers and a part is kept in registers and
// stored row after row, in memory order, at the speed of a memset: no loads
// of the rows just written, no calls.  It is read in the 64-byte chunks the
// vector row writer stores, so that the processor forwards those stores
// instead of waiting for them.
template <size_t Full>
void StoreRowsInRegisters(const unsigned char *row, size_t rowBytes, unsigned char *first, size_t count) {
    __m512i v[Full + 1];
    for (size_t c = 0; c <= Full; ++c)
        v[c] = _mm512_loadu_si512(row + 64 * c);
    const __mmask64 mask = kFirstBytes[rowBytes - 64 * Full];
    for (size_t r = 0; r < count; ++r, first += rowBytes) {
        for (size_t c = 0; c < Full; ++c)
            _mm512_storeu_si512(first + 64 * c, v[c]);
        _mm512_mask_storeu_epi8(first + 64 * Full, mask, v[Full]);
    }
}

template <int MW>
void PowerOfTwoModuleRowAvx512(const uint64_t *modules, ModuleIndex count, const RowPlacement &at, unsigned char *row,
                               bool padded) {
    const int shift = static_cast<int>(at.left & 7);
    const auto byte = static_cast<size_t>(at.left >> 3);
    if (shift == 0)
        RasterRowAvx512<MW, false>(modules, count, row, byte, 0, at.rowBytes, padded);
    else
        RasterRowAvx512<MW, true>(modules, count, row, byte, shift, at.rowBytes, padded);
}

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

} // namespace

void WritePowerOfTwoModuleRowAvx512(const uint64_t *modules, ModuleIndex count, const RowPlacement &at,
                                    unsigned char *row, bool padded) {
    switch (at.moduleWidth) {
    case 1:
        return PowerOfTwoModuleRowAvx512<1>(modules, count, at, row, padded);
    case 2:
        return PowerOfTwoModuleRowAvx512<2>(modules, count, at, row, padded);
    case 4:
        return PowerOfTwoModuleRowAvx512<4>(modules, count, at, row, padded);
    default:
        return PowerOfTwoModuleRowAvx512<8>(modules, count, at, row, padded);
    }
}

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
