/*
 * Decodes PNG, PBM and PGM data into eight-bit grey and, as a separate step, packs grey into a
 * one-bit raster. ReadImageFile collects a file's bytes up to a limit and passes them to
 * ReadImage, which picks the decoder from the first bytes. Both decoders check the size from the
 * header before they allocate pixels. Problems with the data surface as ImageError, to which
 * ReadImageFile adds the path.
 */
#include "ImageReader.h"

#include <png.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "ImageError.h"

namespace {

// The sides are tested before the product, so the multiplication runs only on sides within
// maxSide. With the default limits 8000 x 5000 is exactly 40,000,000 pixels and passes, while 8001
// x 5000 does not.
void CheckSize(int64_t width, int64_t height, const ReadLimits &limits) {
    if (width < 1 || height < 1)
        throw ImageError("the image has no pixels");
    if (width > limits.maxSide || height > limits.maxSide || width * height > limits.maxPixels)
        throw ImageError("the image is " + std::to_string(width) + " x " + std::to_string(height) +
                         " pixels; at most " + std::to_string(limits.maxSide) + " on a side and " +
                         std::to_string(limits.maxPixels) + " in all are read");
}

// PNG stores its numbers with the most significant byte first. Each byte is widened before the
// shift, since a plain int would overflow for a top byte of 128 or more.
uint32_t BigEndian32(const uint8_t *p) {
    return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3];
}

// The pHYs chunk, if one comes before the image data; libpng's simplified
// reader does not tell it.
std::optional<double> PngResolution(const uint8_t *data, size_t size) {
    // Starts behind the eight-byte signature. A chunk is a four-byte length, a four-byte type, the
    // data and a four-byte checksum, thus 12 bytes plus its data.
    size_t at = 8;
    while (at + 12 <= size) {
        const uint32_t length = BigEndian32(data + at);
        // Written as a subtraction, which cannot wrap because the loop guarantees 12 bytes; adding
        // the length to the position could wrap where size_t has 32 bits. Past this test the
        // chunk's data lies wholly inside the buffer.
        if (length > size - at - 12)
            return std::nullopt;
        const uint8_t *type = data + at + 4;
        if (std::memcmp(type, "IDAT", 4) == 0)
            return std::nullopt;
        if (std::memcmp(type, "pHYs", 4) == 0 && length == 9) {
            // The data starts four bytes after the type: horizontal density, vertical density,
            // then the unit at type[12]. Only the horizontal one is used.
            const uint32_t x = BigEndian32(type + 4);
            // Unit 1 means pixels per metre, and an inch is 0.0254 m: 11811 per metre gives
            // 299.9994 per inch. Any other unit tells only the pixels' shape, so no resolution is
            // returned.
            if (type[12] == 1 && x > 0)
                return x * 0.0254;
            return std::nullopt;
        }
        at += 12 + length;
    }
    return std::nullopt;
}

// Owns libpng's read state, so that it is released on each way out of ReadPng, throws included.
// Copying is barred because two copies would free the same state.
struct PngImage {
    png_image image;
    PngImage() {
        std::memset(&image, 0, sizeof image);
        image.version = PNG_IMAGE_VERSION;
    }
    ~PngImage() { png_image_free(&image); }
    PngImage(const PngImage &) = delete;
    PngImage &operator=(const PngImage &) = delete;
};

GreyImage ReadPng(const uint8_t *data, size_t size, const ReadLimits &limits) {
    PngImage png;
    if (!png_image_begin_read_from_memory(&png.image, data, size))
        throw ImageError(std::string("not a readable PNG image (") + png.image.message + ")");
    CheckSize(png.image.width, png.image.height, limits);
    // Has to be set before PNG_IMAGE_SIZE, which depends on the format. Grey takes one byte a
    // pixel, so the size comes to width times height.
    png.image.format = PNG_FORMAT_GRAY;
    GreyImage grey;
    grey.width = static_cast<int32_t>(png.image.width);
    grey.height = static_cast<int32_t>(png.image.height);
    grey.pixels.resize(PNG_IMAGE_SIZE(png.image));
    // Transparent pixels are blended onto this white. The row stride of 0 in the call below asks
    // for rows without padding, as GreyImage holds them.
    png_color white{255, 255, 255};
    if (!png_image_finish_read(&png.image, &white, grey.pixels.data(), 0, nullptr))
        throw ImageError(std::string("a damaged PNG image (") + png.image.message + ")");
    grey.ppi = PngResolution(data, size);
    return grey;
}

// The netpbm header: numbers after white space and comments, then exactly one
// white space before a binary raster.
class NetpbmHeader {
public:
    NetpbmHeader(const uint8_t *data, size_t size) : data(data), size(size) {}

    int64_t Number() {
        SkipSpace();
        if (at >= size || data[at] < '0' || data[at] > '9')
            throw ImageError("a netpbm header without its numbers");
        int64_t value = 0;
        while (at < size && data[at] >= '0' && data[at] <= '9') {
            value = value * 10 + (data[at++] - '0');
            // Tested after each digit, so the value stays far below the range of int64_t however
            // many digits follow.
            if (value > (int64_t{1} << 31))
                throw ImageError("a netpbm header number out of range");
        }
        return value;
    }
    // Where a binary raster starts.
    size_t RasterStart() {
        // Just one byte is skipped, because the first raster byte may itself have the value of a
        // white space or of '#'.
        if (at >= size || !IsSpace(data[at]))
            throw ImageError("a netpbm header not ended by white space");
        return at + 1;
    }
    void SkipSpace() {
        while (at < size && (IsSpace(data[at]) || data[at] == '#')) {
            // Stops at the line end, which the next turn of the loop skips as white space.
            if (data[at] == '#')
                while (at < size && data[at] != '\n')
                    ++at;
            else
                ++at;
        }
    }
    size_t At() const { return at; }
    // Does no bounds check; the caller compares At() with the size first.
    void Skip(size_t n) { at += n; }

private:
    static bool IsSpace(uint8_t c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }
    const uint8_t *data;
    size_t size;
    // Starts behind the 'P' and the digit, which ReadImage has already seen.
    size_t at = 2;
};

GreyImage ReadNetpbm(const uint8_t *data, size_t size, const ReadLimits &limits) {
    const char kind = static_cast<char>(data[1]);
    // Kinds 1 and 4 are bitmaps, 2 and 5 grey; 1 and 2 hold their samples as text, 4 and 5 as
    // binary.
    const bool bitmap = kind == '1' || kind == '4';
    const bool plain = kind == '1' || kind == '2';
    NetpbmHeader header(data, size);
    const int64_t width = header.Number();
    const int64_t height = header.Number();
    // A bitmap's header has no maximum value, and reading one would swallow the start of its
    // pixels.
    const int64_t maxval = bitmap ? 1 : header.Number();
    if (maxval < 1 || maxval > 65535)
        throw ImageError("a PGM maximum value out of range (1 to 65535)");
    CheckSize(width, height, limits);
    GreyImage grey;
    grey.width = static_cast<int32_t>(width);
    grey.height = static_cast<int32_t>(height);
    const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
    if (plain) {
        // At least a byte of text per sample: a short file is refused before the allocation.
        if (count > size)
            throw ImageError("the image ends before its last row");
        grey.pixels.resize(count);
        for (size_t i = 0; i < count; ++i) {
            int64_t v;
            if (bitmap) {
                // Plain bitmap digits may stand without space between them, so "101" is three
                // pixels and Number() would take it for one.
                header.SkipSpace();
                if (header.At() >= size || (data[header.At()] != '0' && data[header.At()] != '1'))
                    throw ImageError("the image ends before its last row");
                v = data[header.At()] == '1' ? 1 : 0;
                header.Skip(1);
                // In a bitmap 1 is black, the reverse of grey.
                grey.pixels[i] = v ? 0 : 255;
            } else {
                // Number() speaks of the header, which would mislead here, so its message is
                // replaced.
                try {
                    v = header.Number();
                } catch (const ImageError &) {
                    throw ImageError("the image ends before its last row");
                }
                if (v > maxval)
                    throw ImageError("a PGM sample above its maximum value");
                // Scales to 0..255, rounded to nearest: with a maximum of 15, a sample of 8 gives
                // (2040 + 7) / 15 = 136.
                grey.pixels[i] = static_cast<uint8_t>((v * 255 + maxval / 2) / maxval);
            }
        }
        return grey;
    }
    const size_t start = header.RasterStart();
    // Bitmap rows are padded to whole bytes, so 10 pixels take 2; grey samples take two bytes once
    // the maximum exceeds 255.
    const size_t rowBytes = bitmap ? (static_cast<size_t>(width) + 7) / 8
                                   : static_cast<size_t>(width) * (maxval > 255 ? 2 : 1);
    // RasterStart never returns more than size, so the subtraction cannot wrap. The test comes
    // before the allocation, as in the plain case.
    if (rowBytes * static_cast<size_t>(height) > size - start)
        throw ImageError("the image ends before its last row");
    grey.pixels.resize(count);
    for (int64_t y = 0; y < height; ++y) {
        const uint8_t *in = data + start + rowBytes * static_cast<size_t>(y);
        uint8_t *out = grey.Row(static_cast<int32_t>(y));
        for (int64_t x = 0; x < width; ++x) {
            // The leftmost pixel is the highest bit: x = 10 reads byte 1 with mask 0x20. Two-byte
            // samples have their high byte first.
            if (bitmap)
                out[x] = (in[x / 8] & (0x80u >> (x % 8))) ? 0 : 255;
            else if (maxval > 255)
                out[x] = static_cast<uint8_t>(
                    (static_cast<int64_t>(in[2 * x] << 8 | in[2 * x + 1]) * 255 + maxval / 2) / maxval);
            else
                out[x] = static_cast<uint8_t>(std::min<int64_t>(in[x], maxval) * 255 / maxval);
        }
    }
    return grey;
}

// unique_ptr does not call this for a null pointer, so a failed fopen needs no special case.
struct FileCloser {
    void operator()(std::FILE *f) const { std::fclose(f); }
};

} // namespace

GreyImage ReadImage(const uint8_t *data, size_t size, const ReadLimits &limits) {
    static const uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (size >= 8 && std::memcmp(data, kPngSignature, 8) == 0)
        return ReadPng(data, size, limits);
    // Kind 3, the plain colour format, is left out along with those above 5.
    if (size >= 2 && data[0] == 'P' && data[1] >= '1' && data[1] <= '5' && data[1] != '3')
        return ReadNetpbm(data, size, limits);
    throw ImageError("not a PNG, PBM or PGM image");
}

GreyImage ReadImageFile(const std::string &path, const ReadLimits &limits) {
    const std::unique_ptr<std::FILE, FileCloser> in(std::fopen(path.c_str(), "rb"));
    if (!in)
        throw ImageError("cannot open " + path + ": " + std::strerror(errno));
    std::vector<uint8_t> bytes;
    uint8_t chunk[1 << 16];
    // A read of 0 bytes means either the end or an error, which ferror tells apart after the loop.
    // The limit is tested before each chunk is added, so the buffer never holds more than it
    // allows.
    for (;;) {
        const size_t got = std::fread(chunk, 1, sizeof chunk, in.get());
        if (got == 0)
            break;
        if (bytes.size() + got > limits.maxFileBytes)
            throw ImageError(path + " is larger than " + std::to_string(limits.maxFileBytes >> 20) +
                             " MiB, more than an image this tool reads");
        bytes.insert(bytes.end(), chunk, chunk + got);
    }
    if (std::ferror(in.get()))
        throw ImageError("cannot read " + path + ": " + std::strerror(errno));
    try {
        return ReadImage(bytes.data(), bytes.size(), limits);
    } catch (const ImageError &e) {
        throw ImageError(path + ": " + e.what());
    }
}

Raster ToRaster(const GreyImage &image, uint8_t threshold) {
    Raster raster;
    raster.width = image.width;
    raster.height = image.height;
    const size_t rowBytes = raster.View().RowBytes();
    // All bits start set, which is background, so only bars need writing and the padding at the
    // end of each row stays background.
    raster.bits.assign(rowBytes * static_cast<size_t>(image.height), 0xFF);
    for (int32_t y = 0; y < image.height; ++y) {
        const uint8_t *in = image.Row(y);
        uint8_t *row = raster.bits.data() + rowBytes * static_cast<size_t>(y);
        // The threshold itself counts as background: at 128, a grey of 127 clears its bit and 128
        // leaves it set.
        for (int32_t x = 0; x < image.width; ++x)
            if (in[x] < threshold)
                row[x / 8] = static_cast<uint8_t>(row[x / 8] & ~(0x80u >> (x % 8)));
    }
    return raster;
}
