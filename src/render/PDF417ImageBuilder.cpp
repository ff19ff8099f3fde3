#include "render/PDF417ImageBuilder.h"

#include "plugin/IntegerMath.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

namespace {

constexpr uint64_t kAll = ~uint64_t{0};

// The top n bits, 0 <= n <= 64.
uint64_t Top(int64_t n) { return n == 0 ? 0 : kAll << (64 - n); }

// A word's pixels in raster order: leftmost pixel in the first byte's top bit.
void StoreWord(unsigned char *out, uint64_t word, size_t bytes) {
#if defined(__GNUC__) && defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    if (bytes == 8) {
        word = __builtin_bswap64(word);
        std::memcpy(out, &word, 8);
        return;
    }
#endif
    for (size_t i = 0; i < bytes; ++i)
        out[i] = static_cast<unsigned char>(word >> (56 - 8 * i));
}

// Pixels of one row from left to right, a bit field at a time, set bits for
// background; each full word goes to the row at once.
class PixelAppender {
public:
    explicit PixelAppender(unsigned char *row) : out(row) {}

    // The top n (0 to 64) bits of bits; the rest of bits must be zero.
    void Put(uint64_t bits, int64_t n) {
        word |= bits >> used;
        const int64_t total = used + n;
        if (total >= 64) {
            StoreWord(out, word, 8);
            out += 8;
            word = (bits << 1) << (63 - used);
            used = total - 64;
        } else {
            used = total;
        }
    }

    void Background(int64_t n) {
        if (used + n < 64) {
            Put(Top(n), n);
            return;
        }
        n -= 64 - used;
        Put(Top(64 - used), 64 - used);
        for (; n >= 64; n -= 64, out += 8)
            std::memset(out, 0xFF, 8);
        Put(Top(n), n);
    }

    // The pixels of the last word; the bits past them are background.
    void Finish() {
        if (used > 0)
            StoreWord(out, word | ~Top(used), static_cast<size_t>(used + 7) / 8);
    }

private:
    unsigned char *out;
    uint64_t word = 0;
    int64_t used = 0; // 0 to 63
};

// Position of the first bit from pos on (below count) that equals bar, or
// count.
int64_t NextBit(const uint64_t *words, int64_t count, int64_t pos, bool bar) {
    while (pos < count) {
        const uint64_t w = (bar ? words[pos >> 6] : ~words[pos >> 6]) << (pos & 63);
        if (w != 0) {
            const int64_t found = pos + __builtin_clzll(w);
            return found < count ? found : count;
        }
        pos = (pos | 63) + 1;
    }
    return count;
}

// Draws the pixel rows of the symbol's rows.  An unshaved row wholly inside
// the image is widened from its module bits by a table of module groups; any
// other row is drawn a bar at a time: every bar shaved (or widened) on both
// sides and clipped to the image, which merges widened bars that meet.
class RowWriter {
public:
    RowWriter(int64_t moduleWidth, int64_t xShave, int64_t left, int64_t width)
        : mw(moduleWidth), shave(xShave), left(left), width(width), rowBytes(static_cast<size_t>((width + 7) / 8)) {
        group = mw <= 8 ? 8 : (mw <= 64 ? static_cast<int>(64 / mw) : 0);
        if (shave != 0 || group == 0)
            return;
        // Spaces set, bars clear, in the top group x mw bits; built from the
        // group without its last module.
        const int64_t bits = group * mw;
        const uint64_t module = Top(mw);
        const size_t entries = size_t{1} << group;
        widened[0] = Top(bits);
        for (size_t i = 1; i < entries; ++i)
            widened[i] = (((widened[i >> 1] << (mw - 1)) << 1) | (((i & 1) != 0 ? 0 : module) >> (bits - mw))) & Top(bits);
    }

    void Write(const uint64_t *modules, int64_t count, unsigned char *row) const {
        const int64_t pixels = count * mw;
        if (shave == 0 && group != 0 && left >= 0 && left + pixels <= width)
            WriteWidened(modules, count, row);
        else
            WriteBars(modules, count, row);
    }

private:
    void WriteWidened(const uint64_t *modules, int64_t count, unsigned char *row) const {
        PixelAppender out(row);
        out.Background(left);
        const int64_t bits = group * mw;
        int64_t pos = 0;
        for (; pos + group <= count; pos += group)
            out.Put(widened[Group(modules, pos)], bits);
        if (pos < count) {
            const int64_t rest = (count - pos) * mw;
            out.Put(widened[Group(modules, pos)] & Top(rest), rest);
        }
        out.Background(width - left - count * mw);
        out.Finish();
    }

    void WriteBars(const uint64_t *modules, int64_t count, unsigned char *row) const {
        std::memset(row, 0xFF, rowBytes);
        for (int64_t start = NextBit(modules, count, 0, true); start < count;) {
            const int64_t end = NextBit(modules, count, start, false);
            const int64_t x0 = std::max<int64_t>(0, left + start * mw + shave);
            const int64_t x1 = std::min(width, left + end * mw - shave);
            ClearSpan(row, x0, x1);
            start = NextBit(modules, count, end, true);
        }
    }

    // The group of modules from pos on; the words hold one word past the
    // last module.
    size_t Group(const uint64_t *modules, int64_t pos) const {
        const uint64_t *w = modules + (pos >> 6);
        const int shift = static_cast<int>(pos & 63);
        const uint64_t bits = (w[0] << shift) | ((w[1] >> 1) >> (63 - shift));
        return static_cast<size_t>(bits >> (64 - group));
    }

    int64_t mw;
    int64_t shave;
    int64_t left;
    int64_t width;
    size_t rowBytes;
    int group; // modules per table entry; 0 when a module is wider than a word
    std::array<uint64_t, 256> widened;
};

// Copies the pixel row at first into the count - 1 rows below it; doubling
// the copied block keeps the copies few and long.
void CopyDown(unsigned char *first, size_t rowBytes, size_t count) {
    for (size_t done = 1; done < count;) {
        const size_t n = done < count - done ? done : count - done;
        std::memcpy(first + done * rowBytes, first, n * rowBytes);
        done += n;
    }
}

struct Bands {
    int64_t top;    // first pixel row of the first band
    int64_t bottom; // one past its last
    int64_t height; // module height: the step from band to band
};

// Bands that do not overlap (y-shave 0 or more): every pixel row is written
// once: the first row of a band is drawn, the others are copies, the rows
// between bands are background.
void DrawSeparateBands(const ModuleRows &symbol, const RowWriter &writer, const Bands &bands, PmpImage &image) {
    const size_t rowBytes = static_cast<size_t>(image.RowBytes());
    const int64_t imageHeight = image.Height();
    int64_t filled = 0; // rows [0, filled) are written
    int64_t bandTop = bands.top;
    int64_t bandBottom = bands.bottom;
    for (size_t line = 0; line < symbol.Count(); ++line, bandTop += bands.height, bandBottom += bands.height) {
        const int64_t y0 = std::max(bandTop, filled);
        const int64_t y1 = std::min(bandBottom, imageHeight);
        if (y1 <= y0)
            continue;
        std::memset(image.Row(static_cast<int32_t>(filled)), 0xFF, static_cast<size_t>(y0 - filled) * rowBytes);
        unsigned char *first = image.Row(static_cast<int32_t>(y0));
        writer.Write(symbol.Row(line), symbol.Length(line), first);
        CopyDown(first, rowBytes, static_cast<size_t>(y1 - y0));
        filled = y1;
    }
    std::memset(image.Row(static_cast<int32_t>(filled)), 0xFF, static_cast<size_t>(imageHeight - filled) * rowBytes);
}

// Bands that overlap their neighbours (a negative y-shave): a pixel row holds
// the bars of every symbol row whose band covers it.  Both band edges rise
// with the row number, so the rows covering a pixel row are a run lo..hi that
// changes only at band edges: each stretch between two edges is drawn once
// (the AND of its run) and copied, however far the bands reach.
void DrawOverlappingBands(const ModuleRows &symbol, const RowWriter &writer, const Bands &bands,
                          PmpImage &image) {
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

std::unique_ptr<PmpImage> PDF417ImageBuilder::BuildImage(const std::string &xsequence, int32_t moduleWidth,
                                                         int32_t moduleHeight, int32_t xShave, int32_t yShave,
                                                         int32_t columns, int32_t rows, int32_t imageWidth,
                                                         int32_t imageHeight) const {
    return BuildImage(ModuleRows::FromXSequence(xsequence), moduleWidth, moduleHeight, xShave, yShave, columns, rows,
                      imageWidth, imageHeight);
}

std::unique_ptr<PmpImage> PDF417ImageBuilder::BuildImage(const ModuleRows &symbol, int32_t moduleWidth,
                                                         int32_t moduleHeight, int32_t xShave, int32_t yShave,
                                                         int32_t columns, int32_t rows, int32_t imageWidth,
                                                         int32_t imageHeight) const {
    const int64_t mw = moduleWidth;
    const int64_t mh = moduleHeight;
    // Centred with the quiet zone, the division truncated toward zero.
    const int64_t left = (imageWidth - (17 * static_cast<int64_t>(columns) + 73) * mw) / 2 + 2 * mw;
    const int64_t top = (imageHeight - 4 * mw - mh * rows) / 2 + 2 * mw;
    const RowWriter writer(mw, xShave, left, imageWidth);
    const Bands bands{top + yShave, top + mh - yShave, mh};
    auto image = std::make_unique<PmpImage>(imageWidth, imageHeight, PmpImage::Unfilled{});
    if (yShave >= 0)
        DrawSeparateBands(symbol, writer, bands, *image);
    else
        DrawOverlappingBands(symbol, writer, bands, *image);
    return image;
}
