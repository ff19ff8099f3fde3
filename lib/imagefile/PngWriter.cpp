/*
 * Encodes one-bit, grey and RGB images as PNG into a ByteSink. Each public PNG writer checks the
 * sides, fills a PngLayout and gives Write a function that finds a row; Write runs libpng through
 * WritePngRows. libpng fails by longjmp and the sink by exception, so the sink's exception is
 * parked in PngSink and thrown again once libpng's frames are gone. WriteImage chooses among the
 * file formats for a one-bit raster.
 */
#include <png.h>

#include <cmath>
#include <exception>
#include <limits>
#include <string>
#include <vector>

#include "ImageError.h"
#include "ImageWriters.h"

namespace {

// What the callbacks leave for the caller once libpng has jumped out.
struct PngSink {
    ByteSink *out;
    // Set only when the sink threw; null after a failure of libpng's own, which is how Write tells
    // the two apart.
    std::exception_ptr writeError;
};

// An exception must not unwind through libpng's C frames, so it is stored here and the failure
// goes on as a libpng error.
void WriteBytes(png_structp png, png_bytep data, png_size_t size) {
    auto *sink = static_cast<PngSink *>(png_get_io_ptr(png));
    try {
        sink->out->Write(data, size);
        return;
    } catch (...) {
        sink->writeError = std::current_exception();
    }
    // Outside the handler: the jump must not leave an exception half caught.
    png_error(png, "write");
}

// Given to libpng although it does nothing: with a null in its place libpng may use its stdio
// flush, which takes the I/O pointer for a FILE.
void FlushBytes(png_structp) {}

// libpng's own texts never reach the user: a failure is told in the tool's words.
[[noreturn]] void OnError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void OnWarning(png_structp, png_const_charp) {}

struct PngLayout {
    uint32_t width;
    uint32_t height;
    int depth;
    int colour;
    // 0 when unknown, and then no pHYs chunk is written.
    uint32_t pixelsPerMetre;
};

// Each row is handed over by row(y).  libpng reports errors by longjmp, so
// this frame holds nothing with a destructor.
template <typename RowOf> bool WritePngRows(PngSink &sink, const PngLayout &layout, const RowOf &row) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &sink, OnError, OnWarning);
    if (png == nullptr)
        return false;
    png_infop info = png_create_info_struct(png);
    if (info == nullptr) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    // An error in the calls below comes back here. png and info are set before setjmp and not
    // changed until they are destroyed, so they still hold their values after the jump.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, &sink, WriteBytes, FlushBytes);
    png_set_IHDR(png, info, layout.width, layout.height, layout.depth, layout.colour, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (layout.pixelsPerMetre > 0)
        png_set_pHYs(png, info, layout.pixelsPerMetre, layout.pixelsPerMetre, PNG_RESOLUTION_METER);
    // The header and resolution must be set by now, since this call writes the chunks that come
    // before the image data.
    png_write_info(png, info);
    for (uint32_t y = 0; y < layout.height; ++y)
        png_write_row(png, row(y));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

// 300 pixels an inch are 11811.02 a metre, rounded to 11811. NaN fails the comparisons, so it
// gives 0, as do zero, negative and too large values.
uint32_t PixelsPerMetre(std::optional<double> ppi) {
    if (ppi) {
        const double ppm = std::round(*ppi / 0.0254);
        if (ppm >= 1.0 && ppm <= std::numeric_limits<uint32_t>::max())
            return static_cast<uint32_t>(ppm);
    }
    return 0;
}

// Called before libpng starts, so an image that is too large leaves the sink untouched.
void CheckSide(int64_t width, int64_t height) {
    if (width <= kMaxPngSide && height <= kMaxPngSide)
        return;
    throw ImageError("the image is " + std::to_string(width) + " x " + std::to_string(height) +
                     " pixels; a PNG image is at most " + std::to_string(kMaxPngSide) + " pixels on each side");
}

template <typename RowOf> void Write(ByteSink &out, const PngLayout &layout, const RowOf &row) {
    PngSink sink{&out, nullptr};
    if (!WritePngRows(sink, layout, row)) {
        // The sink's exception goes first and keeps its type, so the caller learns the real cause.
        // Part of the file may already have been written.
        if (sink.writeError)
            std::rethrow_exception(sink.writeError);
        throw ImageError("the PNG writer could not make this image (" + std::to_string(layout.width) + " x " +
                         std::to_string(layout.height) + " pixels); write PBM or SVG instead");
    }
}

} // namespace

// PNG packs one-bit rows as RasterView does: leftmost pixel in the top bit, each row filled up to
// a whole byte.
void WritePng(ByteSink &out, const RasterView &image, std::optional<double> ppi) {
    CheckSide(image.width, image.height);
    const PngLayout layout{static_cast<uint32_t>(image.width), static_cast<uint32_t>(image.height), 1,
                           PNG_COLOR_TYPE_GRAY, PixelsPerMetre(ppi)};
    // A 1-bit gray sample of 1 is white: the plug-in's rows go out unchanged.
    Write(out, layout, [&](uint32_t y) { return const_cast<png_bytep>(image.Row(static_cast<int32_t>(y))); });
}

void WriteGreyPng(ByteSink &out, const GreyImage &image) {
    CheckSide(image.width, image.height);
    const PngLayout layout{static_cast<uint32_t>(image.width), static_cast<uint32_t>(image.height), 8,
                           PNG_COLOR_TYPE_GRAY, PixelsPerMetre(image.ppi)};
    Write(out, layout, [&](uint32_t y) { return const_cast<png_bytep>(image.Row(static_cast<int32_t>(y))); });
}

void WriteRgbPng(ByteSink &out, int32_t width, int32_t height, const uint8_t *rgb, std::optional<double> ppi) {
    CheckSide(width, height);
    const PngLayout layout{static_cast<uint32_t>(width), static_cast<uint32_t>(height), 8, PNG_COLOR_TYPE_RGB,
                           PixelsPerMetre(ppi)};
    // Rows lie end to end without padding: a width of 5 gives 15 bytes. The width is widened
    // before it is multiplied.
    const size_t rowBytes = static_cast<size_t>(width) * 3;
    Write(out, layout, [&](uint32_t y) { return const_cast<png_bytep>(rgb + rowBytes * y); });
}

void WriteImage(ByteSink &out, ImageFormat format, const RasterView &image, std::optional<double> ppi) {
    switch (format) {
    case ImageFormat::Png:
        WritePng(out, image, ppi);
        break;
    case ImageFormat::Pbm:
        // PBM has no place for a resolution, so ppi is dropped here.
        WritePbm(out, image);
        break;
    case ImageFormat::Svg:
        WriteSvg(out, image, ppi);
        break;
    }
}
