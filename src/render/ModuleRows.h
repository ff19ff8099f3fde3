#pragma once

#include <cstddef>
#include <cstdint>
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

// Appends bit fields to a run of words, most significant bit first; the words
// it passes over must start at zero.
class BitAppender {
public:
    explicit BitAppender(uint64_t *out) : out(out) {}
    // The first word starts with offset (0 to 63) zero bits.
    BitAppender(uint64_t *out, int offset) : out(out), used(offset) {}

    // The top n (0 to 64) bits of bits; the rest of bits must be zero.
    void Put(uint64_t bits, int n) {
        word |= bits >> used;
        const int total = used + n;
        if (total >= 64) {
            *out++ = word;
            // The part that did not fit; a double shift stays defined at
            // used = 0.
            word = (bits << 1) << (63 - used);
            used = total - 64;
        } else {
            used = total;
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
            *out++ = word;
        word = 0;
        used = 0;
    }

    // One past the last word written.
    const uint64_t *End() const { return out; }

private:
    uint64_t *out;
    uint64_t word = 0;
    int used = 0;
};
