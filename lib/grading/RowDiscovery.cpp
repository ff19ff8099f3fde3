/*
 * Works out a symbol's shape and which row each scan line crosses, then where each row lies.
 * DiscoverRows reads lines down the frame and lets their row indicators vote on rows, level and
 * columns; FindRows runs it with global edges and, if that fails or misses rows, again with local
 * ones. ExtentOf then turns the labelled lines into one row's top and bottom.
 */
#include "RowDiscovery.h"

#include <algorithm>
#include <map>

namespace grading {

namespace {

// The map runs in ascending order and only a strictly higher count replaces the best, so a tie
// goes to the smallest value. An empty list gives -1.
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
    const double x = frame.module;
    // Rows are found from what the lines read: their grades are not needed.
    RowProfiles profiles(plain, frame, columns, edges, Analysis::Read);
    std::vector<int> facts[3];
    // The lines start a module above the frame and end about a module below it, so top and bottom
    // rows are still met when the frame is slightly off. Both edge modes step through the same v
    // values, which FindRows relies on when it pairs lines by index.
    for (double v = -x; v <= frame.height + x; v += 1.0) {
        const ProfileScan &scan = profiles.At(v, -1);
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
            // An indicator codeword is 30 * group + fact. Codeword 65 in cluster 1 gives group 2,
            // so row 3 * 2 + 1 = 7, and the remainder 5 is the fact that kFacts assigns to that
            // side.
            line.row = 3 * group + cluster;
            for (int side = 0; side < 2; ++side) {
                const CharacterScan &c = side == 0 ? left : right;
                if (c.codeword >= 0)
                    facts[kFacts[cluster][side]].push_back(c.codeword % 30);
            }
            for (int k = 1; k <= columns; ++k) {
                const CharacterScan &ch = scan.characters[k];
                // A character from another cluster belongs to a neighbouring row, so it counts as
                // unread here.
                line.data.push_back(ch.cluster == cluster ? ch.codeword : -1);
            }
        }
        // A line without a usable indicator is kept too, with row -1 and no data, so that the
        // indexes stay aligned with v.
        d.lines.push_back(line);
    }
    if (facts[0].empty() || facts[1].empty() || facts[2].empty()) {
        d.problem = "does not decode: the row indicators cannot be read";
        return d;
    }
    // With 4 voted for the first fact and 5 for the second, rows = 3 * 4 + 5 % 3 + 1 = 15 and
    // level = 5 / 3 = 1.
    const int levelRow = MostFrequent(facts[1]);
    d.rows = 3 * MostFrequent(facts[0]) + levelRow % 3 + 1;
    d.level = levelRow / 3;
    if (MostFrequent(facts[2]) + 1 != columns)
        d.problem = "does not decode: the row indicators disagree with the symbol's width";
    else if (d.rows < 3 || d.rows > 90 || d.level > 8)
        d.problem = "does not decode: the row indicators are not those of a PDF417 symbol";
    return d;
}

RowDiscovery FindRows(const ApertureSampler &plain, const SymbolFrame &frame, int columns, bool &localEdges) {
    localEdges = false;
    RowDiscovery discovery = DiscoverRows(plain, frame, columns, Edges::Global);
    if (!discovery.problem.empty()) {
        RowDiscovery local = DiscoverRows(plain, frame, columns, Edges::Local);
        if (local.problem.empty()) {
            localEdges = true;
            return local;
        }
        // When both attempts fail, the caller gets the global attempt's problem.
        return discovery;
    }
    const auto rowsSeen = [](const RowDiscovery &d) {
        std::vector<bool> seen(d.rows, false);
        for (const RowLine &l : d.lines)
            if (l.row >= 0 && l.row < d.rows)
                seen[l.row] = true;
        return std::count(seen.begin(), seen.end(), true);
    };
    if (rowsSeen(discovery) < discovery.rows) {
        RowDiscovery local = DiscoverRows(plain, frame, columns, Edges::Local);
        if (local.problem.empty() && local.lines.size() == discovery.lines.size()) {
            // When both passes agree on the shape, only lines the global pass could not place are
            // filled in; otherwise row numbers from the two are never mixed, and one whole result
            // is chosen.
            if (local.rows == discovery.rows && local.level == discovery.level) {
                for (size_t i = 0; i < local.lines.size(); ++i)
                    if (discovery.lines[i].row < 0)
                        discovery.lines[i] = local.lines[i];
            } else if (rowsSeen(local) > rowsSeen(discovery)) {
                discovery = std::move(local);
            }
            localEdges = true;
        }
    }
    return discovery;
}

RowExtent ExtentOf(const std::vector<RowLine> &lines, int r, double height) {
    RowExtent e;
    int bestCount = 0;
    for (size_t i = 0; i < lines.size();) {
        if (lines[i].row != r) {
            ++i;
            continue;
        }
        size_t j = i, last = i;
        int count = 0;
        // The run goes on through unread lines, but last and count move only on lines that read r,
        // so unread lines at the end do not extend the row.
        while (j < lines.size() && (lines[j].row == r || lines[j].row < 0)) {
            if (lines[j].row == r) {
                last = j;
                ++count;
            }
            ++j;
        }
        if (count > bestCount) {
            bestCount = count;
            e.top = lines[i].v - 0.5;
            e.bottom = lines[last].v + 0.5;
        }
        i = last + 1;
    }
    if (bestCount == 0)
        return RowExtent{};
    // A run wholly above the symbol turns out empty: if its last line is at -1, bottom is -0.5
    // while top is raised to 0.
    e.top = std::max(e.top, 0.0);
    e.bottom = std::min(e.bottom, height);
    return e;
}

} // namespace grading
