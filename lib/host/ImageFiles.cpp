/*
 * Connects the image writers and readers to the tool's output streams and error types, and settles
 * which format a picture's file name stands for. Image errors caught here leave as ToolError, and
 * a name that does not fit its picture as UsageError. PictureFormat works from one table, which
 * supplies both the check and the wording of the refusal.
 */
#include "ImageFiles.h"

#include <algorithm>
#include <stdexcept>

#include "ImageError.h"
#include "ImageReader.h"
#include "ToolErrors.h"

void WriteImage(OutputStream &out, ImageFormat format, const RasterView &image, std::optional<double> ppi) {
    // Done before the writer starts, so an oversized PNG is refused before a byte reaches out.
    if (format == ImageFormat::Png)
        CheckPngSize(image.width, image.height, "the image");
    OutputStreamSink sink(out);
    try {
        WriteImage(sink, format, image, ppi);
    } catch (const ImageError &e) {
        // Only ImageError is translated; whatever else is thrown during the write, by the stream
        // for instance, passes through unchanged.
        throw ToolError(e.what());
    }
}

void CheckPngSize(int64_t width, int64_t height, const std::string &what) {
    if (width <= kMaxPngSide && height <= kMaxPngSide)
        return;
    // When both sides are too large only the width is named. A side of exactly kMaxPngSide is
    // accepted.
    const std::string size = width > kMaxPngSide ? std::to_string(width) + " pixels wide"
                                                 : std::to_string(height) + " pixels high";
    throw ToolError(what + " is " + size + "; a PNG image from this tool is at most " + std::to_string(kMaxPngSide) +
                    " pixels on each side: use a smaller size or resolution, or write PBM or SVG");
}

namespace {

struct PictureFormats {
    Picture picture;
    const char *what;
    std::vector<ImageFormat> formats;
};

// A print model is grey and a margin plot is drawn in lines and text: neither
// has a one-bit form, and the plot has no raster writer.
const PictureFormats kPictureFormats[] = {
    {Picture::GradeMap, "the grade map", {ImageFormat::Png, ImageFormat::Svg}},
    {Picture::PrintModel, "the simulated print", {ImageFormat::Png}},
    {Picture::MarginPlot, "the margin plot", {ImageFormat::Svg}},
};

// "PNG or SVG", ".png or .svg".
std::string Alternatives(const std::vector<ImageFormat> &formats, bool asExtension) {
    // Three formats would read "A, B or C": the last is joined by " or ", the ones between by
    // commas. The shift to capitals works for the letters a to z alone, so a format name with a
    // digit would come out wrong.
    std::string out;
    for (size_t i = 0; i < formats.size(); ++i) {
        std::string name = FormatName(formats[i]);
        if (asExtension)
            name.insert(0, ".");
        else
            for (char &c : name)
                c = static_cast<char>(c - 'a' + 'A');
        out += i == 0 ? "" : i + 1 == formats.size() ? " or " : ", ";
        out += name;
    }
    return out;
}

} // namespace

ImageFormat PictureFormat(Picture picture, const std::string &path, const std::string &flag) {
    for (const PictureFormats &p : kPictureFormats) {
        if (p.picture != picture)
            continue;
        const std::optional<ImageFormat> named = FormatFromPath(path);
        if (named && std::find(p.formats.begin(), p.formats.end(), *named) != p.formats.end())
            return *named;
        std::string why = flag;
        why.append(" '")
            .append(path)
            .append("': ")
            .append(p.what)
            .append(" is written as ")
            .append(Alternatives(p.formats, false));
        throw UsageError(why.append(": end the name in ").append(Alternatives(p.formats, true)));
    }
    // Reached only when a Picture has no row in kPictureFormats, so a new enumerator needs a row
    // there.
    throw std::logic_error("a picture without formats");
}

namespace {

// format is just wording for the error message; the read itself is given the path and the limits.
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
