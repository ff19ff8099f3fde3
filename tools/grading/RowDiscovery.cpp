/*
 * Finds a symbol's row count and error correction level, and which row each pixel line crosses,
 * before any grading is done. Each line is scanned on its own; its two row indicators give its row
 * and one or two facts about the symbol, which are pooled over all lines and settled by vote.
 * Lines keep their row and data codewords so that the caller can place the rows and vote again on
 * single codewords.
 */
#include "RowDiscovery.h"

#include <map>

namespace grading {

namespace {

// Ties go to the smallest value, as the map is walked in rising order; an empty list gives -1.
int MostFrequent(const std::vector<int> &values) {
    std::map<int, size_t> tally;
    for (const int v : values)
        ++tally[v];
    int best = -1;
    size_t bestCount = 0;
    for (const auto &[value, n] : tally)
        if (n > bestCount) {
            best = value;
            bestCount = n;
        }
    return best;
}

// What each cluster's indicators carry, [cluster][left, right]: 0 is
// (rows - 1) div 3, 1 is 3 level + (rows - 1) mod 3, 2 is columns - 1.
constexpr int kFacts[3][2] = {{0, 2}, {1, 0}, {2, 1}};

} // namespace

RowDiscovery DiscoverRows(const ApertureSampler &plain, const SymbolFrame &frame, int columns, Edges edges) {
    RowDiscovery d;
    const double x = frame.module, step = x / 4, u0 = -2 * x;
    const int count = static_cast<int>((frame.width + 4 * x) / step) + 1;
    std::vector<int> facts[3];
    for (double v = -x; v <= frame.height + x; v += 1.0) {
        const ProfileScan scan = AnalyseProfile(plain.Line(u0, step, count, v), u0, step, columns, -1, edges);
        const CharacterScan &left = scan.characters.front(), &right = scan.characters.back();
        RowLine line;
        line.v = v;
        // Both indicators, where read, must agree on the cluster and the row group.
        int cluster = -1, group = -1;
        bool agree = true;
        for (const CharacterScan *c : {&left, &right}) {
            if (c->codeword < 0)
                continue;
            if (cluster >= 0 && (c->cluster != cluster || c->codeword / 30 != group))
                agree = false;
            cluster = c->cluster;
            group = c->codeword / 30;
        }
        if (cluster >= 0 && agree) {
            // Codeword 65 in cluster 2 is group 65 / 30 = 2, so row 3 * 2 + 2 = 8.
            line.row = 3 * group + cluster;
            for (int side = 0; side < 2; ++side) {
                const CharacterScan &c = side == 0 ? left : right;
                if (c.codeword >= 0)
                    facts[kFacts[cluster][side]].push_back(c.codeword % 30);
            }
            for (int k = 1; k <= columns; ++k) {
                const CharacterScan &ch = scan.characters[k];
                // A codeword of another cluster belongs to a neighbouring row and counts as
                // unread.
                line.data.push_back(ch.cluster == cluster ? ch.codeword : -1);
            }
        }
        d.lines.push_back(line);
    }
    if (facts[0].empty() || facts[1].empty() || facts[2].empty()) {
        d.problem = "does not decode: the row indicators cannot be read";
        return d;
    }
    const int levelRow = MostFrequent(facts[1]);
    // With 9 and 14 as the winning facts, rows = 27 + 14 % 3 + 1 = 30 and level = 14 / 3 = 4.
    d.rows = 3 * MostFrequent(facts[0]) + levelRow % 3 + 1;
    d.level = levelRow / 3;
    if (MostFrequent(facts[2]) + 1 != columns)
        d.problem = "does not decode: the row indicators disagree with the symbol's width";
    else if (d.rows < 3 || d.rows > 90 || d.level > 8)
        d.problem = "does not decode: the row indicators are not those of a PDF417 symbol";
    return d;
}

} // namespace grading
