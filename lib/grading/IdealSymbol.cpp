/*
 * Rebuilds the bars of each row from a decoded report. IdealRows walks a row from start to stop
 * pattern, RowIndicators works out the two codewords the report does not list, and AddElements
 * turns widths into bars while moving a position that all calls for the row share.
 */
#include "IdealSymbol.h"

#include "SymbolCharacters.h"

namespace grading {

namespace {

// Row r's left and right indicator codewords: each cluster carries two of
// (rows - 1) div 3, 3 level + (rows - 1) mod 3 and columns - 1.
std::pair<int, int> RowIndicators(int r, int rows, int columns, int level) {
    // With 10 rows, 3 columns and level 2, row 4 has group 30 and facts 3, 6 and 2; 4 % 3 is 1, so
    // it gets 36 on the left and 33 on the right.
    const int group = 30 * (r / 3);
    const int rowsFact = (rows - 1) / 3, levelFact = 3 * level + (rows - 1) % 3, columnsFact = columns - 1;
    switch (r % 3) {
    case 0:
        return {group + rowsFact, group + columnsFact};
    case 1:
        return {group + levelFact, group + rowsFact};
    default:
        return {group + columnsFact, group + levelFact};
    }
}

// Widths alternate bar, space, bar ... from position on.
template <typename Widths> void AddElements(const Widths &widths, int &position, std::vector<IdealBar> &bars) {
    // Each call starts on a bar, so widths must begin with one. Spaces only move the position.
    bool bar = true;
    for (const int w : widths) {
        if (bar)
            bars.push_back({position, position + w});
        position += w;
        bar = !bar;
    }
}

} // namespace

std::vector<std::vector<IdealBar>> IdealRows(const GradeReport &report) {
    std::vector<std::vector<IdealBar>> rows;
    // The count is checked first because the loop below indexes codewords by row and column.
    if (!report.decoded || report.codewords.size() != static_cast<size_t>(report.rows) * report.columns)
        return rows;
    for (int r = 0; r < report.rows; ++r) {
        std::vector<IdealBar> bars;
        int position = 0;
        const int cluster = r % 3;
        const auto [left, right] = RowIndicators(r, report.rows, report.columns, report.level);
        AddElements(kStartWidths, position, bars);
        AddElements(CharacterWidths(cluster, left), position, bars);
        for (int c = 0; c < report.columns; ++c)
            AddElements(CharacterWidths(cluster, report.codewords[static_cast<size_t>(r) * report.columns + c].value),
                        position, bars);
        AddElements(CharacterWidths(cluster, right), position, bars);
        AddElements(kStopWidths, position, bars);
        rows.push_back(std::move(bars));
    }
    return rows;
}

} // namespace grading
