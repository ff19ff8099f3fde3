#pragma once

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "Options.h"
#include "ParamRecord.h"
#include "Scheme.h"
#include "Shave.h"

// The records that a run sends, and what the tool can say about them, by its
// one table of the schemes: what a status the plug-in returned means for
// these records.
class RecordPlan {
public:
    // Throws UsageError for settings the chosen scheme cannot carry.
    explicit RecordPlan(const Options &options);
    RecordPlan(const RecordPlan &) = delete;
    RecordPlan &operator=(const RecordPlan &) = delete;

    const std::vector<PMPGenParam> &Records() const { return records; }
    Scheme SelectedScheme() const { return scheme; }
    bool ReaderInit() const;
    // Pixels per inch, when the records fix it.
    std::optional<double> Resolution() const;
    // The bar shave the records ask for.
    Shave BarShave() const;
    // A length setting in pixels, when the records fix it.
    std::optional<int32_t> Pixels(Setting setting) const;

    // The error-correction level the records ask for, when they fix it.
    std::optional<int32_t> Level() const;

    // Why the shave would erase the symbol at the requested sizes: the
    // narrowest bars or spaces (x), or whole rows (y, known only where the
    // plug-in keeps the requested row height); none when it would not.
    std::optional<std::string> ShaveRefusal() const;

    // Why an image the plug-in drew blank is refused: a y-shave that took
    // all of the row height the plug-in chose; none for any other image.
    std::optional<std::string> BlankImageRefusal(bool allBackground) const;

    // What the tool knows beyond the records when a message fails.
    struct FailureContext {
        std::optional<size_t> messageBytes;
        std::optional<size_t> fittingPrefix; // how many of its first bytes these records encode
        std::string capacity;                // CapacityText at the records' level, or empty
    };

    // The status, its meaning, and what in the records explains it.
    std::string ExplainFailure(int32_t status, bool withDetails = true, const FailureContext &context = {}) const;

    // The records as --param values, behind a line naming the scheme.
    void PrintParams(std::FILE *out) const;

    // Notes about records that the plug-in passes over without a word, and
    // about a shave that leaves the drawn image unreadable on screen.
    void PrintNotes(std::FILE *out) const;

private:
    std::string ExplainInvalidArgument() const;
    std::string ExplainSize(int32_t status, const FailureContext &context) const;
    std::string ExplainModuleSize(int32_t status) const;

    std::vector<ParamRecord> params;
    Scheme scheme;
    std::vector<PMPGenParam> records; // point into params
};
