#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "LayoutFit.h"
#include "ParamRecord.h"
#include "Raster.h"
#include "SchemeRecords.h"

class PluginEncoder;

// pdf417-encode --fit: the layouts the plug-in makes of a message in a field
// of the form, judged on a printer (lib/grading's RankLayouts).  Each is
// asked for with the general scheme's records, as a host asks: the field's
// width and height as given, a module width of a whole number of printer
// dots, a row height of 3, 4 or 5 module widths, and a level of 0 to 8.  A
// setting the plug-in refuses is no layout; settings that draw the same
// image are one.

// What a host sends beside the field, kept in every layout's records.
struct FitRequest {
    double width = 0, height = 0; // inches
    double resolution = 0;        // the printer's dots per inch
    std::optional<int32_t> xShave, yShave;
    bool readerInit = false;
};

struct FitSetting {
    int moduleDots = 0;
    int rowDots = 0; // as sent; the plug-in draws rows at least this high, and as high as the field lets them be
    int level = 0;
};

struct FitCandidate {
    FitSetting setting;
    // The records that draw the image: the row height as drawn, when that
    // draws the very same image.
    std::vector<ParamRecord> records;
    Raster image;
};

struct FitSearch {
    std::vector<FitCandidate> candidates;
    grading::FitRanking ranking; // of the candidates
    int tried = 0, refused = 0, sameImage = 0;
    // Why the field holds no layout, with the smallest field that does; set
    // when no candidate is ranked.
    std::string noLayout;
};

// The general scheme's records for one setting in the field.
std::vector<ParamRecord> FitRecords(const FitRequest &request, const FitSetting &setting);

// Encodes every setting, ranks what the plug-in made on the printer and,
// where nothing is ranked, finds out why.
FitSearch SearchLayouts(const PluginEncoder &encoder, const std::string &message, const FitRequest &request,
                        const grading::FitPrinter &printer, const grading::FitWork &work = {});
