#include "FitLayouts.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <string_view>

#include "Plugin.h"
#include "Scheme.h"
#include "StatusText.h"
#include "render/SymbolGeometry.h"

namespace {

constexpr int kFirstRowModules = 3, kLastRowModules = 5;

// Encoded through the plug-in as a host does; none where it refuses.
std::optional<Raster> Draw(const PluginEncoder &encoder, const std::vector<ParamRecord> &records,
                           const std::string &message, int32_t &status) {
    try {
        const EncodedImage image = encoder.Encode(ToRecords(records), message);
        const PMPImageBuffer &b = image.Buffer();
        Raster r;
        r.width = b.width;
        r.height = b.height;
        r.bits.assign(b.data, b.data + r.View().RowBytes() * static_cast<size_t>(b.height));
        return r;
    } catch (const EncodeFailure &e) {
        status = e.Status();
        return std::nullopt;
    }
}

bool SameImage(const Raster &a, const Raster &b) {
    return a.width == b.width && a.height == b.height && a.bits == b.bits;
}

// The modules that leave room for one column and three rows of the least
// height in the field, by the symbol's own geometry.
int WidestModule(int32_t widthDots, int32_t heightDots) {
    int m = 0;
    while (SymbolWidth(kMinColumns, m + 1) <= widthDots &&
           SymbolHeight(kMinRows, m + 1, int64_t{kFirstRowModules} * (m + 1)) <= heightDots)
        ++m;
    return m;
}

// The distinct images of every setting, in the order tried.
void DrawEverySetting(const PluginEncoder &encoder, const std::string &message, const FitRequest &request,
                      FitSearch &search) {
    const int32_t w = ToPixels(request.width, request.resolution).value_or(0);
    const int32_t h = ToPixels(request.height, request.resolution).value_or(0);
    std::multimap<size_t, size_t> byHash;
    for (int m = 1; m <= WidestModule(w, h); ++m)
        for (int rows = kFirstRowModules; rows <= kLastRowModules; ++rows)
            for (int level = kMinLevel; level <= kMaxLevel; ++level) {
                FitCandidate c;
                c.setting = {m, rows * m, level};
                c.records = FitRecords(request, c.setting);
                ++search.tried;
                int32_t status = 0;
                std::optional<Raster> image = Draw(encoder, c.records, message, status);
                if (!image) {
                    ++search.refused;
                    continue;
                }
                const size_t hash = std::hash<std::string_view>{}(
                    std::string_view(reinterpret_cast<const char *>(image->bits.data()), image->bits.size()));
                const auto [first, last] = byHash.equal_range(hash);
                if (std::any_of(first, last,
                                [&](const auto &e) { return SameImage(search.candidates[e.second].image, *image); })) {
                    ++search.sameImage;
                    continue;
                }
                byHash.emplace(hash, search.candidates.size());
                c.image = std::move(*image);
                search.candidates.push_back(std::move(c));
            }
}

// Each candidate's records with its rows as drawn, where they draw it too.
void RecordRowsAsDrawn(const PluginEncoder &encoder, const std::string &message, const FitRequest &request,
                       FitSearch &search) {
    for (size_t i = 0; i < search.candidates.size(); ++i) {
        FitCandidate &c = search.candidates[i];
        const grading::LayoutScore &s = search.ranking.scores[i];
        if (s.rowDots <= 0 || s.rowDots == c.setting.rowDots)
            continue;
        FitSetting drawn = c.setting;
        drawn.rowDots = s.rowDots;
        std::vector<ParamRecord> records = FitRecords(request, drawn);
        int32_t status = 0;
        const std::optional<Raster> image = Draw(encoder, records, message, status);
        if (image && SameImage(*image, c.image)) {
            c.setting = drawn;
            c.records = std::move(records);
        }
    }
}

std::string Inches(int32_t dots, double resolution) {
    char b[64];
    std::snprintf(b, sizeof b, "%.3g in (%d dots)", dots / resolution, dots);
    return b;
}

// The image of 1-dot modules and 3-dot rows in a field of these dots (0:
// the plug-in's own size) at the lowest level the practice check takes for
// it; none where there is no such level.
std::optional<Raster> SmallestDrawn(const PluginEncoder &encoder, const std::string &message, const FitRequest &request,
                                    int32_t w, int32_t h) {
    FitRequest r = request;
    r.width = w / request.resolution;
    r.height = h / request.resolution;
    grading::GradeOptions options;
    options.ppi = request.resolution;
    for (int level = kMinLevel; level <= kMaxLevel; ++level) {
        int32_t status = 0;
        std::optional<Raster> image = Draw(encoder, FitRecords(r, {1, kFirstRowModules, level}), message, status);
        if (image &&
            grading::DrawnLayout({image->View(), 1, &message}, options).fate == grading::LayoutScore::Fate::Eligible)
            return image;
    }
    return std::nullopt;
}

// The least width above the given one that holds a layout at this height:
// the plug-in puts as many columns in a field as fit, so only the widths at
// which one more column fits need be tried.
std::optional<int32_t> LeastWidth(const std::function<bool(int32_t)> &holds, int32_t given) {
    for (int32_t c = kMinColumns; c <= kMaxColumns; ++c) {
        const auto w = static_cast<int32_t>(SymbolWidth(c, 1));
        if (w > given && holds(w))
            return w;
    }
    return std::nullopt;
}

// The least height above the given one that holds a layout at this width.
// The heights that do are a run (too low, the rows do not fit; too high,
// the plug-in fills the field with more rows than a symbol has): the first
// found in coarse steps, then the run's start between it and the step
// before.
std::optional<int32_t> LeastHeight(const std::function<bool(int32_t)> &holds, int32_t given) {
    constexpr int32_t kCoarseSteps = 64;
    const auto top = static_cast<int32_t>(SymbolHeight(kMaxRows, 1, kMaxRowModules));
    const int32_t step = std::max<int32_t>(1, (top - given) / kCoarseSteps);
    for (int32_t low = given; low < top; low += step) {
        int32_t high = std::min(top, low + step);
        if (!holds(high))
            continue;
        while (high - low > 1) {
            const int32_t mid = low + (high - low) / 2;
            (holds(mid) ? high : low) = mid;
        }
        return high;
    }
    return std::nullopt;
}

std::string WhyNoLayout(const PluginEncoder &encoder, const std::string &message, const FitRequest &request,
                        const FitSearch &search) {
    const double dpi = request.resolution;
    const int32_t w = ToPixels(request.width, dpi).value_or(0);
    const int32_t h = ToPixels(request.height, dpi).value_or(0);
    std::string why = "the field, " + Inches(w, dpi) + " wide and " + Inches(h, dpi) +
                      " high, holds no layout of this message: " +
                      (search.candidates.empty() ? "the plug-in draws it at no setting there"
                                                 : "the plug-in draws it there only at levels below the one the "
                                                   "practice check recommends for its data codewords");
    const auto holds = [&](int32_t x, int32_t y) { return SmallestDrawn(encoder, message, request, x, y).has_value(); };
    const auto wide = LeastWidth([&](int32_t x) { return holds(x, h); }, w);
    const auto high = LeastHeight([&](int32_t y) { return holds(w, y); }, h);
    if (wide || high)
        why += "; with 1-dot modules it takes " +
               (wide ? Inches(*wide, dpi) + " of width at this height" : std::string()) +
               (wide && high ? ", or " : "") + (high ? Inches(*high, dpi) + " of height at this width" : "");
    else if (const std::optional<Raster> own = SmallestDrawn(encoder, message, request, 0, 0))
        why += "; with 1-dot modules the symbol alone is " + Inches(own->width, dpi) + " wide and " +
               Inches(own->height, dpi) + " high";
    else
        why += "; the message is too long for one symbol at the level the practice check recommends";
    return why;
}

} // namespace

std::vector<ParamRecord> FitRecords(const FitRequest &request, const FitSetting &setting) {
    SymbolSettings s;
    s.resolution = request.resolution;
    s.moduleWidth = setting.moduleDots / request.resolution;
    s.rowHeight = setting.rowDots / request.resolution;
    s.ecc = setting.level;
    s.width = request.width;
    s.height = request.height;
    s.xShave = request.xShave;
    s.yShave = request.yShave;
    s.readerInit = request.readerInit;
    return SchemeRecords(Scheme::General, s);
}

FitSearch SearchLayouts(const PluginEncoder &encoder, const std::string &message, const FitRequest &request,
                        const grading::FitPrinter &printer, const grading::FitWork &work) {
    FitSearch search;
    DrawEverySetting(encoder, message, request, search);
    std::vector<grading::FitLayout> layouts;
    for (const FitCandidate &c : search.candidates)
        layouts.push_back({c.image.View(), c.setting.moduleDots, &message});
    grading::GradeOptions options;
    options.ppi = request.resolution;
    search.ranking = grading::RankLayouts(layouts, printer, options, work);
    RecordRowsAsDrawn(encoder, message, request, search);
    if (search.ranking.order.empty())
        search.noLayout = WhyNoLayout(encoder, message, request, search);
    return search;
}
