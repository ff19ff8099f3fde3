#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "ParamRecord.h"
#include "Scheme.h"

// The settings of the friendly flags, in inches and pixels per inch.
struct SymbolSettings {
    double resolution = 300.0;
    double moduleWidth = 0.01333333; // the general scheme's own defaults
    double rowHeight = 0.02666667;
    int32_t ecc = 2;
    std::optional<double> width; // absent: the plug-in chooses
    std::optional<double> height;
    std::optional<int32_t> xShave;
    std::optional<int32_t> yShave;
    bool readerInit = false;
};

// The records that carry these settings under the scheme's names and types.
// Physical sizes become pixels by the plug-in's own rounding where the scheme
// wants pixels, so that all three schemes draw the same image.  Throws
// UsageError for a value the scheme's types cannot carry.
std::vector<ParamRecord> SchemeRecords(Scheme scheme, const SymbolSettings &settings);

// A raw record takes the place of the built record with its name; the other
// raw records follow in the order given.
std::vector<ParamRecord> MergeRawRecords(std::vector<ParamRecord> built, const std::vector<ParamRecord> &raw);
