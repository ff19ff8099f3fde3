#include <png.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "ImageFiles.h"
#include "ToolErrors.h"

namespace {

// libpng reports errors by longjmp, so this frame holds nothing with a
// destructor.
bool WritePngRows(std::FILE *out, const RasterView &image, uint32_t pixelsPerMetre) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (png == nullptr)
        return false;
    png_infop info = png_create_info_struct(png);
    if (info == nullptr) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, out);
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

void WritePng(std::FILE *out, const RasterView &image, std::optional<double> ppi) {
    uint32_t pixelsPerMetre = 0;
    if (ppi) {
        const double ppm = std::round(*ppi / 0.0254);
        if (ppm >= 1.0 && ppm <= std::numeric_limits<uint32_t>::max())
            pixelsPerMetre = static_cast<uint32_t>(ppm);
    }
    if (!WritePngRows(out, image, pixelsPerMetre))
        throw ToolError("could not write the PNG image");
}

Raster ReadPngFile(const std::string &path) {
    png_image png;
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&png, path.c_str()))
        throw ToolError("cannot read " + path + " as PNG: " + png.message);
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
