#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The three naming schemes the plug-in understands, and what it reads in each.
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

const std::vector<SchemeParam> &ParamsReadIn(Scheme scheme);

// Read by name in every scheme, as tag 7; any other type counts as absent.
const std::vector<SchemeParam> &ParamsReadByName();
