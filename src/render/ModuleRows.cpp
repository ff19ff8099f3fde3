/*
 * Sizes, copies and fills the packed row buffer; an X-sequence is read twice, first to measure it
 * and then to write its bits.
 */
#include "render/ModuleRows.h"

#include <algorithm>
#include <cstring>

ModuleRows::ModuleRows(size_t rows, size_t maxModules) : rows(rows), stride(maxModules / 64 + 2) { Allocate(); }

// Allocate points words at this object's own buffer; copying the pointer would alias the other's
// storage.
ModuleRows::ModuleRows(const ModuleRows &other) : rows(other.rows), stride(other.stride) {
    Allocate();
    std::copy(other.words, other.words + (stride + 1) * rows, words);
}

// Each row needs its stride plus one word for its length: 90 rows of stride 11 take 1080 words and
// stay local.
void ModuleRows::Allocate() {
    const size_t total = (stride + 1) * rows;
    if (total > kLocalWords) {
        heap.resize(total);
        words = heap.data();
    }
}

ModuleRows ModuleRows::FromXSequence(const std::string &xsequence) {
    // Lines and the longest line in modules first, so that one buffer holds
    // them all.
    size_t lines = 0;
    size_t longest = 0;
    size_t modules = 0;
    for (const char c : xsequence) {
        if (c == '\n') {
            ++lines;
            longest = std::max(longest, modules);
            modules = 0;
        } else {
            modules += static_cast<unsigned char>(c - '0') & 15u;
        }
    }
    // Counts a last line that lacks its newline: "31\n2" and "31\n2\n" both give two rows, the
    // longest 4 modules.
    if (modules > 0 || (!xsequence.empty() && xsequence.back() != '\n')) {
        ++lines;
        longest = std::max(longest, modules);
    }

    ModuleRows rows(lines, longest);
    size_t pos = 0;
    for (size_t y = 0; y < lines; ++y) {
        BitAppender bits(rows.Row(y));
        bool bar = true;
        ptrdiff_t length = 0;
        for (; pos < xsequence.size() && xsequence[pos] != '\n'; ++pos) {
            const int w = static_cast<unsigned char>(xsequence[pos] - '0') & 15u;
            bits.Run(bar, w);
            length += w;
            bar = !bar;
        }
        // Steps over the newline.
        ++pos;
        bits.Flush();
        rows.EndRow(y, bits.End(), length);
    }
    return rows;
}
