#include "PatternScan.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "SymbolCharacters.h"

namespace grading {

namespace {

// total is the sum of the N runs.
template <size_t N>
bool Matches(const int32_t *runs, int32_t total, const std::array<uint8_t, N> &pattern, double &module) {
    int modules = 0;
    for (const uint8_t w : pattern)
        modules += w;
    // Most places fail at the first width by far: told in whole numbers, with
    // room to spare for the rounding of the test below.
    const int64_t first = int64_t{runs[0] + runs[1]} * modules - int64_t{pattern[0] + pattern[1]} * total;
    if (10 * std::abs(first) > 7 * int64_t{total})
        return false;
    const double scale = static_cast<double>(modules) / total;
    // Edge-to-similar-edge widths: what spreading ink leaves as it was.
    for (size_t i = 0; i + 2 < N; ++i) {
        const double e = (runs[i] + runs[i + 1]) * scale;
        if (std::fabs(e - (pattern[i] + pattern[i + 1])) > 0.6)
            return false;
    }
    // The module from the first bar's leading edge to the last bar's, which
    // gain leaves alone.
    const size_t lastBar = N % 2 == 1 ? N - 1 : N - 2;
    int32_t span = 0;
    int spanModules = 0;
    for (size_t i = 0; i < lastBar; ++i) {
        span += runs[i];
        spanModules += pattern[i];
    }
    module = static_cast<double>(span) / spanModules;
    return total >= modules; // at least a pixel a module
}

// Where the bytes of a word differ from those of another: one bit set in
// each differing byte of two words of mask bytes (0 or 1), in memory order.
class Changes {
public:
    Changes(const uint8_t *a, const uint8_t *b) {
        uint64_t wa = 0, wb = 0;
        std::memcpy(&wa, a, 8);
        std::memcpy(&wb, b, 8);
        bits = wa ^ wb;
    }
    bool Any() const { return bits != 0; }
    // The byte of the next change, taken off.
    int Next() {
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
        const int at = __builtin_ctzll(bits) / 8;
        bits &= bits - 1;
#else
        int at = 0;
        while (((bits >> (56 - 8 * at)) & 0xff) == 0)
            ++at;
        bits &= ~(uint64_t{0xff} << (56 - 8 * at));
#endif
        return at;
    }

private:
    uint64_t bits = 0;
};

// The runs of equal bytes along a line.
void RunsOf(const uint8_t *line, int32_t count, std::vector<int32_t> &runs) {
    runs.clear();
    int32_t begin = 0, i = 1;
    // Eight bytes at a time against the eight before them, one back.
    for (; i + 8 <= count; i += 8)
        for (Changes c(line + i, line + i - 1); c.Any();) {
            const int32_t at = i + c.Next();
            runs.push_back(at - begin);
            begin = at;
        }
    for (; i < count; ++i)
        if (line[i] != line[i - 1]) {
            runs.push_back(i - begin);
            begin = i;
        }
    runs.push_back(count - begin);
}

// Columns are read a band at a time, their runs ended where a row differs
// from the row above, eight columns to a word; rows alike (most of a
// symbol's, whose rows are several pixels high) cost a compare.
constexpr int32_t kBand = 64;

class ColumnRuns {
public:
    // repeats, when not empty, says which rows repeat the one above: rows
    // that end no run.
    ColumnRuns(const DarkMask &mask, const std::vector<bool> &repeats) : mask(mask), repeats(repeats) {}

    // The runs of columns x0 to x0 + count - 1.
    void Band(int32_t x0, int32_t count) {
        for (int32_t k = 0; k < count; ++k) {
            runs[k].clear();
            last[k] = 0;
        }
        for (int32_t y = 1; y < mask.height; ++y) {
            if (!repeats.empty() && repeats[static_cast<size_t>(y)])
                continue;
            const uint8_t *row = mask.Row(y) + x0, *above = mask.Row(y - 1) + x0;
            int32_t k0 = 0;
            for (; k0 + 8 <= count; k0 += 8)
                for (Changes c(row + k0, above + k0); c.Any();)
                    End(k0 + c.Next(), y);
            for (; k0 < count; ++k0)
                if (row[k0] != above[k0])
                    End(k0, y);
        }
        for (int32_t k = 0; k < count; ++k)
            runs[k].push_back(mask.height - last[k]);
    }

    const std::vector<int32_t> &Of(int32_t k) const { return runs[k]; }

private:
    void End(int32_t k, int32_t y) {
        runs[k].push_back(y - last[k]);
        last[k] = y;
    }

    const DarkMask &mask;
    const std::vector<bool> &repeats;
    std::array<std::vector<int32_t>, kBand> runs;
    std::array<int32_t, kBand> last{};
};

// Finds the patterns of one line's runs at a time, with buffers kept
// between lines.
class LineScanner {
public:
    explicit LineScanner(HitTable &hits) : hits(hits) {}

    // Both scan directions and both polarities; hits go to the direction's
    // list, the first run dark or light as firstDark says.
    // place turns a position along the line (counted from its first pixel)
    // and a module into a hit.
    template <typename Place>
    void FindPatterns(const std::vector<int32_t> &runs, bool firstDark, int forward, int backward, const Place &place) {
        const size_t n = runs.size();
        if (n < 8)
            return;
        starts.assign(n + 1, 0);
        for (size_t i = 0; i < n; ++i)
            starts[i + 1] = starts[i] + runs[i];
        reversed.assign(runs.rbegin(), runs.rend());
        for (int pass = 0; pass < 2; ++pass) {
            const std::vector<int32_t> &r = pass == 0 ? runs : reversed;
            const int direction = pass == 0 ? forward : backward;
            // The width of count runs from run i of r.
            const auto width = [&](size_t i, size_t count) {
                return pass == 0 ? starts[i + count] - starts[i] : starts[n - i] - starts[n - i - count];
            };
            // Run i of the reversed list is run n-1-i.
            for (size_t i = 0; i + 8 <= n; ++i) {
                const size_t original = pass == 0 ? i : n - 1 - i;
                const bool dark = (original % 2 == 0) == firstDark;
                const int polarity = dark ? 0 : 1;
                double module = 0;
                const bool quietBefore = i == 0 || r[i - 1] >= 1.2 * (r[i] / 8.0);
                if (quietBefore && Matches(&r[i], width(i, 8), kStartWidths, module)) {
                    const int32_t along = pass == 0 ? starts[i] : starts[original + 1];
                    hits[direction][polarity].start.push_back(place(along, module));
                }
                if (i + 9 <= n && Matches(&r[i], width(i, 9), kStopWidths, module) &&
                    (i + 9 == n || r[i + 9] >= 1.2 * module)) {
                    const size_t lastOriginal = pass == 0 ? i + 8 : n - 1 - (i + 8);
                    const int32_t along = pass == 0 ? starts[i + 9] : starts[lastOriginal];
                    hits[direction][polarity].stop.push_back(place(along, module));
                }
            }
        }
    }

    HitTable &hits;
    std::vector<int32_t> reversed, starts;
};

} // namespace

namespace {

// The lists a line's scan adds to, both ways and both polarities, and how far
// each reached before and after the last line scanned: a line that repeats
// the one before has that line's hits, moved to it.
class LineRepeats {
public:
    LineRepeats(HitTable &hits, int forward, int backward) {
        size_t i = 0;
        for (const int d : {forward, backward})
            for (PatternHits &p : hits[d])
                for (std::vector<PatternHit> *list : {&p.start, &p.stop})
                    lists[i++] = list;
    }

    void Begin() {
        for (size_t i = 0; i < lists.size(); ++i)
            from[i] = lists[i]->size();
    }
    void End() {
        for (size_t i = 0; i < lists.size(); ++i)
            to[i] = lists[i]->size();
    }

    // The last line's hits again, each placed as place says.
    template <typename Place> void Repeat(const Place &place) {
        for (size_t i = 0; i < lists.size(); ++i) {
            const size_t first = from[i], last = to[i];
            from[i] = lists[i]->size();
            for (size_t k = first; k < last; ++k)
                lists[i]->push_back(place((*lists[i])[k]));
            to[i] = lists[i]->size();
        }
    }

private:
    std::array<std::vector<PatternHit> *, 8> lists{};
    std::array<size_t, 8> from{}, to{};
};

HitTable Scan(const DarkMask &mask, bool takeRepeats) {
    HitTable hits;
    LineScanner scanner(hits);
    const int32_t w = mask.width, h = mask.height;
    if (w < 1 || h < 1)
        return hits;
    std::vector<int32_t> runs;
    LineRepeats rows(hits, 0, 2);
    std::vector<bool> repeats(takeRepeats ? static_cast<size_t>(h) : 0, false);
    for (int32_t y = 0; y < h; ++y) {
        const double middle = y + 0.5;
        if (takeRepeats && y > 0 && std::memcmp(mask.Row(y), mask.Row(y - 1), static_cast<size_t>(w)) == 0) {
            repeats[static_cast<size_t>(y)] = true;
            rows.Repeat([middle](PatternHit hit) {
                hit.y = middle;
                return hit;
            });
            continue;
        }
        rows.Begin();
        RunsOf(mask.Row(y), w, runs);
        scanner.FindPatterns(runs, mask.Row(y)[0] != 0, 0, 2, [middle](int32_t along, double module) {
            return PatternHit{static_cast<double>(along), middle, module};
        });
        rows.End();
    }
    ColumnRuns columns(mask, repeats);
    LineRepeats across(hits, 1, 3);
    for (int32_t x0 = 0; x0 < w; x0 += kBand) {
        const int32_t n = std::min(kBand, w - x0);
        columns.Band(x0, n);
        for (int32_t k = 0; k < n; ++k) {
            const int32_t x = x0 + k;
            const double middle = x + 0.5;
            const bool firstDark = mask.Row(0)[x] != 0;
            if (takeRepeats && k > 0 && firstDark == (mask.Row(0)[x - 1] != 0) && columns.Of(k) == columns.Of(k - 1)) {
                across.Repeat([middle](PatternHit hit) {
                    hit.x = middle;
                    return hit;
                });
                continue;
            }
            across.Begin();
            scanner.FindPatterns(columns.Of(k), firstDark, 1, 3, [middle](int32_t along, double module) {
                return PatternHit{middle, static_cast<double>(along), module};
            });
            across.End();
        }
    }
    return hits;
}

} // namespace

HitTable ScanForPatterns(const DarkMask &mask) { return Scan(mask, true); }

HitTable ScanForPatternsLineByLine(const DarkMask &mask) { return Scan(mask, false); }

} // namespace grading
