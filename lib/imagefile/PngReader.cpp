// PNG to 8-bit grey.  Files of 8 bits or fewer go through libpng's simplified
// reader, whose conversions every existing grade rests on: gAMA, sRGB and cHRM
// as the file gives them (sRGB when it gives none), colour to luminance and
// alpha over white, both in linear light.  A 16-bit file is read as its 8-bit
// twin: each sample to the nearest 8-bit value, tRNS made alpha, the same
// colour chunks; so the same picture gives the same grey at every depth.
#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "FormatReaders.h"
#include "ImageError.h"
#include "PngChunks.h"

namespace {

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

// libpng keeps a pointer to the stream, which must outlive the reading.
void Begin(PngImage &png, const std::vector<uint8_t> &stream, const ReadLimits &limits) {
    if (!png_image_begin_read_from_memory(&png.image, stream.data(), stream.size()))
        throw ImageError(std::string("not a readable PNG image (") + png.image.message + ")");
    CheckSize(png.image.width, png.image.height, limits);
}

GreyImage Finish(PngImage &png) {
    png.image.format = PNG_FORMAT_GRAY;
    GreyImage grey;
    grey.width = static_cast<int32_t>(png.image.width);
    grey.height = static_cast<int32_t>(png.image.height);
    grey.pixels.resize(PNG_IMAGE_SIZE(png.image));
    png_color white{255, 255, 255};
    if (!png_image_finish_read(&png.image, &white, grey.pixels.data(), 0, nullptr))
        throw ImageError(std::string("a damaged PNG image (") + png.image.message + ")");
    return grey;
}

// What libpng's callbacks leave for the caller once it has jumped out.
struct MemorySource {
    const uint8_t *data;
    size_t size;
    size_t at;
    char message[128];
};

void ReadBytes(png_structp png, png_bytep out, size_t n) {
    auto *source = static_cast<MemorySource *>(png_get_io_ptr(png));
    if (n > source->size - source->at)
        png_error(png, "read beyond end of data");
    std::memcpy(out, source->data + source->at, n);
    source->at += n;
}

[[noreturn]] void OnError(png_structp png, png_const_charp message) {
    auto *source = static_cast<MemorySource *>(png_get_error_ptr(png));
    std::snprintf(source->message, sizeof source->message, "%s", message);
    png_longjmp(png, 1);
}

void OnWarning(png_structp, png_const_charp) {}

class PngReadStruct {
public:
    explicit PngReadStruct(MemorySource &source) {
        png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &source, OnError, OnWarning);
        info = png ? png_create_info_struct(png) : nullptr;
        if (info == nullptr) {
            png_destroy_read_struct(&png, nullptr, nullptr);
            throw std::bad_alloc();
        }
        png_set_read_fn(png, &source, ReadBytes);
    }
    ~PngReadStruct() { png_destroy_read_struct(&png, &info, nullptr); }
    PngReadStruct(const PngReadStruct &) = delete;
    PngReadStruct &operator=(const PngReadStruct &) = delete;

    png_structp png = nullptr;
    png_infop info = nullptr;
};

struct TwinLayout {
    uint32_t width = 0;
    uint32_t height = 0;
    uint8_t colour = 0;
    size_t rowBytes = 0;
    int passes = 1;

    // Each row after its filter byte, as it goes into the twin's image data.
    size_t Stride() const { return 1 + rowBytes; }
};

// libpng reports errors by longjmp, so these frames hold nothing with a
// destructor.  The stream holds no chunk that libpng would keep or inflate;
// its limits say so all the same (a cache of 1 keeps none).
bool ReadTwinLayout(const PngReadStruct &read, const ReadLimits &limits, TwinLayout &layout) {
    if (setjmp(png_jmpbuf(read.png)))
        return false;
    const auto side = static_cast<uint32_t>(std::min<int64_t>(limits.maxSide, PNG_UINT_31_MAX));
    png_set_user_limits(read.png, side, side);
    png_set_chunk_cache_max(read.png, 1);
    png_set_chunk_malloc_max(read.png, 1 << 16);
    png_read_info(read.png, read.info);
    if (png_get_valid(read.png, read.info, PNG_INFO_tRNS))
        png_set_tRNS_to_alpha(read.png);
    png_set_scale_16(read.png);
    layout.passes = png_set_interlace_handling(read.png);
    png_read_update_info(read.png, read.info);
    layout.width = png_get_image_width(read.png, read.info);
    layout.height = png_get_image_height(read.png, read.info);
    layout.colour = png_get_color_type(read.png, read.info);
    layout.rowBytes = png_get_rowbytes(read.png, read.info);
    return true;
}

bool ReadTwinRows(const PngReadStruct &read, const TwinLayout &layout, uint8_t *rows) {
    if (setjmp(png_jmpbuf(read.png)))
        return false;
    for (int pass = 0; pass < layout.passes; ++pass)
        for (uint32_t y = 0; y < layout.height; ++y)
            png_read_row(read.png, rows + layout.Stride() * y + 1, nullptr);
    return true;
}

// Deflated into image data chunks of at most a block each.
class ImageDataWriter {
public:
    explicit ImageDataWriter(std::vector<uint8_t> &out) : out(out) {
        if (deflateInit(&z, Z_BEST_SPEED) != Z_OK)
            throw std::bad_alloc();
    }
    ~ImageDataWriter() { deflateEnd(&z); }
    ImageDataWriter(const ImageDataWriter &) = delete;
    ImageDataWriter &operator=(const ImageDataWriter &) = delete;

    void Write(const std::vector<uint8_t> &raw) {
        size_t at = 0;
        int result = Z_OK;
        while (result != Z_STREAM_END) {
            const size_t piece = std::min<size_t>(raw.size() - at, UINT_MAX);
            z.next_in = const_cast<Bytef *>(raw.data() + at);
            z.avail_in = static_cast<uInt>(piece);
            const bool last = at + piece == raw.size();
            do {
                z.next_out = block.data();
                z.avail_out = static_cast<uInt>(block.size());
                result = deflate(&z, last ? Z_FINISH : Z_NO_FLUSH);
                if (result == Z_STREAM_ERROR)
                    throw std::bad_alloc();
                if (z.avail_out < block.size())
                    AppendPngChunk(out, "IDAT", block.data(), block.size() - z.avail_out);
            } while (z.avail_out == 0);
            at += piece;
        }
    }

private:
    std::vector<uint8_t> &out;
    z_stream z{};
    std::vector<uint8_t> block = std::vector<uint8_t>(1 << 16);
};

void PutBigEndian32(uint8_t *p, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<uint8_t>(v >> (24 - 8 * i));
}

std::vector<uint8_t> TwinStream(const TwinLayout &layout, const std::vector<uint8_t> &rows,
                                const std::vector<uint8_t> &colourChunks) {
    std::vector<uint8_t> stream(kPngSignature, kPngSignature + sizeof kPngSignature);
    uint8_t header[13] = {};
    PutBigEndian32(header, layout.width);
    PutBigEndian32(header + 4, layout.height);
    header[8] = 8;
    header[9] = layout.colour;
    AppendPngChunk(stream, "IHDR", header, sizeof header);
    stream.insert(stream.end(), colourChunks.begin(), colourChunks.end());
    ImageDataWriter(stream).Write(rows);
    AppendPngChunk(stream, "IEND", nullptr, 0);
    return stream;
}

// The 16-bit image as an 8-bit PNG of the same colour type (with alpha for tRNS).
std::vector<uint8_t> EightBitTwin(const PngChunks &chunks, const ReadLimits &limits) {
    MemorySource source{chunks.stream.data(), chunks.stream.size(), 0, ""};
    const PngReadStruct read(source);
    TwinLayout layout;
    if (!ReadTwinLayout(read, limits, layout))
        throw ImageError(std::string("not a readable PNG image (") + source.message + ")");
    CheckSize(layout.width, layout.height, limits);
    std::vector<uint8_t> rows(layout.Stride() * layout.height, 0);
    if (!ReadTwinRows(read, layout, rows.data()))
        throw ImageError(std::string("a damaged PNG image (") + source.message + ")");
    return TwinStream(layout, rows, chunks.colourChunks);
}

} // namespace

GreyImage ReadPng(const uint8_t *data, size_t size, const ReadLimits &limits) {
    const PngChunks chunks = WalkPngChunks(data, size);
    PngImage png;
    Begin(png, chunks.stream, limits);
    GreyImage grey;
    if (png.image.format & PNG_FORMAT_FLAG_LINEAR) {
        const std::vector<uint8_t> stream = EightBitTwin(chunks, limits);
        PngImage twin;
        Begin(twin, stream, limits);
        grey = Finish(twin);
    } else {
        grey = Finish(png);
    }
    grey.ppi = chunks.ppi;
    return grey;
}
