/*
 * Turns a codeword into its bar and space widths through a pattern table, and six measured edge
 * widths back into a codeword through hash tables. The tables are filled from the same patterns on
 * the first lookup, so both directions agree.
 */
#include "SymbolCharacters.h"

#include <array>

namespace grading {

namespace {

// {cluster 0, cluster 3, cluster 6} widths as 8 decimal digits, by codeword.
constexpr uint32_t kPatterns[kCodewordCount][3] = {
#include "SymbolPatternTable.inc"
};

// Four bits per width, so widths above 15 would run into their neighbours; CodewordOf turns those
// away first.
uint32_t Key(const EdgeWidths &e) {
    uint32_t key = 0;
    for (const uint8_t v : e)
        key = key << 4 | v;
    return key;
}

// Each cluster's codewords by their edge widths' key, in an open-addressed
// table of kSlots: a key's slot from its hash, the next ones where taken.
constexpr size_t kSlots = 2048;
constexpr uint16_t kEmpty = 0xFFFF;

struct Slot {
    uint32_t key = 0;
    uint16_t codeword = kEmpty;
};

// The product wraps at 32 bits and its top 11 bits remain, 0 to 2047, which ties the shift to
// kSlots.
size_t SlotOf(uint32_t key) { return (key * 2654435761u) >> 21; }

// Made once.
const std::array<Slot, kSlots> &Lookup(int cluster) {
    static const std::array<std::array<Slot, kSlots>, 3> tables = [] {
        std::array<std::array<Slot, kSlots>, 3> t{};
        for (int c = 0; c < 3; ++c)
            for (int cw = 0; cw < kCodewordCount; ++cw) {
                const uint32_t key = Key(EdgeWidthsOf(CharacterWidths(c, cw)));
                size_t at = SlotOf(key);
                while (t[c][at].codeword != kEmpty)
                    at = (at + 1) % kSlots;
                t[c][at] = {key, static_cast<uint16_t>(cw)};
            }
        return t;
    }();
    return tables[cluster];
}

} // namespace

Widths CharacterWidths(int cluster, int codeword) {
    uint32_t digits = kPatterns[codeword][cluster];
    Widths w{};
    // The last digit is the last width, so 81111113 gives 8, 1, 1, 1, 1, 1, 1, 3.
    for (int i = 7; i >= 0; --i) {
        w[i] = static_cast<uint8_t>(digits % 10);
        digits /= 10;
    }
    return w;
}

EdgeWidths EdgeWidthsOf(const Widths &w) {
    EdgeWidths e{};
    for (int i = 0; i < 6; ++i)
        e[i] = static_cast<uint8_t>(w[i] + w[i + 1]);
    return e;
}

std::optional<int> CodewordOf(int cluster, const EdgeWidths &e) {
    for (const uint8_t v : e)
        if (v < 2 || v > 15)
            return std::nullopt;
    const std::array<Slot, kSlots> &table = Lookup(cluster);
    const uint32_t key = Key(e);
    // Ends at an empty slot, which exists because 929 codewords cannot fill 2048 slots.
    for (size_t at = SlotOf(key); table[at].codeword != kEmpty; at = (at + 1) % kSlots)
        if (table[at].key == key)
            return table[at].codeword;
    return std::nullopt;
}

} // namespace grading
