/*
 * Turns a text of digit lines into a Symbol of row indicators and data codewords. ReadXSequence
 * cuts the text at its line feeds, checks length and frame of each line, and looks up every
 * eight-digit group in the PatternIndex table that belongs to the row. The first line that breaks
 * a rule ends the read with a ReadError carrying its row number, so a returned Symbol has equally
 * long rows throughout. Empty text gives zero columns and no rows.
 */
#pragma once

// Reads an X-sequence back into codewords, as a scanner does: every line must
// be start, indicators, data and stop, and every symbol character must be a
// pattern of the row's cluster.

#include <cstdint>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "render/ClusterPatterns.h"

namespace testxseq {

struct Row {
    int32_t left;
    std::vector<int32_t> data;
    int32_t right;
};

struct Symbol {
    int32_t columns = 0;
    std::vector<Row> rows;

    std::vector<int32_t> Matrix() const {
        std::vector<int32_t> m;
        for (const Row &r : rows)
            m.insert(m.end(), r.data.begin(), r.data.end());
        return m;
    }
};

class ReadError : public std::runtime_error {
public:
    ReadError(const std::string &what, size_t row) : std::runtime_error(what + " in row " + std::to_string(row)) {}
};

// Inverts kClusterPatterns once, on the first call, and hands out references into that static
// table. The cluster must lie in 0 to kClusterCount - 1, as the index is not checked.
inline const std::map<std::string, int32_t> &PatternIndex(int cluster) {
    static const std::vector<std::map<std::string, int32_t>> index = [] {
        std::vector<std::map<std::string, int32_t>> out(kClusterCount);
        for (int c = 0; c < kClusterCount; ++c)
            for (int32_t v = 0; v < kPatternCount; ++v)
                out[c].emplace(std::string(kClusterPatterns[c][v]), v);
        return out;
    }();
    return index[cluster];
}

inline Symbol ReadXSequence(const std::string &xs) {
    static const std::string start = "81111113", stop = "711311121";
    Symbol symbol;
    size_t pos = 0;
    for (size_t y = 0; pos < xs.size(); ++y) {
        const size_t eol = xs.find('\n', pos);
        if (eol == std::string::npos)
            throw ReadError("line without a line feed", y);
        const std::string line = xs.substr(pos, eol - pos);
        pos = eol + 1;
        // The fixed 33 digits are start 8, two indicators of 8 and stop 9; each data column adds
        // 8. A line of 49 digits thus has (49 - 33) / 8 = 2 columns.
        if (line.size() < 33 || (line.size() - 33) % 8 != 0)
            throw ReadError("line of " + std::to_string(line.size()) + " digits", y);
        const auto columns = static_cast<int32_t>((line.size() - 33) / 8);
        if (y == 0)
            symbol.columns = columns;
        else if (columns != symbol.columns)
            throw ReadError("column count changes", y);
        if (line.compare(0, 8, start) != 0 || line.compare(line.size() - 9, 9, stop) != 0)
            throw ReadError("no start or stop pattern", y);
        const auto &index = PatternIndex(static_cast<int>(y % 3));
        // Character 0 is the left indicator, 1 to columns are data, and columns + 1 is the right
        // indicator. With 2 columns the right one is character 3, at digits 32 to 39, just before
        // the stop.
        auto character = [&](size_t i) {
            const auto found = index.find(line.substr(8 + 8 * i, 8));
            if (found == index.end())
                throw ReadError("character " + std::to_string(i) + " not in the row's cluster", y);
            return found->second;
        };
        Row row;
        row.left = character(0);
        for (int32_t c = 0; c < columns; ++c)
            row.data.push_back(character(1 + static_cast<size_t>(c)));
        row.right = character(1 + static_cast<size_t>(columns));
        symbol.rows.push_back(row);
    }
    return symbol;
}

} // namespace testxseq
