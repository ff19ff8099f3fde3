// Binary and plain PBM and PGM to 8-bit grey.  A PGM sample v of maxval is
// v / maxval to the nearest 8-bit step, in either form; a sample above maxval
// is refused in either form.
#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "FormatReaders.h"
#include "ImageError.h"

namespace {

// The netpbm header: numbers after white space and comments, then exactly one
// white space before a binary raster.
class NetpbmHeader {
public:
    NetpbmHeader(const uint8_t *data, size_t size) : data(data), size(size) {}

    // Leaves at on the first byte that is not a digit, so the caller decides what may follow. A
    // sign is refused.
    int64_t Number() {
        SkipSpace();
        if (at >= size || data[at] < '0' || data[at] > '9')
            throw ImageError("a netpbm header without its numbers");
        int64_t value = 0;
        while (at < size && data[at] >= '0' && data[at] <= '9') {
            value = value * 10 + (data[at++] - '0');
            // Tested after each digit, so value is at most 2^31 before the next multiplication and
            // cannot overflow, however long the run of digits.
            if (value > (int64_t{1} << 31))
                throw ImageError("a netpbm header number out of range");
        }
        return value;
    }
    // Where a binary raster starts.
    size_t RasterStart() {
        // Passes exactly one byte. SkipSpace would be wrong here, as the first raster bytes may
        // happen to equal a space or '#'.
        if (at >= size || !IsSpace(data[at]))
            throw ImageError("a netpbm header not ended by white space");
        return at + 1;
    }
    // A comment stops at its newline, which the next turn takes as white space. The data may end
    // here, so callers test the position again.
    void SkipSpace() {
        while (at < size && (IsSpace(data[at]) || data[at] == '#')) {
            if (data[at] == '#')
                while (at < size && data[at] != '\n')
                    ++at;
            else
                ++at;
        }
    }
    size_t At() const { return at; }
    void Skip(size_t n) { at += n; }

private:
    static bool IsSpace(uint8_t c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }
    const uint8_t *data;
    size_t size;
    // Starts behind the two bytes that name the format.
    size_t at = 2;
};

// Grey for every sample value from 0 to maxval, rounded to the nearest.
class SampleScale {
public:
    // Adding half of maxval before the division rounds to the nearest: with maxval 100, sample 50
    // gives (12750 + 50) / 100 = 128. maxval must be at least 1, which ReadLayout ensures.
    explicit SampleScale(int64_t maxval) : grey(static_cast<size_t>(maxval) + 1) {
        for (int64_t v = 0; v <= maxval; ++v)
            grey[static_cast<size_t>(v)] = static_cast<uint8_t>((v * 255 + maxval / 2) / maxval);
    }
    // v must not be negative; callers pass values built from digits or unsigned bytes.
    uint8_t operator()(int64_t v) const {
        if (v >= static_cast<int64_t>(grey.size()))
            throw ImageError("a PGM sample above its maximum value (" + std::to_string(v) + " > " +
                             std::to_string(grey.size() - 1) + ")");
        return grey[static_cast<size_t>(v)];
    }

private:
    std::vector<uint8_t> grey;
};

struct NetpbmLayout {
    int64_t width;
    int64_t height;
    int64_t maxval; // 1 for a bitmap
    bool bitmap;
    bool plain;

    // Call it only after CheckSize has bounded both sides, as the product is not checked here.
    size_t Count() const { return static_cast<size_t>(width) * static_cast<size_t>(height); }
};

NetpbmLayout ReadLayout(NetpbmHeader &header, char kind, const ReadLimits &limits) {
    NetpbmLayout layout{};
    layout.bitmap = kind == '1' || kind == '4';
    layout.plain = kind == '1' || kind == '2';
    layout.width = header.Number();
    layout.height = header.Number();
    // A bitmap's header has no maximum value; reading one would consume the first pixels of a
    // plain bitmap.
    layout.maxval = layout.bitmap ? 1 : header.Number();
    if (layout.maxval < 1 || layout.maxval > 65535)
        throw ImageError("a PGM maximum value out of range (1 to 65535)");
    CheckSize(layout.width, layout.height, limits);
    return layout;
}

void ReadPlain(const uint8_t *data, size_t size, NetpbmHeader &header, const NetpbmLayout &layout, GreyImage &grey) {
    // At least a byte of text per sample: a short file is refused before the allocation.
    if (layout.Count() > size)
        throw ImageError("the image ends before its last row");
    grey.pixels.resize(layout.Count());
    const SampleScale scale(layout.maxval);
    for (uint8_t &pixel : grey.pixels) {
        if (layout.bitmap) {
            // Pixels of a plain bitmap may stand without space between them: 0110 is four pixels,
            // which Number would read as one value.
            header.SkipSpace();
            if (header.At() >= size || (data[header.At()] != '0' && data[header.At()] != '1'))
                throw ImageError("the image ends before its last row");
            pixel = data[header.At()] == '1' ? 0 : 255;
            header.Skip(1);
            continue;
        }
        int64_t v;
        // Number's messages speak of the header, so a missing or malformed sample is reworded
        // here. scale stays outside the try, so that its own message about a too large sample gets
        // through.
        try {
            v = header.Number();
        } catch (const ImageError &) {
            throw ImageError("the image ends before its last row");
        }
        pixel = scale(v);
    }
}

// Eight pixels for each byte of a PBM row, a set bit black.
constexpr std::array<std::array<uint8_t, 8>, 256> kBitmapPixels = [] {
    // The high bit is the leftmost pixel: byte 0xA0 becomes 0, 255, 0, then five times 255.
    std::array<std::array<uint8_t, 8>, 256> pixels{};
    for (size_t byte = 0; byte < 256; ++byte)
        for (size_t bit = 0; bit < 8; ++bit)
            pixels[byte][bit] = (byte & (0x80u >> bit)) ? 0 : 255;
    return pixels;
}();

// The last copy is cut to the pixels left: at width 10 the second byte gives two pixels, and its
// six padding bits are dropped instead of being written past the row.
void BitmapRow(const uint8_t *in, size_t width, uint8_t *out) {
    for (size_t x = 0; x < width; x += 8)
        std::memcpy(out + x, kBitmapPixels[in[x / 8]].data(), std::min<size_t>(8, width - x));
}

// A wide sample has its high byte first: bytes 1 and 2 make 258.
void GreyRow(const uint8_t *in, size_t width, bool wide, const SampleScale &scale, uint8_t *out) {
    if (wide)
        for (size_t x = 0; x < width; ++x)
            out[x] = scale(in[2 * x] << 8 | in[2 * x + 1]);
    else
        for (size_t x = 0; x < width; ++x)
            out[x] = scale(in[x]);
}

void ReadBinary(const uint8_t *data, size_t size, NetpbmHeader &header, const NetpbmLayout &layout, GreyImage &grey) {
    const size_t start = header.RasterStart();
    const bool wide = layout.maxval > 255;
    const size_t width = static_cast<size_t>(layout.width);
    // Bitmap rows are padded to whole bytes: 10 pixels take 2 bytes, against 10 as grey and 20 as
    // wide grey.
    const size_t rowBytes = layout.bitmap ? (width + 7) / 8 : width * (wide ? 2 : 1);
    // start is at most size, so the subtraction cannot wrap. Testing before the resize spares the
    // allocation when a short file claims a large image; bytes after the last row are ignored.
    if (rowBytes * static_cast<size_t>(layout.height) > size - start)
        throw ImageError("the image ends before its last row");
    grey.pixels.resize(layout.Count());
    const SampleScale scale(layout.maxval);
    for (int32_t y = 0; y < grey.height; ++y) {
        const uint8_t *in = data + start + rowBytes * static_cast<size_t>(y);
        if (layout.bitmap)
            BitmapRow(in, width, grey.Row(y));
        else
            GreyRow(in, width, wide, scale, grey.Row(y));
    }
}

} // namespace

// Reads the layout first, since both raster readers depend on its checked sizes and on the header
// position it leaves. ppi stays absent, as no resolution is read from these formats.
GreyImage ReadNetpbm(const uint8_t *data, size_t size, const ReadLimits &limits) {
    NetpbmHeader header(data, size);
    const NetpbmLayout layout = ReadLayout(header, static_cast<char>(data[1]), limits);
    GreyImage grey;
    grey.width = static_cast<int32_t>(layout.width);
    grey.height = static_cast<int32_t>(layout.height);
    if (layout.plain)
        ReadPlain(data, size, header, layout, grey);
    else
        ReadBinary(data, size, header, layout, grey);
    return grey;
}
