#pragma once

#include <optional>
#include <string>
#include <vector>

#include "ParamRecord.h"
#include "Scheme.h"

// What the plug-in will make of a run of records, worked out on the host side
// by the plug-in's published rules: which scheme they select, which records
// would make it answer 7, which it would silently replace by its defaults.
struct RecordReport {
    Scheme scheme = Scheme::General;
    std::vector<std::string> problems; // each one ends the encode with status 7
    std::vector<std::string> ignored;  // of another type than read: the default or 0 applies
    std::optional<double> resolution;  // pixels per inch, when the records fix it
};

RecordReport CheckRecords(const std::vector<ParamRecord> &records);
