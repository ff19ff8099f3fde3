#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "Options.h"
#include "ParamRecord.h"
#include "RecordCheck.h"

// The records that a run sends, and what the tool can say about them without
// the plug-in.
class RecordPlan {
public:
    // Throws UsageError for settings the chosen scheme cannot carry.
    explicit RecordPlan(const Options &options);
    RecordPlan(const RecordPlan &) = delete;
    RecordPlan &operator=(const RecordPlan &) = delete;

    const std::vector<PMPGenParam> &Records() const { return records; }
    const RecordReport &Report() const { return report; }
    bool ReaderInit() const { return readerInit; }

    // The status, its meaning, and what in the records explains it.
    std::string ExplainFailure(int32_t status, bool withDetails = true) const;

    // The records as --param values, behind a line naming the scheme.
    void PrintParams(std::FILE *out) const;

    // Notes about records that the plug-in will pass over.
    void PrintNotes(std::FILE *out) const;

private:
    std::vector<ParamRecord> params;
    RecordReport report;
    std::vector<PMPGenParam> records; // point into params
    bool readerInit;
};
