#include "render/PDF417ImageBuilder.h"

#include "common/IntegerMath.h"
#include "render/RowKernels.h"
#include "render/RowWriter.h"
#include "render/SymbolGeometry.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// A drawn row with room for the writers' last whole word, or their last
// whole 64-byte chunk.
struct DrawnRow {
    alignas(64) unsigned char bytes[std::max({kStoredRowBytes + 8, kRegisterRowBytes + 8,
                                              (kRegisterRowBytes + 63) / 64 * 64})];
};

struct Bands {
    int64_t top;    // first pixel row of the first band
    int64_t bottom; // one past its last
    int64_t height; // module height: the step from band to band
};

// Bands that do not overlap (y-shave 0 or more): every pixel row is written
// once: the first row of a band is drawn, the others are copies, the rows
// between bands are background.  Rows up to the level's stored width are
// drawn into a buffer and stored from there, wider ones drawn in place.
void DrawSeparateBands(const ModuleRows &symbol, RowWriter &writer, const RowKernels &kernels, const Bands &bands,
                       PmpImage &image) {
    const size_t rowBytes = static_cast<size_t>(image.RowBytes());
    const int64_t imageHeight = image.Height();
    int64_t filled = 0; // rows [0, filled) are written
    DrawnRow drawn;
    const size_t stored = kernels.storedRowBytes;
    // Each band's edges from its line: edges stepped together would be kept
    // as a pair in a vector register by 32-bit builds, stored and read back
    // whole before each step is done.
    const int64_t span = bands.bottom - bands.top;
    for (size_t line = 0; line < symbol.Count(); ++line) {
        const int64_t bandTop = bands.top + static_cast<int64_t>(line) * bands.height;
        const int64_t y0 = std::max(bandTop, filled);
        const int64_t y1 = std::min(bandTop + span, imageHeight);
        if (y1 <= y0)
            continue;
        if (y0 > filled)
            std::memset(image.Row(static_cast<int32_t>(filled)), 0xFF, static_cast<size_t>(y0 - filled) * rowBytes);
        unsigned char *first = image.Row(static_cast<int32_t>(y0));
        if (rowBytes <= stored) {
            writer.Write(symbol.Row(line), symbol.Length(line), drawn.bytes, true);
            kernels.storeRows(drawn.bytes, rowBytes, first, static_cast<size_t>(y1 - y0));
        } else {
            writer.Write(symbol.Row(line), symbol.Length(line), first);
            CopyDown(first, rowBytes, static_cast<size_t>(y1 - y0));
        }
        filled = y1;
    }
    std::memset(image.Row(static_cast<int32_t>(filled)), 0xFF, static_cast<size_t>(imageHeight - filled) * rowBytes);
}

// Bands that overlap their neighbours (a negative y-shave): a pixel row holds
// the bars of every symbol row whose band covers it.  Both band edges rise
// with the row number, so the rows covering a pixel row are a run lo..hi that
// changes only at band edges: each stretch between two edges is drawn once
// (the AND of its run) and copied, however far the bands reach.
void DrawOverlappingBands(const ModuleRows &symbol, RowWriter &writer, const Bands &bands, PmpImage &image) {
    const size_t rowBytes = static_cast<size_t>(image.RowBytes());
    const int64_t imageHeight = image.Height();
    const auto lines = static_cast<int64_t>(symbol.Count());
    const int64_t mh = bands.height;
    const auto drawLine = [&](int64_t i, unsigned char *row) {
        writer.Write(symbol.Row(static_cast<size_t>(i)), symbol.Length(static_cast<size_t>(i)), row);
    };

    const auto clampY = [imageHeight](int64_t y) { return y < 0 ? 0 : (y > imageHeight ? imageHeight : y); };
    std::vector<int64_t> edges{0, imageHeight};
    edges.reserve(static_cast<size_t>(2 * lines + 2));
    for (int64_t i = 0; i < lines; ++i) {
        edges.push_back(clampY(bands.top + i * mh));
        edges.push_back(clampY(bands.bottom + i * mh));
    }
    std::sort(edges.begin(), edges.end());
    edges.erase(std::unique(edges.begin(), edges.end()), edges.end());

    std::vector<unsigned char> scratch(rowBytes);
    for (size_t e = 0; e + 1 < edges.size(); ++e) {
        const int64_t y0 = edges[e];
        const int64_t y1 = edges[e + 1];
        // lo: first band whose bottom lies below y0; hi: last whose top is at
        // or above it.
        const int64_t lo = std::max<int64_t>(0, FloorDiv(y0 - bands.bottom, mh) + 1);
        const int64_t hi = std::min<int64_t>(lines - 1, FloorDiv(y0 - bands.top, mh));
        unsigned char *first = image.Row(static_cast<int32_t>(y0));
        if (lo > hi) {
            std::memset(first, 0xFF, rowBytes);
        } else {
            drawLine(lo, first);
            for (int64_t i = lo + 1; i <= hi; ++i) {
                drawLine(i, scratch.data());
                for (size_t b = 0; b < rowBytes; ++b)
                    first[b] &= scratch[b];
            }
        }
        CopyDown(first, rowBytes, static_cast<size_t>(y1 - y0));
    }
}

} // namespace

std::unique_ptr<PmpImage> PDF417ImageBuilder::BuildImage(const std::string &xsequence,
                                                         const ImageLayout &layout) const {
    return BuildImage(ModuleRows::FromXSequence(xsequence), layout);
}

std::unique_ptr<PmpImage> PDF417ImageBuilder::BuildImage(const ModuleRows &symbol, const ImageLayout &layout) const {
    return std::make_unique<PmpImage>(Draw(symbol, layout));
}

PmpImage PDF417ImageBuilder::Draw(const ModuleRows &symbol, const ImageLayout &layout) const {
    const int64_t mh = layout.moduleHeight;
    const SymbolOrigin origin = CentredOrigin(layout.columns, layout.rows, layout.moduleWidth, mh, layout.imageWidth,
                                              layout.imageHeight);
    size_t longest = 0;
    for (size_t y = 0; y < symbol.Count(); ++y)
        longest = std::max(longest, static_cast<size_t>(symbol.Length(y)));
    const RowKernels &kernels = ActiveRowKernels();
    const RowPlacement placement{layout.moduleWidth, layout.xShave, origin.left, layout.imageWidth,
                                 static_cast<size_t>((static_cast<int64_t>(layout.imageWidth) + 7) / 8)};
    RowWriter writer(kernels, placement, longest);
    const Bands bands{origin.top + layout.yShave, origin.top + mh - layout.yShave, mh};
    PmpImage image(layout.imageWidth, layout.imageHeight, PmpImage::Unfilled{});
    if (layout.yShave >= 0)
        DrawSeparateBands(symbol, writer, kernels, bands, image);
    else
        DrawOverlappingBands(symbol, writer, bands, image);
    return image;
}
