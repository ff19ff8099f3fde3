#include "SymbolCharacters.h"

#include <algorithm>
#include <vector>

namespace grading {

namespace {

// {cluster 0, cluster 3, cluster 6} widths as 8 decimal digits, by codeword.
constexpr uint32_t kPatterns[kCodewordCount][3] = {
#include "SymbolPatternTable.inc"
};

uint32_t Key(const EdgeWidths &e) {
    uint32_t key = 0;
    for (const uint8_t v : e)
        key = key << 4 | v;
    return key;
}

struct Entry {
    uint32_t key;
    uint16_t codeword;
    bool operator<(const Entry &o) const { return key < o.key; }
};

// Sorted by key, one table per cluster, made once.
const std::vector<Entry> &Lookup(int cluster) {
    static const std::array<std::vector<Entry>, 3> tables = [] {
        std::array<std::vector<Entry>, 3> t;
        for (int c = 0; c < 3; ++c) {
            t[c].reserve(kCodewordCount);
            for (int cw = 0; cw < kCodewordCount; ++cw)
                t[c].push_back(Entry{Key(EdgeWidthsOf(CharacterWidths(c, cw))), static_cast<uint16_t>(cw)});
            std::sort(t[c].begin(), t[c].end());
        }
        return t;
    }();
    return tables[cluster];
}

} // namespace

Widths CharacterWidths(int cluster, int codeword) {
    uint32_t digits = kPatterns[codeword][cluster];
    Widths w{};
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

std::optional<int> ClusterOf(const EdgeWidths &e) {
    const int k = ((e[0] - e[1] + e[4] - e[5]) % 9 + 9) % 9;
    if (k % 3 != 0)
        return std::nullopt;
    return k / 3;
}

std::optional<int> CodewordOf(int cluster, const EdgeWidths &e) {
    for (const uint8_t v : e)
        if (v < 2 || v > 15)
            return std::nullopt;
    const std::vector<Entry> &table = Lookup(cluster);
    const Entry probe{Key(e), 0};
    const auto it = std::lower_bound(table.begin(), table.end(), probe);
    if (it == table.end() || it->key != probe.key)
        return std::nullopt;
    return it->codeword;
}

} // namespace grading
