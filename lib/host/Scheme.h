#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "ParamRecord.h"

// The three naming schemes the plug-in understands, and what it reads in
// each: the tool's one table of them, from which it builds the records it
// sends and explains the statuses it gets back.
enum class Scheme { Paper, General, Codewords };

const char *SchemeName(Scheme scheme);
std::optional<Scheme> SchemeFromName(const std::string &name);

enum class Setting { Resolution, Level, ImageWidth, ImageHeight, ModuleWidth, RowHeight, XShave, YShave, ReaderInit };

// One setting the plug-in reads, in the order in which it reads them.
struct SchemeParam {
    Setting setting;
    const char *name;
    int32_t tag;
    bool required;
    const char *role; // in the user's words
};

// A record whose presence selects a scheme; bytes, when set, is the value it
// must have.
struct SchemeSelector {
    const char *name;
    int32_t tag;
    const char *bytes;
};

struct SchemeTable {
    std::vector<SchemeSelector> selectors; // sent first
    std::vector<SchemeParam> params;
};

const SchemeTable &TableOf(Scheme scheme);

// Read by name in every scheme; any other type counts as absent.
const std::vector<SchemeParam> &ParamsReadByName();

// The scheme these records select: the first whose selectors are all present.
Scheme SchemeOf(const std::vector<ParamRecord> &records);

// The record of this setting under the scheme, when it is sent with the type
// the scheme reads.
const ParamRecord *SettingRecord(const std::vector<ParamRecord> &records, Scheme scheme, Setting setting);

// The plug-in's pixel rule: inches x resolution + 0.5, truncated; none when
// that is beyond a 32-bit pixel count.  Two separate roundings (no fused
// multiply-add), to give the very same pixels.
std::optional<int32_t> ToPixels(double inches, double resolution);
