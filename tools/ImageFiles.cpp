/*
 * Connects the image writers and readers to the tool's own streams and errors. An image goes out
 * through a sink over the caller's OutputStream, and a written file comes back as a Raster so that
 * it can be checked. An ImageError leaves as a ToolError in both directions, and a PNG's size is
 * tested before a byte of it is written.
 */
#include "ImageFiles.h"

#include "ImageError.h"
#include "ImageReader.h"
#include "ToolErrors.h"

void WriteImage(OutputStream &out, ImageFormat format, const RasterView &image, std::optional<double> ppi) {
    if (format == ImageFormat::Png)
        CheckPngSize(image.width, image.height, "the image");
    OutputStreamSink sink(out);
    try {
        WriteImage(sink, format, image, ppi);
    } catch (const ImageError &e) {
        throw ToolError(e.what());
    }
}

void CheckPngSize(int64_t width, int64_t height, const std::string &what) {
    if (width <= kMaxPngSide && height <= kMaxPngSide)
        return;
    // The width is named when both sides are too large; the height is named only when the width
    // fits, so it is then the side at fault.
    const std::string size = width > kMaxPngSide ? std::to_string(width) + " pixels wide"
                                                 : std::to_string(height) + " pixels high";
    throw ToolError(what + " is " + size + "; a PNG image from this tool is at most " + std::to_string(kMaxPngSide) +
                    " pixels on each side: use a smaller size or resolution, or write PBM or SVG");
}

namespace {

Raster ReadBack(const std::string &path, const char *format) {
    // What this tool wrote may be as large as it writes.
    ReadLimits limits;
    limits.maxSide = INT32_MAX;
    limits.maxPixels = INT64_MAX;
    limits.maxFileBytes = SIZE_MAX;
    try {
        return ToRaster(ReadImageFile(path, limits));
    } catch (const ImageError &e) {
        throw ToolError(std::string("cannot read back the ") + format + " file: " + e.what());
    }
}

} // namespace

Raster ReadPngFile(const std::string &path) { return ReadBack(path, "PNG"); }
Raster ReadPbmFile(const std::string &path) { return ReadBack(path, "PBM"); }
