#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "ParamRecord.h"
#include "Scheme.h"

// What the plug-in accepts of these settings in any scheme.
constexpr double kMinResolution = 1;
constexpr double kMaxResolution = 100000;
constexpr int32_t kMinLevel = 0;
constexpr int32_t kMaxLevel = 8;

// The settings of the friendly flags, in inches and pixels per inch.
struct SymbolSettings {
    double resolution = 300.0;
    double moduleWidth = 0.01333333; // the general scheme's own default
    std::optional<double> rowHeight; // absent: RowHeightOf's three module widths
    int32_t ecc = 2;
    std::optional<double> width; // absent: the plug-in chooses
    std::optional<double> height;
    std::optional<int32_t> xShave;
    std::optional<int32_t> yShave;
    bool readerInit = false;
};

// The row height sent: the one given, else three module widths in the
// module's own pixels, the least row height that verifiers accept (the
// plug-in's own default is two).
double RowHeightOf(const SymbolSettings &settings);

// The records that carry these settings under the scheme's names and types.
// Physical sizes become pixels by the plug-in's own rounding where the scheme
// wants pixels, so that all three schemes draw the same image.  Throws
// UsageError for a value the scheme's types cannot carry.
std::vector<ParamRecord> SchemeRecords(Scheme scheme, const SymbolSettings &settings);

// A raw record takes the place of the built record with its name; the other
// raw records follow in the order given.
std::vector<ParamRecord> MergeRawRecords(std::vector<ParamRecord> built, const std::vector<ParamRecord> &raw);
