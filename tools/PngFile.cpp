/*
 * Writes a raster as a 1-bit gray PNG through libpng's row interface, and reads any PNG back into
 * a 1-bit raster through its simplified interface. On writing, the callbacks pass bytes to the
 * OutputStream; a FileError is parked in PngSink, libpng jumps back to WritePngRows, which cleans
 * up and returns false, and WritePng then throws the parked error or one of its own. No C++
 * exception has to cross libpng's C frames.
 */
#include <png.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <optional>

#include "ImageFiles.h"
#include "ToolErrors.h"

namespace {

// What the callbacks leave for the caller once libpng has jumped out.
struct PngSink {
    OutputStream *out;
    std::optional<FileError> writeError;
};

void WriteBytes(png_structp png, png_bytep data, png_size_t size) {
    auto *sink = static_cast<PngSink *>(png_get_io_ptr(png));
    try {
        sink->out->Write(data, size);
        return;
    } catch (const FileError &e) {
        // A copy is kept because the caught exception ends with this handler, while WritePng
        // rethrows it after the jump.
        sink->writeError = e;
    }
    // Outside the handler: the jump must not leave an exception half caught.
    png_error(png, "write");
}

void FlushBytes(png_structp) {}

// libpng's own texts never reach the user: a failure is told in the tool's words.
[[noreturn]] void OnError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void OnWarning(png_structp, png_const_charp) {}

// libpng reports errors by longjmp, so this frame holds nothing with a
// destructor.
bool WritePngRows(PngSink &sink, const RasterView &image, uint32_t pixelsPerMetre) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &sink, OnError, OnWarning);
    if (png == nullptr)
        return false;
    png_infop info = png_create_info_struct(png);
    if (info == nullptr) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    // The jump target must be set before the first call below that can fail, since OnError jumps
    // here. Both pointers were assigned before setjmp and are unchanged after it, so they still
    // hold their values when control returns.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, &sink, WriteBytes, FlushBytes);
    png_set_IHDR(png, info, static_cast<png_uint_32>(image.width), static_cast<png_uint_32>(image.height), 1,
                 PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (pixelsPerMetre > 0)
        png_set_pHYs(png, info, pixelsPerMetre, pixelsPerMetre, PNG_RESOLUTION_METER);
    png_write_info(png, info);
    // A 1-bit gray sample of 1 is white: the plug-in's rows go out unchanged.
    for (int32_t y = 0; y < image.height; ++y)
        png_write_row(png, image.Row(y));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

} // namespace

void WritePng(OutputStream &out, const RasterView &image, std::optional<double> ppi) {
    CheckPngSize(image.width, image.height, "the image");
    uint32_t pixelsPerMetre = 0;
    if (ppi) {
        // PNG stores pixels per metre as a whole number: 300 ppi / 0.0254 is 11811.02, rounded to
        // 11811. A result below 1, beyond 32 bits or not a number leaves 0, and the file then
        // carries no resolution.
        const double ppm = std::round(*ppi / 0.0254);
        if (ppm >= 1.0 && ppm <= std::numeric_limits<uint32_t>::max())
            pixelsPerMetre = static_cast<uint32_t>(ppm);
    }
    PngSink sink{&out, std::nullopt};
    if (!WritePngRows(sink, image, pixelsPerMetre)) {
        // A parked write error takes precedence, because it names the real cause; without one,
        // libpng itself refused the image.
        if (sink.writeError)
            throw *sink.writeError;
        throw ToolError("the PNG writer could not make this image (" + std::to_string(image.width) + " x " +
                        std::to_string(image.height) + " pixels); write PBM or SVG instead");
    }
}

Raster ReadPngFile(const std::string &path) {
    png_image png;
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&png, path.c_str()))
        throw ToolError("cannot read " + path + " as PNG: " + png.message);
    // Asking for 8-bit gray makes libpng convert colour, palette and other depths, so the loop
    // below sees one byte per pixel.
    png.format = PNG_FORMAT_GRAY;
    std::vector<uint8_t> gray(PNG_IMAGE_SIZE(png));
    if (!png_image_finish_read(&png, nullptr, gray.data(), 0, nullptr)) {
        png_image_free(&png);
        throw ToolError("cannot read " + path + " as PNG: " + png.message);
    }
    Raster raster;
    raster.width = static_cast<int32_t>(png.width);
    raster.height = static_cast<int32_t>(png.height);
    const size_t rowBytes = raster.View().RowBytes();
    // Starting from all ones makes the image and its row padding white, so the loop only has to
    // clear dark pixels. Pixel x = 10 is bit 0x80 >> 2 = 0x20 of byte 1, cleared when its gray is
    // below 128.
    raster.bits.assign(rowBytes * png.height, 0xFF);
    for (uint32_t y = 0; y < png.height; ++y) {
        const uint8_t *in = gray.data() + static_cast<size_t>(y) * png.width;
        uint8_t *row = raster.bits.data() + rowBytes * y;
        for (uint32_t x = 0; x < png.width; ++x)
            if (in[x] < 128)
                row[x / 8] = static_cast<uint8_t>(row[x / 8] & ~(0x80u >> (x % 8)));
    }
    return raster;
}
