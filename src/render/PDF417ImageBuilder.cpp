#include "render/PDF417ImageBuilder.h"

#include "common/IntegerMath.h"

#include <array>
#include <algorithm>
#include <cstring>
#include <optional>
#include <vector>

namespace {

// Division truncated toward zero, as the centring rule asks.
int64_t Truncated(int64_t numerator, int64_t denominator) { return numerator / denominator; }

// Writes one pixel row from left to right, a run of one colour at a time.
// Pixels gather in a 64-bit word, leftmost in the top bit, which is stored as
// eight bytes when full; a bar only moves the pen, since the word starts as
// all bar.
class RowWriter {
public:
    explicit RowWriter(unsigned char *row) : out(row) {}

    void Background(int64_t count) {
        if (count < 64 - used) {
            word |= (kAll >> used) ^ (kAll >> (used + count));
            used += static_cast<int>(count);
            return;
        }
        count -= 64 - used;
        word |= kAll >> used;
        Store();
        for (; count >= 64; count -= 64) {
            word = kAll;
            Store();
        }
        word = ~(kAll >> count);
        used = static_cast<int>(count);
    }

    void Bar(int64_t count) {
        if (count < 64 - used) {
            used += static_cast<int>(count);
            return;
        }
        count -= 64 - used;
        Store();
        for (; count >= 64; count -= 64)
            Store();
        used = static_cast<int>(count);
    }

    // A bar and the space after it, as one run of width pixels (at most 64)
    // whose space pixels are set in the top bits of pattern.
    void BarAndSpace(uint64_t pattern, int64_t width) {
        word |= pattern >> used;
        const int64_t total = used + width;
        if (total < 64) {
            used = static_cast<int>(total);
            return;
        }
        const uint64_t spill = used == 0 ? 0 : pattern << (64 - used);
        Store();
        word = spill;
        used = static_cast<int>(total - 64);
    }

    // Writes the part of the last word that holds pixels, padded with
    // background.
    void Finish() {
        if (used == 0)
            return;
        word |= kAll >> used;
        unsigned char bytes[8];
        BigEndian(bytes);
        std::memcpy(out, bytes, static_cast<size_t>(used + 7) / 8);
        used = 0;
    }

private:
    static constexpr uint64_t kAll = ~uint64_t{0};

    void BigEndian(unsigned char *bytes) const {
        for (int i = 0; i < 8; ++i)
            bytes[i] = static_cast<unsigned char>(word >> (56 - 8 * i));
    }

    void Store() {
        unsigned char bytes[8];
        BigEndian(bytes);
        std::memcpy(out, bytes, 8);
        out += 8;
        word = 0;
        used = 0;
    }

    unsigned char *out;
    uint64_t word = 0;
    int used = 0; // pixels in word, 0 to 63
};

// Every bar-and-space pair of digits 1 to 8 at modules of up to 4 pixels, as
// one run of at most 64 pixels: built once per image, it halves the steps of
// a row.
class PairTable {
public:
    static constexpr int64_t kMaxModule = 4;

    explicit PairTable(int64_t mw) {
        for (int bar = 1; bar <= 8; ++bar) {
            for (int space = 1; space <= 8; ++space) {
                const int64_t width = (bar + space) * mw;
                const int64_t ones = space * mw;
                Run &r = runs[Index(bar, space)];
                r.pattern = ((uint64_t{1} << ones) - 1) << (64 - width);
                r.width = width;
            }
        }
    }

    struct Run {
        uint64_t pattern;
        int64_t width;
    };

    const Run &Find(char bar, char space) const { return runs[Index(bar - '0', space - '0')]; }

private:
    static int Index(int bar, int space) { return (bar - 1) * 8 + (space - 1); }

    std::array<Run, 64> runs;
};

struct RowGeometry {
    int64_t left;
    int64_t mw;
    int64_t xShave;
    int64_t width;
    const PairTable *pairs; // null when the modules are too wide for it
};

// The general row: shaved bars, clipped to the image; widened bars that
// overlap merge.
void WriteClippedRow(const char *digits, size_t count, const RowGeometry &g, unsigned char *row) {
    const int64_t mw = g.mw;
    const int64_t shave = g.xShave;
    const int64_t width = g.width;
    RowWriter writer(row);
    int64_t x = g.left;
    int64_t drawn = 0; // pixels written so far
    for (size_t i = 0; i < count; ++i) {
        const int64_t w = (digits[i] - '0') * mw;
        if (i % 2 == 0) {
            int64_t x0 = x + shave;
            int64_t x1 = x + w - shave;
            x0 = x0 < drawn ? drawn : x0;
            x1 = x1 > width ? width : x1;
            if (x1 > x0) {
                writer.Background(x0 - drawn);
                writer.Bar(x1 - x0);
                drawn = x1;
            }
        }
        x += w;
    }
    writer.Background(width - drawn);
    writer.Finish();
}

// An unshaved row wholly inside the image, a bar and a space at a time.
void WritePairRow(const char *digits, size_t count, const RowGeometry &g, int64_t symbolWidth,
                  unsigned char *row) {
    const PairTable &pairs = *g.pairs;
    RowWriter writer(row);
    writer.Background(g.left);
    size_t i = 0;
    for (; i + 1 < count; i += 2) {
        const PairTable::Run &run = pairs.Find(digits[i], digits[i + 1]);
        writer.BarAndSpace(run.pattern, run.width);
    }
    if (i < count)
        writer.Bar((digits[i] - '0') * g.mw);
    writer.Background(g.width - g.left - symbolWidth);
    writer.Finish();
}

// An unshaved row wholly inside the image, an element at a time.
void WriteExactRow(const char *digits, size_t count, const RowGeometry &g, int64_t symbolWidth,
                   unsigned char *row) {
    int64_t widths[16];
    for (int64_t d = 0; d < 16; ++d)
        widths[d] = d * g.mw;
    const auto width = [&](size_t i) { return widths[(static_cast<unsigned>(digits[i]) - '0') & 15u]; };
    RowWriter writer(row);
    writer.Background(g.left);
    size_t i = 0;
    for (; i + 1 < count; i += 2) {
        writer.Bar(width(i));
        writer.Background(width(i + 1));
    }
    if (i < count)
        writer.Bar(width(i));
    writer.Background(g.width - g.left - symbolWidth);
    writer.Finish();
}

// Writes the pixel row of one X-sequence line, all rowBytes bytes of it, by
// the fastest way that is exact for it.
void WriteRow(const char *digits, size_t count, const RowGeometry &g, unsigned char *row) {
    // The sum and the widths read every character the same way, so that an
    // unclipped row can never run past the image.
    uint32_t modules = 0;
    unsigned char highest = 0; // above 7 if a digit is not 1 to 8
    for (size_t i = 0; i < count; ++i) {
        modules += (static_cast<unsigned>(digits[i]) - '0') & 15u;
        const auto offset = static_cast<unsigned char>(digits[i] - '1');
        highest = offset > highest ? offset : highest;
    }
    const int64_t symbolWidth = static_cast<int64_t>(modules) * g.mw;
    if (g.xShave != 0 || g.left < 0 || g.left + symbolWidth > g.width || count > UINT32_MAX / 16)
        WriteClippedRow(digits, count, g, row);
    else if (g.pairs != nullptr && highest <= 7)
        WritePairRow(digits, count, g, symbolWidth, row);
    else
        WriteExactRow(digits, count, g, symbolWidth, row);
}

// Copies the pixel row at first into the count - 1 rows below it; doubling
// the copied block keeps the copies few and long.
void CopyDown(unsigned char *first, size_t rowBytes, size_t count) {
    for (size_t done = 1; done < count;) {
        const size_t n = done < count - done ? done : count - done;
        std::memcpy(first + done * rowBytes, first, n * rowBytes);
        done += n;
    }
}

// End of the line that starts at pos: its line feed, or the end of the text.
size_t LineEnd(const std::string &xsequence, size_t pos) {
    const size_t lf = xsequence.find('\n', pos);
    return lf == std::string::npos ? xsequence.size() : lf;
}

} // namespace

std::unique_ptr<PmpImage> PDF417ImageBuilder::BuildImage(const std::string &xsequence, int32_t moduleWidth,
                                                         int32_t moduleHeight, int32_t xShave, int32_t yShave,
                                                         int32_t columns, int32_t rows, int32_t imageWidth,
                                                         int32_t imageHeight) const {
    const int64_t mw = moduleWidth;
    const int64_t mh = moduleHeight;
    const int64_t left = Truncated(imageWidth - (17 * static_cast<int64_t>(columns) + 73) * mw, 2) + 2 * mw;
    const int64_t top = Truncated(imageHeight - 4 * mw - mh * rows, 2) + 2 * mw;
    std::optional<PairTable> pairs;
    if (mw >= 1 && mw <= PairTable::kMaxModule && xShave == 0)
        pairs.emplace(mw);
    const RowGeometry geometry{left, mw, xShave, imageWidth, pairs ? &*pairs : nullptr};
    const size_t end = xsequence.size();
    int64_t bandTop = top + yShave;
    int64_t bandBottom = top + mh - yShave;

    if (yShave >= 0) {
        // Bands do not overlap, so every pixel row is written exactly once:
        // the first row of a band is drawn, the others are copies, and the
        // rows between bands are background.
        auto image = std::make_unique<PmpImage>(imageWidth, imageHeight, PmpImage::Unfilled{});
        const size_t rowBytes = static_cast<size_t>(image->RowBytes());
        int64_t filled = 0; // rows [0, filled) are written
        size_t pos = 0;
        while (pos < end) {
            const int64_t y0 = bandTop < filled ? filled : bandTop;
            const int64_t y1 = bandBottom > imageHeight ? imageHeight : bandBottom;
            if (y1 > y0) {
                std::memset(image->Row(static_cast<int32_t>(filled)), 0xFF,
                            static_cast<size_t>(y0 - filled) * rowBytes);
                unsigned char *first = image->Row(static_cast<int32_t>(y0));
                const size_t lineEnd = LineEnd(xsequence, pos);
                WriteRow(xsequence.data() + pos, lineEnd - pos, geometry, first);
                pos = lineEnd + 1;
                CopyDown(first, rowBytes, static_cast<size_t>(y1 - y0));
                filled = y1;
            } else {
                pos = LineEnd(xsequence, pos) + 1;
            }
            bandTop += mh;
            bandBottom += mh;
        }
        std::memset(image->Row(static_cast<int32_t>(filled)), 0xFF,
                    static_cast<size_t>(imageHeight - filled) * rowBytes);
        return image;
    }

    // Widened rows overlap their neighbours: a pixel row holds the bars of
    // every symbol row whose band covers it.  Both band edges rise with the
    // row number, so the rows covering a pixel row are a run lo..hi that
    // changes only at band edges: each stretch between two edges is drawn
    // once (the AND of its run) and copied, however far the bands reach.
    auto image = std::make_unique<PmpImage>(imageWidth, imageHeight, PmpImage::Unfilled{});
    const size_t rowBytes = static_cast<size_t>(image->RowBytes());
    std::vector<size_t> lineStarts;
    for (size_t pos = 0; pos < end; pos = LineEnd(xsequence, pos) + 1)
        lineStarts.push_back(pos);
    const auto lines = static_cast<int64_t>(lineStarts.size());
    auto drawLine = [&](int64_t i, unsigned char *row) {
        const size_t pos = lineStarts[static_cast<size_t>(i)];
        WriteRow(xsequence.data() + pos, LineEnd(xsequence, pos) - pos, geometry, row);
    };

    const auto clampY = [imageHeight](int64_t y) { return y < 0 ? 0 : (y > imageHeight ? imageHeight : y); };
    std::vector<int64_t> edges{0, imageHeight};
    for (int64_t i = 0; i < lines; ++i) {
        edges.push_back(clampY(bandTop + i * mh));
        edges.push_back(clampY(bandBottom + i * mh));
    }
    std::sort(edges.begin(), edges.end());
    edges.erase(std::unique(edges.begin(), edges.end()), edges.end());

    std::vector<unsigned char> scratch(rowBytes);
    for (size_t e = 0; e + 1 < edges.size(); ++e) {
        const int64_t y0 = edges[e];
        const int64_t y1 = edges[e + 1];
        // lo: first band whose bottom lies below y0; hi: last whose top is at
        // or above it.
        const int64_t lo = std::max<int64_t>(0, FloorDiv(y0 - bandBottom, mh) + 1);
        const int64_t hi = std::min<int64_t>(lines - 1, FloorDiv(y0 - bandTop, mh));
        unsigned char *first = image->Row(static_cast<int32_t>(y0));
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
    return image;
}
