#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

// The symbol's rows as module bits, the form the image builder draws from:
// per row, its modules from the left, leftmost in the top bit of its first
// word, a set bit for a bar.  Bits past a row's length are zero.
class ModuleRows {
public:
    // rows rows of up to maxModules modules each, their words not yet
    // written: every row is written from its start and ended with EndRow.
    ModuleRows(size_t rows, size_t maxModules);
    ModuleRows(const ModuleRows &other);
    ModuleRows &operator=(const ModuleRows &) = delete;

    // Decodes an X-sequence: one row per line, element widths read from its
    // digits.
    static ModuleRows FromXSequence(const std::string &xsequence);

    size_t Count() const { return rows; }
    size_t Stride() const { return stride; }
    const uint64_t *Row(size_t y) const { return words + stride * y; }
    uint64_t *Row(size_t y) { return words + stride * y; }
    ptrdiff_t Length(size_t y) const { return static_cast<ptrdiff_t>(words[stride * rows + y]); }
    // Row y is written up to end (one past its last written word) and holds
    // this many modules; its other words become zero.
    void EndRow(size_t y, const uint64_t *end, ptrdiff_t modules) {
        uint64_t *w = Row(y) + (end - Row(y));
        // A row ends a word or two before its stride: no call for so few.
        for (uint64_t *const last = Row(y) + stride; w < last; w += 2) {
            w[0] = 0;
            if (w + 1 < last)
                w[1] = 0;
        }
        words[stride * rows + y] = static_cast<uint64_t>(modules);
    }

private:
    void Allocate();

    size_t rows;
    size_t stride; // words per row, at least one past its last module
    // The rows, then their lengths: one buffer, inside the object for any
    // symbol (90 rows of 30 columns take 1080 words), else on the heap.
    static constexpr size_t kLocalWords = 1088;
    uint64_t *words = local;
    std::vector<uint64_t> heap;
    uint64_t local[kLocalWords];
};

// Appends bit fields to a run of words, most significant bit first,
// gathering them in a Chunk of 64 or 32 bits (RegisterWord, below).
template <typename Chunk> class BasicBitAppender {
    static_assert(sizeof(Chunk) == 8 || sizeof(Chunk) == 4, "words of 64 bits, in one or two chunks");
    static constexpr int kBits = 8 * static_cast<int>(sizeof(Chunk));

public:
    explicit BasicBitAppender(uint64_t *out) : out(out) {}
    // The first word starts with offset (0 to 63) zero bits.
    BasicBitAppender(uint64_t *out, int offset) : out(out) {
        if (offset >= kBits) {
            Store(0);
            offset -= kBits;
        }
        used = offset;
    }

    // The top n (0 to 64) bits of bits; the rest of bits must be zero.
    void Put(uint64_t bits, int n) {
        if constexpr (kBits == 64) {
            PutChunk(bits, n);
        } else if (n > 32) {
            PutChunk(static_cast<Chunk>(bits >> 32), 32);
            PutChunk(static_cast<Chunk>(bits), n - 32);
        } else {
            PutChunk(static_cast<Chunk>(bits >> 32), n);
        }
    }

    // n (0 to 64) copies of one bit.
    void Run(bool bar, int n) {
        if (n > 0)
            Put((bar ? ~uint64_t{0} : 0) << (64 - n), n);
    }

    // Writes out the last, partial word.
    void Flush() {
        if (used > 0)
            Store(chunk);
        // A word of two chunks written only in its first half.
        if (half)
            Store(0);
        chunk = 0;
        used = 0;
    }

    // One past the last word written, once flushed.
    const uint64_t *End() const { return out; }

private:
    void PutChunk(Chunk bits, int n) {
        chunk |= bits >> used;
        const int total = used + n;
        if (total >= kBits) {
            Store(chunk);
            // The part that did not fit; a double shift stays defined at
            // used = 0.
            chunk = (bits << 1) << (kBits - 1 - used);
            used = total - kBits;
        } else {
            used = total;
        }
    }

    void Store(Chunk value) {
        if constexpr (kBits == 64) {
            *out++ = value;
        } else {
            // The first chunk of a word is its top half, written alone:
            // reading the word back would wait for the halves to be stored.
            std::memcpy(reinterpret_cast<unsigned char *>(out) + (half == kTopHalfLast ? 0 : 4), &value, 4);
            if (half)
                ++out;
            half = !half;
        }
    }

#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    static constexpr bool kTopHalfLast = false;
#else
    static constexpr bool kTopHalfLast = true;
#endif

    uint64_t *out;
    Chunk chunk = 0;
    int used = 0;
    bool half = false; // a two-chunk word's first half is stored
};

// The widest word the processor shifts in one register: 32 bits on 32-bit
// x86, whose 64-bit words take register pairs and stall where they are
// spilled.  What module bits are gathered and pixels widened in.
#if defined(__i386__) || defined(_M_IX86)
using RegisterWord = uint32_t;
#else
using RegisterWord = uint64_t;
#endif

using BitAppender = BasicBitAppender<RegisterWord>;
